// Faults in the middle of a run, on the real windows: a capture, a load, a
// show, an erase and the report stage's file operations fail in turn with
// "disk full", "access denied" and "input/output error".
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "core/init.h"
#include "core/program.h"
#include "passes/image_store.h"
#include "passes/run_driver.h"
#include "platform/cpu.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/guard.h"
#include "qt/main_window.h"
#include "qt/test_window.h"
#include "support/fault_switches.h"
#include "support/frame_fakes.h"
#include "support/report_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

// A short run over the real image store: three captures, every image loaded
// and shown back.
PassTable ShortRun() {
  return PassTable{
      [](Program& p) {
        for (int i = 0; i < 3; ++i) CAPTURE_IMAGE(p);
      },
      [](Program&) {},
      [](Program&) -> uint16_t { return 0; },
      [](Program&, uint16_t) {},
      [](Program& p) {
        for (uint16_t n = 1; n <= 3; ++n) LOAD_IMAGE(p, n);
      },
      [](Program& p) {
        for (uint16_t n = 3; n >= 1; --n) SHOW_IMAGE(p, n);
      },
  };
}

struct Fault {
  const char* what;
  long op;  // number of the failing file operation
  std::string file;
};

TEST(RunFaults, EveryFailureStopsTheRunAndLosesNothing) {
  test::TempDir dir;
  test::FaultSwitchesOff faults_off;
  test::FakeClock time{DayFraction(10, 0, 0, 0), 1.0L / 86400};
  TscCounter tsc;
  test::CollectingErrors errors;
  Program program;
  program.time = &time;
  program.tsc = &tsc;
  TForm1 form1(program, errors, false);
  TForm2 form2;
  program.test = &form2;

  // Two earlier runs make the history that must survive.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Guard(errors, [&] { Button1Click(program, ShortRun()); }));
  const auto earlier = dir.Snapshot();
  ASSERT_EQ(earlier.size(), 2u);

  // One clean run, to number its file operations.
  std::vector<std::string> names;
  FileFaults::names = &names;
  FileFaults::Arm(0, 0);
  ASSERT_TRUE(Guard(errors, [&] { Button1Click(program, ShortRun()); }));
  FileFaults::names = nullptr;
  for (const auto& [name, bytes] : earlier) test::WriteFile(name, bytes);

  std::vector<Fault> faults;
  bool seen_capture = false, seen_load = false, seen_show = false, seen_erase = false;
  int image_ops = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const long op = static_cast<long>(i + 1);
    const std::string& name = names[i];
    if (name.rfind("K5I", 0) == 0) {
      ++image_ops;
      // 3 captures of 3 or 4 operations, then 3 loads, 3 shows, 3 erases.
      if (!seen_capture) faults.push_back({"capture", op, name}), seen_capture = true;
      else if (!seen_load && image_ops > 12 && i > 0 && names[i - 1].rfind("K5I", 0) == 0 &&
               name == "K5I1.BMP")
        faults.push_back({"load", op, name}), seen_load = true;
      else if (seen_load && !seen_show && name == "K5I3.BMP")
        faults.push_back({"show", op, name}), seen_show = true;
      else if (seen_show && !seen_erase && names[i - 1].rfind("KAVRO5", 0) == 0)
        faults.push_back({"erase", op, name}), seen_erase = true;
    } else {
      // Report operations: the first and last on each file and a sample of
      // those between; the report stage's own test fails every one of them.
      const bool first = std::find(names.begin(), names.begin() + i, name) == names.begin() + i;
      const bool last = std::find(names.begin() + i + 1, names.end(), name) == names.end();
      if (first || last || op % 15 == 0) faults.push_back({"report", op, name});
    }
  }
  ASSERT_TRUE(seen_capture && seen_load && seen_show && seen_erase) << names.size() << " operations";

  int tried = 0;
  for (const Fault& fault : faults) {
    const std::pair<int, const char*> wordings[] = {
        {ENOSPC, "I/O エラー (28)"}, {EACCES, "ファイルへのアクセスが拒否されました"}, {EIO, "I/O エラー (5)"}};
    for (const auto& [err, wording] : wordings) {
      errors.messages.clear();
      FileFaults::Arm(fault.op, err);
      const bool ok = Guard(errors, [&] { Button1Click(program, ShortRun()); });
      FileFaults::Disarm();
      ++tried;
      const std::string where = std::string(fault.what) + " operation " + std::to_string(fault.op) +
                                " (" + fault.file + "), errno " + std::to_string(err);
      ASSERT_FALSE(ok) << where;
      ASSERT_EQ(errors.messages.size(), 1u) << where;
      EXPECT_NE(errors.messages[0].find(fault.file), std::string::npos) << where << ": " << errors.messages[0];
      EXPECT_NE(errors.messages[0].find(wording), std::string::npos)
          << where << ": " << errors.messages[0];
      // Back to idle.
      EXPECT_TRUE(form1.timer()->isActive()) << where;
      EXPECT_FALSE(form2.isVisible()) << where;
      // Every earlier line is in a report or in its backup.
      const auto now = dir.Snapshot();
      for (const char* report : {"KAVRO5.TXT", "KAVRO5.HTM"}) {
        std::string backup = std::string(report).insert(6, "$");
        std::set<std::string> have;
        for (const std::string& file : {std::string(report), backup})
          if (now.count(file))
            for (const std::string& line : test::CrLfLines(now.at(file))) have.insert(line);
        for (const std::string& line : test::CrLfLines(earlier.at(report)))
          ASSERT_TRUE(have.count(line)) << where << ": lost " << report << " line '" << line << "'";
      }
      // The next start leaves no work image of the broken run.
      Guard(errors, [&] { INIT(program); });
      for (const auto& [name, bytes] : dir.Snapshot())
        EXPECT_NE(name.rfind("K5I", 0), 0u) << where << ": " << name << " left behind";
      // Put the folder back as it was before the run.
      for (const auto& [name, bytes] : dir.Snapshot()) std::filesystem::remove(name);
      for (const auto& [name, bytes] : earlier) test::WriteFile(name, bytes);
    }
  }
  std::printf("[ figures  ] %zu file operations per short run, %d failures tried\n", names.size(), tried);
}

}  // namespace
}  // namespace k5
