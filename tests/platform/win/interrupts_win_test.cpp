// The console's events in the report stage: a child process (a gtest death
// test) runs WRITE_REPORTS over a long history with the interrupt erase armed,
// and the event is delivered as the console delivers it, through kernelbase's
// CtrlRoutine on a new thread, when the stage reaches a chosen moment. Close,
// logoff and shutdown end the process as soon as the handler returns, so
// these show whether the handler waits for the stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/interrupts.h"
#include "report/reports.h"
#include "support/report_fakes.h"

// After the project's headers: its registry names the root keys as Windows' macros do.
#include <windows.h>

namespace k5 {
namespace {

using test::Exists;
using test::ReadFile;
using test::ReportRig;
using test::TempDir;
using test::WriteFile;

constexpr int kImages = 3;
constexpr const char* kFolderVariable = "KAVRO5_TEST_STAGE_FOLDER";

std::string ImageName(int n) { return "K5I" + std::to_string(n) + ".BMP"; }

// Two earlier runs with long device lists: the history copy takes long enough
// for the watcher to land inside it.
std::string EarlierRuns() {
  std::string bytes;
  for (int run : {2, 1}) {
    bytes += "[[[ KAVRO5 RESULT ]]]\r\n\r\n   10" + std::to_string(run) + ".00 Sec.\r\n\r\n";
    char line[64];
    for (int i = 0; i < 60000; ++i) {
      std::snprintf(line, sizeof line, "UNKNOWN---: earlier run %d device %06d\r\n", run, i);
      bytes += line;
    }
    bytes += std::string(60, '-') + "\r\n\r\n";
  }
  return bytes;
}

unsigned long long SizeOf(const std::string& name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  return error ? 0 : size;
}

struct Moment {
  const char* what;
  bool (*reached)();
};
const Moment kTextBackupMade{"text backup made", [] { return Exists(kTextBackup); }};
const Moment kHtmlCopyUnderWay{"HTML history copy under way",
                               [] { return Exists(kHtmlBackup) && SizeOf(kHtmlReport) > 65536; }};

struct Delivery {
  DWORD event;
  const Moment* moment;
};

// The console's delivery: CtrlRoutine on a new thread, the event as its argument.
HANDLE RaiseConsoleEvent(DWORD event) {
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  if (routine == nullptr) ExitProcess(3);
  return CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
}

// Waits for the moment, then delivers the event twice, as a user pressing
// Ctrl-C again or a close following a Ctrl-C would.
DWORD WINAPI Deliver(void* param) {
  const Delivery& d = *static_cast<const Delivery*>(param);
  while (!d.moment->reached()) Sleep(0);
  for (int i = 0; i < 2; ++i) {
    HANDLE thread = RaiseConsoleEvent(d.event);
    if (thread != nullptr) CloseHandle(thread);
  }
  return 0;
}

// The child: owns the folder as the program does and runs the stage.
void StageWithEvent(const Delivery& delivery) {
  for (int n = 1; n <= kImages; ++n) WriteFile(ImageName(n), "BM");
  EraseFilesOnInterrupt("K5I", ".BMP", kImages, "kavro5: interrupted\n");
  HANDLE watcher = CreateThread(nullptr, 0, Deliver, const_cast<Delivery*>(&delivery), 0, nullptr);
  if (watcher == nullptr) ExitProcess(4);
  ReportRig rig;
  WRITE_REPORTS(rig.program);
  // Only reached if the stage ended the program neither early nor late.
}

// The child outside the stage: the event ends the program at once.
void EventOutsideTheStage(DWORD event) {
  for (int n = 1; n <= kImages; ++n) WriteFile(ImageName(n), "BM");
  EraseFilesOnInterrupt("K5I", ".BMP", kImages, "kavro5: interrupted\n");
  HANDLE thread = RaiseConsoleEvent(event);
  if (thread != nullptr) WaitForSingleObject(thread, 60000);
}

// gtest runs a test's body again in each death-test child, up to that
// child's EXPECT_EXIT: the children find the parent's folder in the environment.
class ChildFolder {
 public:
  ChildFolder() {
    char given[MAX_PATH] = {};
    child_ = GetEnvironmentVariableA(kFolderVariable, given, sizeof given) > 0;
    if (child_) {
      std::filesystem::current_path(given);
    } else {
      own_.emplace();
      SetEnvironmentVariableA(kFolderVariable, own_->path().string().c_str());
    }
  }
  ~ChildFolder() {
    if (!child_) SetEnvironmentVariableA(kFolderVariable, nullptr);
  }
  bool child() const { return child_; }

 private:
  bool child_ = false;
  std::optional<TempDir> own_;
};

void SeedReports(const std::string& earlier) {
  for (const std::string& f : {kTextReport, kHtmlReport, kTextBackup, kHtmlBackup}) DeleteFileA(f.c_str());
  WriteFile(kTextReport, earlier);
  WriteFile(kHtmlReport, earlier);
}

TEST(ConsoleEvents, TheReportStageFinishesBeforeTheProgramEnds) {
  ChildFolder folder;
  const bool child = folder.child();  // the children only run the stage
  const std::string earlier = child ? std::string() : EarlierRuns();
  std::string whole_text, whole_html;
  if (!child) {  // what the stage writes when nothing interrupts it
    SeedReports(earlier);
    ReportRig rig;
    WRITE_REPORTS(rig.program);
    whole_text = ReadFile(kTextReport);
    whole_html = ReadFile(kHtmlReport);
  }
  struct Case {
    const char* name;
    Delivery delivery;
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C", {CTRL_C_EVENT, &kTextBackupMade}, 130},
      {"Ctrl-Break", {CTRL_BREAK_EVENT, &kHtmlCopyUnderWay}, 130},
      {"close", {CTRL_CLOSE_EVENT, &kTextBackupMade}, 129},
      {"logoff", {CTRL_LOGOFF_EVENT, &kHtmlCopyUnderWay}, 143},
      {"shutdown", {CTRL_SHUTDOWN_EVENT, &kTextBackupMade}, 143},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.name) + " at " + c.delivery.moment->what;
    if (!child) SeedReports(earlier);
    EXPECT_EXIT(StageWithEvent(c.delivery), ::testing::ExitedWithCode(c.status), "kavro5: interrupted") << where;
    if (child) continue;
    // Compared without printing: the reports run to megabytes.
    EXPECT_TRUE(ReadFile(kTextReport) == whole_text) << where << ": the text report is not the whole stage's";
    EXPECT_TRUE(ReadFile(kHtmlReport) == whole_html) << where << ": the HTML report is not the whole stage's";
    EXPECT_FALSE(Exists(kTextBackup)) << where;
    EXPECT_FALSE(Exists(kHtmlBackup)) << where;
    for (int n = 1; n <= kImages; ++n) EXPECT_FALSE(Exists(ImageName(n))) << where << ": " << ImageName(n);
  }
}

TEST(ConsoleEvents, OutsideTheStageTheProgramEndsAtOnce) {
  ChildFolder folder;
  struct Case {
    const char* name;
    DWORD event;
    int status;
  };
  const Case cases[] = {{"Ctrl-C", CTRL_C_EVENT, 130},      {"Ctrl-Break", CTRL_BREAK_EVENT, 130},
                        {"close", CTRL_CLOSE_EVENT, 129},   {"logoff", CTRL_LOGOFF_EVENT, 143},
                        {"shutdown", CTRL_SHUTDOWN_EVENT, 143}};
  for (const Case& c : cases) {
    EXPECT_EXIT(EventOutsideTheStage(c.event), ::testing::ExitedWithCode(c.status), "kavro5: interrupted") << c.name;
    if (folder.child()) continue;
    for (int n = 1; n <= kImages; ++n) EXPECT_FALSE(Exists(ImageName(n))) << c.name << ": " << ImageName(n);
  }
}

}  // namespace
}  // namespace k5
