// The terminal the program was started from, for what must not be echoed.
#pragma once

#include <cstdio>
#include <string>

namespace k5 {

// Reads one line typed at the controlling terminal (the console on Windows)
// without echo, after writing "削除キー: " on `prompt`. False when there is no
// terminal to read from; `typed` is UTF-8 without the line end.
bool ReadHidden(std::FILE* prompt, std::string& typed);

}  // namespace k5
