// The user's home folder, for "~" in a folder given on the command line.
#pragma once

#include <string>

namespace k5 {

// $HOME, else the system's own idea of it; "/" when there is none.
std::string HomeFolder();

}  // namespace k5
