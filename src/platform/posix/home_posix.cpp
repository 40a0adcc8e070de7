// The home folder on POSIX systems: $HOME, else the password database's.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/home.h"

namespace k5 {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return "/";
}

}  // namespace k5
