// UTF-8 and UTF-16 at the edges of the Win32 calls, and the errno that a
// Win32 error stands for (the rest of the program words errno values).
#pragma once

#include <string>
#include <string_view>

namespace k5 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// ENOENT, EACCES, EEXIST, ENOSPC, ... for GetLastError() codes; EIO otherwise.
int ErrnoFromWin32(unsigned long error);

}  // namespace k5
