#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace k5 {
namespace {

// Copied once at installation; the handler reads them only.
char g_prefix[32];
char g_suffix[32];
int g_last = 0;
char g_line[128];

// -1: interrupts end the program at once; 0: held, none arrived; above 0: this
// signal arrived first, and ends the program when the hold is released (or now,
// if none was held). It stays set while the program ends, so that a second
// signal, on this thread or another, cannot end it with its own status instead.
// One atomic word, lock-free, so the handler may use it, on whichever thread
// the signal lands.
std::atomic<int> g_gate{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void WriteAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

[[noreturn]] void EndOnSignal(int signal_number) {
  char name[96];
  const size_t prefix_length = std::strlen(g_prefix);
  std::memcpy(name, g_prefix, prefix_length);
  for (int n = 1; n <= g_last; ++n) {
    char digits[12];
    int count = 0;
    for (int v = n; v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
    size_t at = prefix_length;
    while (count > 0) name[at++] = digits[--count];
    std::strcpy(name + at, g_suffix);
    ::unlink(name);
  }
  WriteAll(STDERR_FILENO, g_line);
  ::_exit(128 + signal_number);
}

void OnSignal(int signal_number) {
  int seen = g_gate.load();
  do {
    if (seen > 0) return;  // an earlier signal counts: waiting for the hold, or ending the program
  } while (!g_gate.compare_exchange_weak(seen, signal_number));
  if (seen < 0) EndOnSignal(signal_number);
  // Held: the hold's end takes it.
}

void CopyCut(char* to, size_t size, const std::string& from) {
  const size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

void EraseFilesOnInterrupt(const std::string& prefix, const std::string& suffix, int last,
                           const std::string& line) {
  CopyCut(g_prefix, sizeof g_prefix, prefix);
  CopyCut(g_suffix, sizeof g_suffix, suffix);
  CopyCut(g_line, sizeof g_line, line);
  g_last = last;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A held signal returns from the handler: the stage's file calls go on, not fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has ended the program.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

InterruptsHeld::InterruptsHeld() {
  int open = -1;
  g_gate.compare_exchange_strong(open, 0);  // unless a signal is ending the program already
}

InterruptsHeld::~InterruptsHeld() {
  // A signal either came before this exchange (and is taken here) or finds the gate open.
  int none = 0;
  if (g_gate.compare_exchange_strong(none, -1)) return;
  // The gate keeps the signal's number: any later one adds nothing.
  if (none > 0) EndOnSignal(none);
}

}  // namespace k5
