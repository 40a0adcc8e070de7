// The hidden terminal read on Windows: the console's echo turned off, the line
// read as UTF-16 and given back as UTF-8.
#include <windows.h>

#include "platform/terminal.h"

namespace k5 {

// Opens the console itself, so a redirected standard input does not matter. Without a console it
// returns false before any prompt is shown.
bool ReadHidden(std::FILE* prompt, std::string& typed) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) {
    CloseHandle(in);
    return false;
  }
  // Echo goes off before the prompt appears, so nothing typed in answer to it is shown. The saved
  // mode is put back after reading.
  SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  std::fputs("削除キー: ", prompt);
  std::fflush(prompt);
  std::wstring wide;
  wchar_t buffer[256];
  DWORD got = 0;
  // A line longer than 256 units arrives in pieces, so reading goes on until a line end turns up.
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
}

}  // namespace k5
