// Every file operation of the report stage is made to fail in turn: whatever
// fails, the earlier runs stay whole in the report or in its backup, the error
// names its file, and the next run either succeeds or stops at the leftover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "report/reports.h"
#include "../support/fake_system.h"
#include "../support/fault_switches.h"
#include "../support/report_fakes.h"

namespace k5 {
namespace {

using test::EndsWith;
using test::Exists;
using test::ReadFile;
using test::ReportRig;
using test::TempDir;
using test::WriteFile;

// The older runs are whole when the report ends with them or the backup holds
// exactly them (a partly written report may stand beside it).
bool EarlierRunsKept(const std::string& report, const std::string& backup, const std::string& earlier) {
  return EndsWith(ReadFile(report), earlier) || (Exists(backup) && ReadFile(backup) == earlier);
}

TEST(ReportFaults, NoFailingOperationLosesAnEarlierRun) {
  test::FaultSwitchesOff faults_off;
  TempDir folder;
  ReportRig rig;
  WRITE_REPORTS(rig.program);
  rig.SetFigures({"1.00", "2.00", "3.00", "4.00", "5.00", "15.00", "99.99"});
  WRITE_REPORTS(rig.program);
  const std::string earlier_text = ReadFile(kTextReport);
  const std::string earlier_html = ReadFile(kHtmlReport);

  auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::filesystem::remove(entry.path());
    }
    WriteFile(kTextReport, earlier_text);
    WriteFile(kHtmlReport, earlier_html);
  };

  reset();
  FileFaults::Disarm();
  WRITE_REPORTS(rig.program);
  const long operations = FileFaults::count;
  ASSERT_GT(operations, 20);

  long tried = 0, next_succeeded = 0, next_stopped_text = 0, next_stopped_html = 0;
  for (int error : {ENOSPC, EACCES, EIO}) {
    for (long k = 1; k <= operations; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + ", errno " + std::to_string(error));
      reset();
      FileFaults::Arm(k, error);
      try {
        WRITE_REPORTS(rig.program);
        ADD_FAILURE() << "the armed operation did not fail";
      } catch (const IoError& e) {
        EXPECT_EQ(e.os_error(), error);
        EXPECT_FALSE(e.file_name().empty());
        EXPECT_NE(std::string(e.what()).find(e.file_name()), std::string::npos);
      }
      FileFaults::Disarm();
      ++tried;
      EXPECT_FALSE(rig.program.state.REPORT.is_open());
      EXPECT_FALSE(rig.program.state.OLD_REPORT.is_open());
      EXPECT_TRUE(EarlierRunsKept(kTextReport, kTextBackup, earlier_text));
      EXPECT_TRUE(EarlierRunsKept(kHtmlReport, kHtmlBackup, earlier_html));

      // The next run, unarmed.
      const auto before = folder.Snapshot();
      try {
        WRITE_REPORTS(rig.program);
        ++next_succeeded;
        const std::string text = ReadFile(kTextReport);
        EXPECT_EQ(text.rfind(rig.program.state.CLIP_TEXT, 0), 0u);
        EXPECT_TRUE(EndsWith(text, earlier_text));
        EXPECT_TRUE(EndsWith(ReadFile(kHtmlReport), earlier_html));
        EXPECT_FALSE(Exists(kTextBackup));
        EXPECT_FALSE(Exists(kHtmlBackup));
      } catch (const LeftoverBackupError& e) {
        const bool text_pair = e.file_name() == kTextBackup;
        ++(text_pair ? next_stopped_text : next_stopped_html);
        EXPECT_NE(std::string(e.what()).find(e.file_name()), std::string::npos);
        auto after = folder.Snapshot();
        const std::string& report = text_pair ? kTextReport : kHtmlReport;
        EXPECT_EQ(after[report], before.at(report)) << "the leftover's pair is left alone";
        EXPECT_EQ(after[e.file_name()], before.at(e.file_name()));
        EXPECT_TRUE(EarlierRunsKept(kTextReport, kTextBackup, earlier_text));
        EXPECT_TRUE(EarlierRunsKept(kHtmlReport, kHtmlBackup, earlier_html));
      }
    }
  }
  std::cout << "[ figures  ] " << operations << " file operations per stage, " << tried
            << " failures tried; next run succeeded " << next_succeeded
            << ", stopped at a leftover text backup " << next_stopped_text
            << ", at a leftover HTML backup " << next_stopped_html << "\n";
}

// Older runs of more than the 64 KiB write buffer, with two-byte characters,
// so that a copy cut short would end mid-line or mid-character.
std::string LongHistory(const char* tag) {
  std::string text;
  for (int i = 0; i < 2500; ++i)
    text += std::string(tag) + " run " + std::to_string(i) + " \x83\x41\x83\x43\x83\x45 " + std::string(20, '.') + "\r\n";
  return text;
}

// A failure while the older runs are copied below the new run leaves the
// report holding exactly the new run and the backup exactly the older runs:
// the leftover message's advice then rebuilds the whole history.
TEST(ReportFaults, AFailedHistoryCopyLeavesTheNewRunBesideTheOlderRuns) {
  test::FaultSwitchesOff faults_off;
  TempDir folder;
  ReportRig rig;
  testing::FakeSystem system;
  rig.program.system = &system;
  WRITE_REPORTS(rig.program);  // no history: the files are exactly the new run
  const std::string new_text = ReadFile(kTextReport);
  const std::string new_html = ReadFile(kHtmlReport);
  const std::string earlier_text = LongHistory("text"), earlier_html = LongHistory("html");
  auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      std::filesystem::remove(entry.path());
    WriteFile(kTextReport, earlier_text);
    WriteFile(kHtmlReport, earlier_html);
  };

  reset();
  std::vector<std::string> names;
  FileFaults::names = &names;
  FileFaults::Disarm();
  WRITE_REPORTS(rig.program);
  FileFaults::names = nullptr;
  // The copy of each report's history: from the first operation on its backup
  // to the backup's erasing, the last one.
  struct Copy {
    const std::string &report, &backup, &new_run, &earlier;
    long first = 0, erase = 0;
  } copies[] = {{kTextReport, kTextBackup, new_text, earlier_text},
                {kHtmlReport, kHtmlBackup, new_html, earlier_html}};
  for (Copy& c : copies) {
    for (long k = 1; k <= static_cast<long>(names.size()); ++k) {
      if (names[k - 1] != c.backup) continue;
      if (c.first == 0) c.first = k;
      c.erase = k;
    }
    ASSERT_GT(c.erase, c.first + 3) << c.backup;
  }
  long tried = 0;
  for (const Copy& c : copies) {
    // Some forty moments spread over the copy, its first and last included.
    const long stride = std::max(1L, (c.erase - c.first) / 40);
    std::vector<long> moments;
    for (long k = c.first; k < c.erase; k += stride) moments.push_back(k);
    moments.push_back(c.erase - 1);
    for (long k : moments) {
      for (int error : {ENOSPC, EIO}) {
        SCOPED_TRACE(c.report + " operation " + std::to_string(k) + " (" + names[k - 1] + "), errno " +
                     std::to_string(error));
        reset();
        FileFaults::Arm(k, error);
        EXPECT_THROW(WRITE_REPORTS(rig.program), IoError);
        FileFaults::Disarm();
        ++tried;
        EXPECT_TRUE(ReadFile(c.report) == c.new_run) << "the report holds " << ReadFile(c.report).size()
                                                      << " bytes, the new run " << c.new_run.size();
        EXPECT_TRUE(ReadFile(c.backup) == c.earlier);
      }
    }
  }
  std::cout << "[ figures  ] " << tried << " failures tried inside the history copies\n";
}

// A failure that is not a write to the report (here the system information)
// leaves what was written before it in the report, buffered or not.
TEST(ReportFaults, AFailureElsewhereKeepsTheBufferedLines) {
  TempDir folder;
  ReportRig rig;
  testing::FakeSystem system;
  system.build = [](RegistryHive&) { throw Error("registry unreadable"); };
  rig.program.system = &system;
  WriteFile(kTextReport, "older\r\n");
  EXPECT_THROW(WRITE_REPORTS(rig.program), Error);
  EXPECT_EQ(ReadFile(kTextBackup), "older\r\n");
  const std::string report = ReadFile(kTextReport);
  EXPECT_EQ(report.rfind("[[[ KAVRO5 RESULT ]]]\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("(2026/12/15 4:31:48)\r\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace k5
