// The home folder on Windows: $HOME when set (as under MSYS), else the profile.
#include <cstdlib>

#include "platform/home.h"

namespace k5 {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const char* profile = std::getenv("USERPROFILE"); profile != nullptr && *profile != '\0') return profile;
  return "/";
}

}  // namespace k5
