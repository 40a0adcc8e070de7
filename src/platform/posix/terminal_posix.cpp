// The hidden terminal read on POSIX systems: /dev/tty with echo off (but the
// line end shown), so a key typed there never appears on the screen.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace k5 {

bool ReadHidden(std::FILE* prompt, std::string& typed) {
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
}

}  // namespace k5
