// Every file operation of the report stage is made to fail in turn: whatever
// fails, the earlier runs stay whole in the report or in its backup, the error
// names its file, and the next run either succeeds or stops at the leftover.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "report/reports.h"
#include "../support/report_fakes.h"

namespace k5 {
namespace {

using test::EndsWith;
using test::Exists;
using test::ReadFile;
using test::ReportRig;
using test::TempDir;
using test::WriteFile;

struct DisarmAtEnd {
  ~DisarmAtEnd() { FileFaults::Disarm(); }
};

// The older runs are whole when the report ends with them or the backup holds
// exactly them (a partly written report may stand beside it).
bool EarlierRunsKept(const std::string& report, const std::string& backup, const std::string& earlier) {
  return EndsWith(ReadFile(report), earlier) || (Exists(backup) && ReadFile(backup) == earlier);
}

TEST(ReportFaults, NoFailingOperationLosesAnEarlierRun) {
  DisarmAtEnd disarm;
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

}  // namespace
}  // namespace k5
