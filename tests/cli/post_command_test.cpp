/*
 * Runs PostCommand against a fake board and checks its exit status and what it writes to its two
 * streams. PostWith hands the command a transport and two temporary files, then reads the files
 * back into an Outcome. A test sets the transport's answer before the call and looks at what the
 * transport recorded after it. The run to send comes from KAVRO5.TXT, so a test that expects a
 * post has to write that file first.
 */
#include "cli/post_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/post_request.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace k5 {
namespace {

// A client that answers as told and remembers what it was asked.
class FakeTransport : public PostTransport {
 public:
  bool address_ok = true;
  PostAnswer answer;
  std::string posted_to, posted_body;
  int posts = 0;

  // The folder is filled in even when address_ok is false, so a caller has to go by the returned
  // flag.
  bool BoardFolder(const std::string&, std::string& folder) override {
    folder = "http://board.test/kavro5/";
    return address_ok;
  }
  PostAnswer Post(const std::string& url, std::string& body) override {
    ++posts;
    posted_to = url;
    posted_body = body;
    return answer;
  }
};

std::string Contents(std::FILE* f) {
  std::string text;
  std::rewind(f);
  // c is an int so that EOF stays distinct from a 0xFF byte.
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  return text;
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome PostWith(FakeTransport& transport, const Options& options = {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = PostCommand(options, "", "http://default.test/", transport, out, err);
  // The texts are read before the closes below, because a temporary file is gone once it is
  // closed.
  Outcome o{status, Contents(out), Contents(err)};
  std::fclose(out);
  std::fclose(err);
  return o;
}

// Every way the board or the network can answer: one line on standard error
// for each failure, with the board's own words when it gave some.
TEST(PostCommand, SaysWhatCameOfThePost) {
  // A 201 alone is not success: without a url in the answer the status is still 1. The url is
  // joined to the board's folder, so "/posts/7" comes out below /kavro5/ and not at the root of
  // the host.
  struct Case {
    const char* what;
    PostAnswer answer;
    int status;
    std::string out, err;
  } cases[] = {
      {"posted", {201, R"({"id": 7, "url": "/posts/7"})", ""}, 0, "http://board.test/kavro5/posts/7\n", ""},
      {"refused with the board's words",
       {422, R"({"error": "名前は 40 文字までです。"})", "Unprocessable Entity"},
       1,
       "",
       RefusalLine("http://board.test/kavro5/api/runs", 422, "名前は 40 文字までです。")},
      {"a proxy's page instead of JSON",
       {502, "<html>Bad Gateway</html>", "HTTP 502"},
       1,
       "",
       RefusalLine("http://board.test/kavro5/api/runs", 502, "HTTP 502")},
      {"nobody answered",
       {0, "", "Connection refused"},
       1,
       "",
       RefusalLine("http://board.test/kavro5/api/runs", 0, "Connection refused")},
      {"taken, but no post named",
       {201, R"({"id": 7})", ""},
       1,
       "",
       RefusalLine("http://board.test/kavro5/api/runs", 201, "the board's answer names no post")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFile("KAVRO5.TXT", test::ReadFile(std::string(test::kFixtures) + "/history/three_runs.txt"));
    FakeTransport transport;
    transport.answer = c.answer;
    Options options;
    options.name = "ラボ";
    const Outcome o = PostWith(transport, options);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(transport.posted_to, "http://board.test/kavro5/api/runs");
    EXPECT_EQ(AnswerField(transport.posted_body, "name"), "ラボ");
    // With a start of 0, rfind can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(AnswerField(transport.posted_body, "report").rfind("[[[ KAVRO5 RESULT ]]]\n", 0), 0u);
  }
}

// Nothing is sent when there is nothing to send or nowhere to send it.
TEST(PostCommand, SendsNothingWithoutARunOrAnAddress) {
  test::TempDir dir;
  FakeTransport transport;
  Outcome o = PostWith(transport);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.rfind("kavro5: ", 0), 0u) << o.err;
  // The first newline is also the last character, so the message is exactly one line.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;

  test::WriteFile("KAVRO5.TXT", test::ReadFile(std::string(test::kFixtures) + "/history/three_runs.txt"));
  transport.address_ok = false;
  Options options;
  options.post_url = "ftp://x/\x1b[2J";
  o = PostWith(transport, options);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "kavro5: not a board address: ftp://x/?[2J\n");
  // One transport serves both calls, so the count covers the missing run as well as the refused
  // address.
  EXPECT_EQ(transport.posts, 0);
}

}  // namespace
}  // namespace k5
