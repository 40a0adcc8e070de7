#include <windows.h>

#include <atomic>
#include <string>

#include "platform/interrupts.h"
#include "platform/win/interrupts_win.h"
#include "platform/win/wide.h"

namespace k5 {
namespace {

std::wstring g_prefix;
std::wstring g_suffix;
int g_last = 0;
std::string g_line;

// -1: an event ends the program at once; 0: held, none arrived; above 0: the
// status of the first event that arrived, kept while the program ends so that
// a later event cannot end it with its own status instead.
std::atomic<int> g_gate{-1};

std::atomic<bool> g_ending{false};
std::atomic<int> g_open_work_files{0};

[[noreturn]] void EndWithStatus(int code) {
  // The run goes on meanwhile on its own thread: no new work file from here
  // on, and the one being written is closed before the erase.
  g_ending.store(true);
  for (int waited = 0; g_open_work_files.load() > 0 && waited < 10000; ++waited) Sleep(1);
  for (int n = 1; n <= g_last; ++n) DeleteFileW((g_prefix + std::to_wstring(n) + g_suffix).c_str());
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_line.data(), static_cast<DWORD>(g_line.size()), &written, nullptr);
  ExitProcess(static_cast<UINT>(code));
}

// Runs on a thread of its own that the console starts, so ordinary calls are safe.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int code;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: code = 128 + 2; break;  // as SIGINT
    case CTRL_CLOSE_EVENT: code = 128 + 1; break;  // the console went away, as SIGHUP
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: code = 128 + 15; break;  // as SIGTERM
    default: return FALSE;
  }
  int seen = g_gate.load();
  while (seen <= 0 && !g_gate.compare_exchange_weak(seen, code)) {
  }
  if (seen < 0) EndWithStatus(code);
  // Held, or an earlier event is ending the program: that thread ends it. This
  // thread must not return meanwhile, since for close, logoff and shutdown the
  // system ends the process as soon as the handler returns.
  for (;;) Sleep(INFINITE);
}

}  // namespace

void EraseFilesOnInterrupt(const std::string& prefix, const std::string& suffix, int last,
                           const std::string& line) {
  g_prefix = Widen(prefix);
  g_suffix = Widen(suffix);
  g_last = last;
  g_line = line;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EnterWorkFile() {
  g_open_work_files.fetch_add(1);
  if (!g_ending.load()) return;
  g_open_work_files.fetch_sub(1);
  for (;;) Sleep(INFINITE);  // the ending thread erases the files and ends the program
}

void LeaveWorkFile() { g_open_work_files.fetch_sub(1); }

InterruptsHeld::InterruptsHeld() {
  int open = -1;
  g_gate.compare_exchange_strong(open, 0);  // unless an event is ending the program already
}

InterruptsHeld::~InterruptsHeld() {
  int none = 0;
  if (g_gate.compare_exchange_strong(none, -1)) return;
  if (none > 0) EndWithStatus(none);  // the gate keeps its status: later events add nothing
}

}  // namespace k5
