// The report stage killed at chosen moments: a forked child runs WRITE_REPORTS
// over a long history and is killed with SIGKILL when the parent sees the
// moment come. Every line of the earlier runs must then be in a report or in
// its backup, and the next report stage must either keep them all or stop at
// the leftover backup without touching it or the report beside it.
// SIGINT, SIGTERM and SIGHUP at the same moments wait for the stage instead:
// the child ends with the signal's status, both reports whole, no backup left.
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "report/reports.h"
#include "../support/report_fakes.h"

namespace k5 {
namespace {

using test::CrLfLines;
using test::Exists;
using test::ReadFile;
using test::ReportRig;
using test::TempDir;
using test::WriteFile;

// Two earlier runs, each with a long device list, so that copying them as
// history takes long enough for a poll to land inside it.
std::string EarlierRuns(int devices = 60000) {
  std::string bytes;
  for (int run : {2, 1}) {
    bytes += "[[[ KAVRO5 RESULT ]]]\r\n\r\n   10" + std::to_string(run) + ".00 Sec.\r\n\r\n";
    char line[64];
    for (int i = 0; i < devices; ++i) {
      std::snprintf(line, sizeof line, "UNKNOWN---: earlier run %d device %06d\r\n", run, i);
      bytes += line;
    }
    bytes += std::string(60, '-') + "\r\n\r\n";
  }
  return bytes;
}

off_t SizeOf(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0 ? st.st_size : -1;
}

// The new run stands first in `name` (the earlier runs start with other bytes).
bool NewRunFirst(const std::string& name, const std::string& head) {
  char bytes[64] = {};
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  return std::string(bytes, n).find(head) != std::string::npos;
}

struct Moment {
  const char* what;
  std::function<bool()> reached;
};

// The moments the stage passes through, in order. None holds in the seeded
// folder, so no kill lands before the stage has started. The new text report
// holds a few hundred bytes before its history; past 64 KiB the copy is under way.
const std::vector<Moment>& Moments() {
  static const std::vector<Moment> moments = {
      {"text backup made", [] { return Exists(kTextBackup); }},
      {"text history copy under way", [] { return Exists(kTextBackup) && SizeOf("KAVRO5.TXT") > 65536; }},
      {"text backup gone",
       [] { return !Exists(kTextBackup) && NewRunFirst(kTextReport, "153.15 Sec."); }},
      {"HTML backup made", [] { return Exists(kHtmlBackup); }},
      {"HTML history copy under way", [] { return Exists(kHtmlBackup) && SizeOf("KAVRO5.HTM") > 65536; }},
  };
  return moments;
}

void SeedReports(const std::string& earlier) {
  for (const std::string& f : {kTextReport, kHtmlReport, kTextBackup, kHtmlBackup}) ::unlink(f.c_str());
  WriteFile(kTextReport, earlier);
  WriteFile(kHtmlReport, earlier);
}

// Every earlier line of each report is in the report or in its backup.
void ExpectHistoryKept(const std::string& earlier, const std::string& where) {
  for (const std::string& report : {kTextReport, kHtmlReport}) {
    const std::string backup = report == kTextReport ? kTextBackup : kHtmlBackup;
    std::set<std::string> have;
    for (const std::string& file : {report, backup})
      if (Exists(file))
        for (std::string& line : CrLfLines(ReadFile(file))) have.insert(std::move(line));
    size_t lost = 0;
    std::string first;
    for (const std::string& line : CrLfLines(earlier))
      if (!line.empty() && !have.count(line) && lost++ == 0) first = line;
    EXPECT_EQ(lost, 0u) << where << ": " << report << " lost lines, the first '" << first << "'";
  }
}

// Forks a child that runs the stage; kills it when `reached` holds. Returns
// false when the child finished before the moment was seen.
bool KillAt(const std::function<bool()>& reached) {
  const pid_t child = fork();
  if (child == 0) {
    ReportRig rig;
    try {
      WRITE_REPORTS(rig.program);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  bool caught = false;
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (reached()) {
      ::kill(child, SIGKILL);
      caught = true;
      break;
    }
    if (::waitpid(child, &status, WNOHANG) == child) return false;
  }
  ::waitpid(child, &status, 0);
  return caught;
}

TEST(ReportKill, EveryMomentKeepsTheEarlierRuns) {
  const std::string earlier = EarlierRuns();
  for (const Moment& moment : Moments()) {
    TempDir folder;
    WriteFile(kTextReport, earlier);
    WriteFile(kHtmlReport, earlier);
    for (const Moment& m : Moments()) ASSERT_FALSE(m.reached()) << m.what << " holds before the stage";
    // A poll can miss a short moment on a busy machine: a few tries, then say so.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      if (attempt > 0) {
        SeedReports(earlier);
      }
      caught = KillAt(moment.reached);
    }
    ASSERT_TRUE(caught) << "the stage finished before '" << moment.what << "' was seen";
    ExpectHistoryKept(earlier, std::string("killed at ") + moment.what);

    // The next report stage keeps everything, or stops at the leftover backup.
    const auto before = folder.Snapshot();
    ReportRig rig;
    try {
      WRITE_REPORTS(rig.program);
    } catch (const LeftoverBackupError& e) {
      // The report beside the leftover backup and the backup are untouched.
      // Compared file by file: a failure message must not print megabytes.
      const auto after = folder.Snapshot();
      const std::string backup = e.file_name();
      const std::string report = backup == kTextBackup ? kTextReport : kHtmlReport;
      for (const std::string& name : {report, backup}) {
        EXPECT_TRUE(before.count(name) && after.count(name) && before.at(name) == after.at(name))
            << name << " changed by the stage after a kill at " << moment.what;
      }
    }
    ExpectHistoryKept(earlier, std::string("the stage after a kill at ") + moment.what);
  }
}

constexpr int kImages = 3;

std::string ImageName(int n) { return "K5I" + std::to_string(n) + ".BMP"; }

// Whether `signal_number` waits to be delivered to `pid` (from /proc: the
// thread's and the process's pending sets).
bool Pending(pid_t pid, int signal_number) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return false;
  bool pending = false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long mask = 0;
    if (std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1)
      pending = pending || (mask >> (signal_number - 1) & 1) != 0;
  }
  std::fclose(f);
  return pending;
}

// Forks a child that owns the folder as the program does (the interrupt erase
// armed, a few work images on disk) and runs the stage; when `reached` holds it
// gets `first`, and `second` once `first` has been delivered. Not sooner: two
// pending signals arrive lowest number first, and a stage busy in a write
// when `first` is sent can grow the reports before it takes it. Returns the
// child's wait status, or -1 when the child finished before the moment was seen.
int SignalAt(const std::function<bool()>& reached, int first, int second, const std::string& err_file) {
  const pid_t child = fork();
  if (child == 0) {
    FILE* err = std::freopen(err_file.c_str(), "w", stderr);
    if (err == nullptr) _exit(3);
    for (int n = 1; n <= kImages; ++n) WriteFile(ImageName(n), "BM");
    EraseFilesOnInterrupt("K5I", ".BMP", kImages, "kavro5: interrupted\n");
    ReportRig rig;
    try {
      WRITE_REPORTS(rig.program);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (reached()) {
      ::kill(child, first);
      bool ended = false;
      while (!ended && Pending(child, first)) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        sched_yield();
      }
      if (!ended) {
        ::kill(child, second);
        ::waitpid(child, &status, 0);
      }
      return status;
    }
    if (::waitpid(child, &status, WNOHANG) == child) return -1;
    sched_yield();
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

TEST(ReportSignal, EveryMomentFinishesTheStageThenEnds) {
  // A long history (about 18 MB a report), as a folder used for years holds.
  const std::string earlier = EarlierRuns(225000);
  // What the stage writes when nothing interrupts it.
  std::string whole_text, whole_html;
  {
    TempDir folder;
    SeedReports(earlier);
    ReportRig rig;
    WRITE_REPORTS(rig.program);
    whole_text = ReadFile(kTextReport);
    whole_html = ReadFile(kHtmlReport);
  }
  struct Signals {
    int first, second, status;
  };
  // Each moment with one of the signals in turn, and another one behind it.
  const Signals cases[] = {{SIGINT, SIGTERM, 130}, {SIGTERM, SIGHUP, 143}, {SIGHUP, SIGINT, 129}};
  for (size_t i = 0; i < Moments().size(); ++i) {
    const Moment& moment = Moments()[i];
    const Signals& c = cases[i % 3];
    const std::string where = std::string(strsignal(c.first)) + " at " + moment.what;
    TempDir folder;
    const std::string err_file = (std::filesystem::temp_directory_path() /
                                  ("k5_signal_err_" + std::to_string(::getpid()))).string();
    int status = -1;
    for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
      SeedReports(earlier);
      status = SignalAt(moment.reached, c.first, c.second, err_file);
    }
    ASSERT_NE(status, -1) << "the stage finished before '" << moment.what << "' was seen";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
        << where << ": wait status " << status << ", expected exit " << c.status;
    // Compared without printing: the reports run to megabytes.
    EXPECT_TRUE(ReadFile(kTextReport) == whole_text) << where << ": the text report is not the whole stage's";
    EXPECT_TRUE(ReadFile(kHtmlReport) == whole_html) << where << ": the HTML report is not the whole stage's";
    EXPECT_FALSE(Exists(kTextBackup)) << where;
    EXPECT_FALSE(Exists(kHtmlBackup)) << where;
    for (int n = 1; n <= kImages; ++n) EXPECT_FALSE(Exists(ImageName(n))) << where << ": " << ImageName(n);
    EXPECT_EQ(ReadFile(err_file), "kavro5: interrupted\n") << where;
    ::unlink(err_file.c_str());
  }
}

// A signal held through a stage ends the program at the stage's end; another
// one that lands while the program erases its work images adds nothing, as
// one during the stage: the program ends with the first one's status.
TEST(ReportSignal, ASecondSignalWhileTheFirstEndsTheProgramAddsNothing) {
  TempDir folder;
  // So many names to erase that the erase lasts long enough to land in.
  constexpr int kLast = 200000;
  const std::string last = "K5I" + std::to_string(kLast) + ".BMP";
  bool caught = false;
  int status = 0;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    WriteFile(ImageName(1), "BM");
    WriteFile(last, "BM");
    const pid_t child = fork();
    if (child == 0) {
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(3);
      EraseFilesOnInterrupt("K5I", ".BMP", kLast, "kavro5: interrupted\n");
      {
        InterruptsHeld held;
        ::raise(SIGTERM);
      }
      _exit(0);
    }
    // The erase has begun (the first image is gone) and not ended (the last is there).
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (!Exists(ImageName(1))) {
        if (Exists(last)) {
          ::kill(child, SIGHUP);
          caught = true;
        }
        ::waitpid(child, &status, 0);
        break;
      }
      sched_yield();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
        << "wait status " << status << ", expected exit " << 128 + SIGTERM;
    EXPECT_FALSE(Exists(ImageName(1)) || Exists(last)) << "the images were not erased";
  }
  EXPECT_TRUE(caught) << "the erase ended before the second signal could be sent";
}

}  // namespace
}  // namespace k5
