// What `kavro5 --post` sends and says, the same on every system; only the
// transport (Qt Network here, WinHTTP on Windows) differs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace k5 {

struct PostRequest {
  std::string name;
  std::string comment;
  std::string delete_key;     // empty: the post cannot be deleted by its poster
  bool hide_private = true;   // "# Computer Name" and "# Current Dir" values hidden
  std::string processor;      // the processor's own name; empty: not known
};

// The newest run block of KAVRO5.TXT in the current folder, UTF-8 with LF line
// ends, its private values hidden when asked. Error when there is none.
std::string NewestRunText(bool hide_private);

// The body of POST api/runs for `report_utf8`.
std::string PostBody(const std::string& report_utf8, const PostRequest& request);

// Text from the board (or a proxy) made fit for one terminal line: control
// characters and broken UTF-8 shown as '?', cut to `limit` bytes.
std::string TerminalSafe(std::string_view text, size_t limit = 300);

// The string value of `name` at the top level of a JSON object `answer` (the
// board's answer), unescaped; empty when there is none. Enough for "url" and
// "error" where no JSON library is at hand.
std::string AnswerField(std::string_view answer, std::string_view name);

// The one line --post writes when the board did not take the run; `status` 0:
// no answer came.
std::string RefusalLine(const std::string& api, int status, const std::string& why);

// The delete key of --delete-key: $KAVRO5_DELETE_KEY when set, else typed at the
// terminal without echo after a prompt on `prompt`. Error when there is neither.
std::string ReadDeleteKey(std::FILE* prompt);

}  // namespace k5
