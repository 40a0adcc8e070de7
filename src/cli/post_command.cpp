// The --post command: reads the newest run, asks for the delete key when
// wanted, sends the run through the front end's client and says what came of it.
#include "cli/post_command.h"

#include "cli/post_request.h"
#include "platform/cp932.h"
#include "platform/cpu_name.h"
#include "platform/errors.h"

namespace k5 {

int PostCommand(const Options& options, const std::string& folder, const std::string& default_url,
                PostTransport& transport, std::FILE* out, std::FILE* err) {
  PostRequest request{options.name, options.comment, "", !options.show_private, ProcessorName()};
  std::string report;
  try {
    CheckCp932Converter();  // the report is read as CP932
    if (!folder.empty()) EnterFolder(folder, /*create=*/false);
    if (options.delete_key) request.delete_key = ReadDeleteKey(err);
    report = NewestRunText(request.hide_private);
  } catch (const Error& e) {
    std::fprintf(err, "kavro5: %s\n", e.what());
    return 1;
  }
  const std::string board_url = options.post_url.empty() ? default_url : options.post_url;
  std::string board;
  if (!transport.BoardFolder(board_url, board)) {
    std::fprintf(err, "kavro5: not a board address: %s\n", TerminalSafe(board_url).c_str());
    return 1;
  }
  // Relative to the board's own folder, so a board under a path prefix works.
  const std::string api = board + "api/runs";
  auto fail = [&](int status, const std::string& why) {
    std::fputs(RefusalLine(api, status, why).c_str(), err);
    return 1;
  };
  std::string body = PostBody(report, request);
  const PostAnswer answer = transport.Post(api, body);
  if (answer.status != 201) {
    std::string why = AnswerField(answer.body, "error");
    if (why.empty()) why = answer.why;
    return fail(answer.status, why);
  }
  const std::string url = AnswerField(answer.body, "url");
  if (url.empty() || url[0] != '/') return fail(answer.status, "the board's answer names no post");
  std::fprintf(out, "%s\n", TerminalSafe(board + url.substr(1), 2048).c_str());
  // Where the run stands, in the board's words, when it says.
  if (const std::string standing = AnswerField(answer.body, "standing"); !standing.empty())
    std::fprintf(out, "%s\n", TerminalSafe(standing, 1000).c_str());
  // Shown once and kept nowhere: typed as the delete key, it deletes the post
  // at once. On stderr, so the address stays the one line scripts read.
  const std::string token = AnswerField(answer.body, "delete_token");
  if (!token.empty())
    std::fprintf(err, "kavro5: delete token (shown only once; type it as the post's delete key): %s\n",
                 TerminalSafe(token, 128).c_str());
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace k5
