#include "cli/post_request.h"

#include <cstdlib>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "report/history.h"
#include "report/json.h"
#include "report/private_lines.h"
#include "report/reports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace k5 {

std::string NewestRunText(bool hide_private) {
  TextFile file;
  file.OpenRead(kTextReport);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  file.Close();
  auto blocks = ReportBlocks(lines);
  if (blocks.empty()) throw Error(kTextReport + " holds no run to post");
  std::string text;
  for (const std::string& cp932 : blocks.front()) text += ToUtf8(hide_private ? HidePrivateValue(cp932) : cp932) + "\n";
  return text;
}

std::string PostBody(const std::string& report_utf8, const PostRequest& request) {
  std::string body = "{\"report\": " + JsonString(report_utf8);
  if (!request.name.empty()) body += ", \"name\": " + JsonString(request.name);
  if (!request.comment.empty()) body += ", \"comment\": " + JsonString(request.comment);
  if (!request.delete_key.empty()) body += ", \"delete_key\": " + JsonString(request.delete_key);
  body += std::string(", \"hide_private\": ") + (request.hide_private ? "true" : "false") + "}";
  return body;
}

std::string TerminalSafe(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // C0, DEL and C1 (U+0080-U+009F, written C2 80-9F) could drive the terminal.
    const bool control = c < 0x20 || c == 0x7F ||
                         (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!whole || control) {
      out += '?';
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

// The line typed, without echo; false when there is no terminal to type on.
bool ReadHidden(std::FILE* prompt, std::string& typed) {
#ifdef _WIN32
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) {
    CloseHandle(in);
    return false;
  }
  SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  std::fputs("削除キー: ", prompt);
  std::fflush(prompt);
  std::wstring wide;
  wchar_t buffer[256];
  DWORD got = 0;
  while (ReadConsoleW(in, buffer, 256, &got, nullptr) && got > 0) {
    wide.append(buffer, got);
    if (wide.find(L'\n') != std::wstring::npos || wide.find(L'\r') != std::wstring::npos) break;
  }
  SetConsoleMode(in, mode);
  CloseHandle(in);
  std::fputs("\n", prompt);
  wide = wide.substr(0, wide.find_first_of(L"\r\n"));
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  typed.assign(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), typed.data(), size, nullptr, nullptr);
  return true;
#else
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  if (tcgetattr(tty, &saved) != 0) {
    close(tty);
    return false;
  }
  // Echo off before the prompt: whatever is typed after it must not show.
  termios quiet = saved;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  quiet.c_lflag |= ECHONL;
  tcsetattr(tty, TCSAFLUSH, &quiet);
  std::fputs("削除キー: ", prompt);
  std::fflush(prompt);
  char c = 0;
  while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r' && typed.size() < 4096) typed += c;
  tcsetattr(tty, TCSANOW, &saved);
  close(tty);
  return true;
#endif
}

}  // namespace

std::string ReadDeleteKey(std::FILE* prompt) {
  if (const char* key = std::getenv("KAVRO5_DELETE_KEY"); key && *key) return key;
  std::string typed;
  if (!ReadHidden(prompt, typed))
    throw Error("--delete-key needs a terminal to type the key on, or KAVRO5_DELETE_KEY");
  if (typed.empty()) throw Error("no delete key was typed");
  return typed;
}

}  // namespace k5
