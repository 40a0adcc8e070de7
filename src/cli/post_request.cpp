/*
 * Builds what --post sends and makes what comes back fit to show. On the way out, NewestRunText
 * takes the run from the report file, ReadDeleteKey gets the key, and PostBody joins both with the
 * other fields into JSON. On the way back, AnswerField picks one string out of the board's reply
 * with a small JSON reader, and TerminalSafe cleans text before it is printed. The functions share
 * no state; texts pass between them as UTF-8.
 */
#include "cli/post_request.h"

#include <cstdlib>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/terminal.h"
#include "platform/text_file.h"
#include "report/history.h"
#include "report/json.h"
#include "report/private_lines.h"
#include "report/reports.h"


namespace k5 {

std::string NewestRunText(bool hide_private) {
  TextFile file;
  file.OpenRead(kTextReport);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  file.Close();
  auto blocks = ReportBlocks(lines);
  // An empty list has no front(), so this test must stay ahead of the loop below.
  if (blocks.empty()) throw Error(kTextReport + " holds no run to post");
  std::string text;
  // The private value is hidden while the line is still CP932; the conversion to UTF-8 comes
  // after.
  for (const std::string& cp932 : blocks.front()) text += ToUtf8(hide_private ? HidePrivateValue(cp932) : cp932) + "\n";
  return text;
}

// The report and hide_private are always written; the other fields are left out when empty, so the
// board can tell "not given" by the missing name.
std::string PostBody(const std::string& report_utf8, const PostRequest& request) {
  std::string body = "{\"report\": " + JsonString(report_utf8);
  if (!request.name.empty()) body += ", \"name\": " + JsonString(request.name);
  if (!request.comment.empty()) body += ", \"comment\": " + JsonString(request.comment);
  if (!request.delete_key.empty()) body += ", \"delete_key\": " + JsonString(request.delete_key);
  // A field of its own: the report keeps its text as the program wrote it.
  if (!request.processor.empty()) body += ", \"processor\": " + JsonString(request.processor);
  body += std::string(", \"hide_private\": ") + (request.hide_private ? "true" : "false") + "}";
  return body;
}

// Works on whole characters, so the cut at `limit` never splits one: with 299 of 300 bytes used, a
// three-byte character ends the text.
std::string TerminalSafe(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte, for example 0xE3 gives 3. A stray continuation byte
    // gives 0 and counts as broken.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // C0, DEL and C1 (U+0080-U+009F, written C2 80-9F) could drive the terminal.
    const bool control = c < 0x20 || c == 0x7F ||
                         (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!whole || control) {
      out += '?';
      // A whole control character is passed over in one step, so C2 85 gives one '?'. After a
      // broken byte only that byte is skipped, and reading resumes at the next one.
      i += whole ? length : 1;
    } else if (out.size() + length <= limit) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      break;
    }
  }
  return out;
}

namespace {

// Writes six bits to each continuation byte: U+3042 becomes E3 81 82. The caller must keep
// surrogates out, as they would be encoded like any other code.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// A JSON string from its opening quote at `i`; `i` ends after its closing quote.
// False when it is not a well-formed string.
bool ReadJsonString(std::string_view json, size_t& i, std::string& out) {
  if (i >= json.size() || json[i] != '"') return false;
  ++i;
  auto hex4 = [&](size_t at, unsigned& code) {
    if (at + 4 > json.size()) return false;
    code = 0;
    for (size_t k = at; k < at + 4; ++k) {
      const char c = json[k];
      code = code * 16 + unsigned(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99);
      if (code >= 0x10000) return false;
    }
    return true;
  };
  while (i < json.size()) {
    const char c = json[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= json.size()) return false;
    const char e = json[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned code = 0;
        if (!hex4(i, code)) return false;
        i += 4;
        if (code >= 0xD800 && code < 0xDC00 && i + 6 <= json.size() && json[i] == '\\' && json[i + 1] == 'u') {
          unsigned low = 0;
          if (hex4(i + 2, low) && low >= 0xDC00 && low < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        // Half a pair has no UTF-8 form, so it becomes the replacement character U+FFFD. What
        // follows it is then read on its own.
        AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
        break;
      }
      default: out += e;  // \" \\ \/
    }
  }
  // The text ended before the closing quote.
  return false;
}

void SkipBlanks(std::string_view json, size_t& i) {
  while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\r')) ++i;
}

}  // namespace

std::string AnswerField(std::string_view answer, std::string_view name) {
  // Only the top level is searched: a string inside a nested value is skipped whole.
  size_t i = 0;
  SkipBlanks(answer, i);
  if (i >= answer.size() || answer[i] != '{') return "";
  ++i;
  // Counts from inside the outer object, whose brace is already passed, so 0 means its own keys.
  int depth = 0;
  while (i < answer.size()) {
    SkipBlanks(answer, i);
    if (i >= answer.size()) break;
    const char c = answer[i];
    if (c == '"') {
      std::string text;
      // Strings are read whole at every depth, so a brace or bracket inside one cannot change the
      // count.
      if (!ReadJsonString(answer, i, text)) return "";
      SkipBlanks(answer, i);
      // The colon tells a key from a value that happens to have the same text. In
      // {"a":{"url":"x"},"url":"/7"} the first "url" is at depth 1, so the answer is "/7".
      const bool is_key = depth == 0 && i < answer.size() && answer[i] == ':';
      if (!is_key || text != name) continue;
      ++i;
      SkipBlanks(answer, i);
      std::string value;
      if (i < answer.size() && answer[i] == '"' && ReadJsonString(answer, i, value)) return value;
      // The first matching key decides: a number, null or object as its value gives an empty
      // result.
      return "";
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) return "";
      --depth;
    }
    ++i;
  }
  return "";
}

// The address and the reason are cut separately to TerminalSafe's default limit, and a line break
// inside either turns into '?', so the message stays one line.
std::string RefusalLine(const std::string& api, int status, const std::string& why) {
  // The board's words, but never its control characters, on the user's terminal.
  return "kavro5: the board at " + TerminalSafe(api) + " did not take the run (" + std::to_string(status) +
         "): " + TerminalSafe(why) + "\n";
}

std::string ReadDeleteKey(std::FILE* prompt) {
  // A variable that is set but empty counts as not set, and the key is asked for.
  if (const char* key = std::getenv("KAVRO5_DELETE_KEY"); key && *key) return key;
  std::string typed;
  if (!ReadHidden(prompt, typed))
    throw Error("--delete-key needs a terminal to type the key on, or KAVRO5_DELETE_KEY");
  // PostBody leaves an empty key out, so without this test the run would be posted with no delete
  // key although one was asked for.
  if (typed.empty()) throw Error("no delete key was typed");
  return typed;
}

}  // namespace k5
