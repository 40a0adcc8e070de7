/*
 * Checks the text helpers used for posting: cleaning text for the terminal, picking a string out
 * of a JSON answer, and building the request body. AnswerField is tested on its own and then used
 * to read PostBody's output back. A change to its unescaping can therefore show up in the body
 * test too.
 */
#include "cli/post_request.h"

#include <gtest/gtest.h>

#include <string>

namespace k5 {
namespace {

TEST(PostRequest, TerminalSafeKeepsTextAndShowsControlsAsQuestionMarks) {
  // Bytes that are not valid UTF-8 give one question mark apiece, so the unfinished E3 81 gives
  // two, while a complete two-byte control gives one. The literal with \x9b is split because the
  // hex escape would otherwise take in the digits 31.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"計測結果として読み取れませんでした。", "計測結果として読み取れませんでした。"},
      {"a\x1b[2Jb", "a?[2Jb"},                    // an escape sequence loses its escape
      {"one\ntwo\r", "one?two?"},                 // one line stays one line
      {"x\xc2\x9b" "31m", "x?31m"},               // C1 control (CSI) in UTF-8
      {"bad \xff\xfe utf-8 \xe3\x81", "bad ?? utf-8 ??"},
      {"del\x7f", "del?"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in;
  EXPECT_EQ(TerminalSafe(std::string(1000, 'x')).size(), 300u);
  // The character takes three bytes in UTF-8, so a limit of 5 leaves room for only one.
  EXPECT_EQ(TerminalSafe("ああ", 5), "あ");  // never half a character
}

TEST(PostRequest, AnswerFieldReadsTopLevelStrings) {
  // A missing name, a number, an unclosed string and text that is not JSON give the same empty
  // result.
  struct Case {
    std::string answer, name, value;
  } cases[] = {
      {R"({"id": 7, "url": "/posts/7"})", "url", "/posts/7"},
      {R"({"error": "\u8a08\u6e2c \"x\"\n\ud83d\ude00"})", "error", "計測 \"x\"\n😀"},
      {R"({"inner": {"url": "/no"}, "url": "/yes"})", "url", "/yes"},
      {R"({"list": ["url", "x"], "id": 1})", "url", ""},
      {R"({"url": 5})", "url", ""},
      {R"({"url": "/open)", "url", ""},
      {R"(<html>502</html>)", "error", ""},
      {"", "url", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerField(c.answer, c.name), c.value) << c.answer;
}

TEST(PostRequest, BodyCarriesWhatWasAskedAndHidesByDefault) {
  const std::string body = PostBody("[[[ KAVRO5 RESULT ]]]\n", {"名前", "二行\nの \"コメント\"", "key-1234", true,
                                                               "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"});
  EXPECT_EQ(AnswerField(body, "report"), "[[[ KAVRO5 RESULT ]]]\n");
  EXPECT_EQ(AnswerField(body, "name"), "名前");
  EXPECT_EQ(AnswerField(body, "comment"), "二行\nの \"コメント\"");
  EXPECT_EQ(AnswerField(body, "delete_key"), "key-1234");
  // The flag is a JSON boolean, which AnswerField would return as empty, so the raw text is
  // searched, spacing included.
  EXPECT_NE(body.find("\"hide_private\": true"), std::string::npos);
  EXPECT_EQ(AnswerField(body, "processor"), "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  const std::string plain = PostBody("r", {"", "", "", false});
  EXPECT_EQ(plain.find("delete_key"), std::string::npos);
  EXPECT_EQ(plain.find("processor"), std::string::npos);
  EXPECT_NE(plain.find("\"hide_private\": false"), std::string::npos);
}

}  // namespace
}  // namespace k5
