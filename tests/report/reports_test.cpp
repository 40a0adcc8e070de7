/*
 * Runs WRITE_REPORTS in a temporary folder of its own and compares what it leaves behind: the text
 * report, the HTML report, the clipboard fake and the program's state. TempDir comes first in a
 * test because the report names are relative to the folder it sets up; ReportRig then supplies
 * figures, clock and clipboard. The tests pin the order of the stage: the text report is finished
 * before the HTML report is begun, and a clipboard failure surfaces after both. Older runs pass
 * through a backup, which is gone once its report is complete.
 */
#include "report/reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/system_source.h"
#include "platform/text_file.h"
#include "report/sysinfo.h"
#include "../support/report_fakes.h"
#include "support/test_paths.h"

namespace k5 {
namespace {

using test::CrLfLines;
using test::EndsWith;
using test::Exists;
using test::ReadFile;
using test::ReportRig;
using test::TempDir;
using test::WriteFile;

// Five labels of 8 bytes joined by single blanks give 5 * 8 + 4 = 44 bytes, and " (  FPS  )" adds
// 10, so the row is 54 bytes like the value row under it. Each pass mark is one CP932 character of
// two bytes, hence the byte escapes.
const std::string kLabels =
    " Pass \x87\x54  Pass \x87\x55  Pass \x87\x56  Pass \x87\x57  Pass \x87\x58 (  FPS  )";

// Each block opens with it, so that a browser reads the file as CP932.
const std::string kCharsetLine =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">";

// A whole report as the small machine of fake_system.h gets it, kept as bytes
// in fixtures/reports/ (CP932, CR LF).
std::string Fixture(const std::string& name) {
  return ReadFile(std::string(test::kFixtures) + "/reports/" + name);
}

// With no history to append, the file, CLIP_TEXT and the clipboard must all hold the same bytes,
// so one fixture serves for the three.
TEST(ReportStage, FirstRunInAnEmptyFolderWritesOneRunToEachFile) {
  TempDir folder;
  ReportRig rig;

  WRITE_REPORTS(rig.program);

  const std::string expected_text = Fixture("one_run.txt");
  // rfind with position 0 can match only at the start, so this is a prefix test. It ties the
  // fixture to the rig's figures before anything is compared with it: 12.34 + 5.67 + 0.89 + 101.25
  // + 33.00 = 153.15. A fixture that no longer fits the rig then fails here, with its own message.
  ASSERT_EQ(expected_text.rfind(std::string("[[[ KAVRO5 RESULT ]]]\r\n") + "\r\n" + "  153.15 Sec.\r\n" +
                                "\r\n" + kLabels + "\r\n" +
                                "   12.34     5.67     0.89   101.25    33.00 (  39.65)\r\n" + "\r\n" +
                                "(2026/12/15 4:31:48)\r\n" + "\r\n" + "[SYSTEM INFORMATION]\r\n",
                                0),
            0u)
      << "the fixture is the figures of ReportRig";
  EXPECT_EQ(ReadFile(kTextReport), expected_text);
  EXPECT_EQ(rig.program.state.CLIP_TEXT, expected_text);
  ASSERT_EQ(rig.clipboard.texts.size(), 1u);
  EXPECT_EQ(rig.clipboard.texts[0], expected_text);

  const std::string html = ReadFile(kHtmlReport);
  const std::vector<std::string> lines = CrLfLines(html);
  // Stops the test before lines[0] to lines[2] are indexed in a report that came out too short.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], kCharsetLine);
  EXPECT_EQ(lines[1], "2026/12/15 4:31:48");
  // The table and the first system line share one physical line, since the first CR LF after the
  // stamp comes only behind the Windows version. Unlike the text report, the cells hold the
  // figures without padding: "5.67", not "    5.67". TOTAL takes one column and its value five,
  // which matches the six columns of the other rows.
  const std::string expected_second =
      std::string(
          "<TABLE BORDER=1><TR><TD BGCOLOR=\"#777777\" COLSPAN=6><FONT SIZE=+2 COLOR=\"#55FF99\">"
          "<CENTER>KAVRO5 RESULT</CENTER></FONT></TD></TR>"
          "<TR><TD BGCOLOR=\"#444444\">TOTAL</TD><TD COLSPAN=5 BGCOLOR=\"#444444\"><CENTER>"
          "<FONT SIZE=+3><TT>153.15</TT></FONT><TT>Sec.</TT></CENTER></TD></TR>"
          "<TR><TD><TT><CENTER>Pass \x87\x54</CENTER></TT></TD><TD><TT><CENTER>Pass \x87\x55"
          "</CENTER></TT></TD><TD><TT><CENTER>Pass \x87\x56</CENTER></TT></TD>"
          "<TD><TT><CENTER>Pass \x87\x57</CENTER></TT></TD><TD><TT><CENTER>Pass \x87\x58"
          "</CENTER></TT></TD><TD><TT><CENTER>(FPS)</CENTER></TT></TD></TR>"
          "<TR><TD><TT><CENTER>12.34</CENTER></TT></TD><TD><TT><CENTER>5.67</CENTER></TT></TD>"
          "<TD><TT><CENTER>0.89</CENTER></TT></TD><TD><TT><CENTER>101.25</CENTER></TT></TD>"
          "<TD><TT><CENTER>33.00</CENTER></TT></TD><TD><TT><CENTER>39.65</CENTER></TT></TD></TR>"
          "<TR><TD COLSPAN=6 ALIGN=\"RIGHT\"><TT>(2026/12/15 4:31:48)</TT></TD></TR>"
          "<TR><TD COLSPAN=6><PRE><TT><CENTER>[SYSTEM INFORMATION]</CENTER><BR>"
          "#  Windows 98 Version 4.10.1998");
  EXPECT_EQ(lines[2], expected_second);
  EXPECT_EQ(html, Fixture("one_run.htm"));
  EXPECT_TRUE(EndsWith(html, "</TT></PRE></TD></TR></TABLE>\r\n\r\n"));
  // The heading may stand in its centred form inside the table, but not on a line of its own, and
  // the closing line of 60 dashes belongs to the text report alone.
  EXPECT_EQ(html.find("\r\n[SYSTEM INFORMATION]\r\n"), std::string::npos);
  EXPECT_EQ(html.find(std::string(60, '-')), std::string::npos);

  EXPECT_FALSE(Exists(kTextBackup));
  EXPECT_FALSE(Exists(kHtmlBackup));
  EXPECT_EQ(rig.time.calls, "DT");  // the date read first, both read once per run
}

TEST(ReportStage, SecondRunPutsTheNewRunAboveTheFirstByteForByte) {
  TempDir folder;
  ReportRig rig;
  WRITE_REPORTS(rig.program);
  const std::string first_text = ReadFile(kTextReport);
  const std::string first_html = ReadFile(kHtmlReport);

  // The order is the five pass times, their total (1 + 2 + 3 + 4 + 5 = 15) and the FPS. Figures,
  // date and time all differ from the first run, so a value carried over from it would show.
  rig.SetFigures({"1.00", "2.00", "3.00", "4.00", "5.00", "15.00", "99.99"});
  rig.time.date = "2026/12/16";
  rig.time.time = "9:00:01";
  WRITE_REPORTS(rig.program);

  const std::string clip = rig.program.state.CLIP_TEXT;
  // CLIP_TEXT holds only the newest run, so putting it before the earlier file must give the new
  // file exactly. This also fails if the history were changed in any byte while being copied.
  EXPECT_EQ(ReadFile(kTextReport), clip + first_text);
  ASSERT_EQ(rig.clipboard.texts.size(), 2u);
  EXPECT_EQ(rig.clipboard.texts[1], clip);  // the new run alone
  EXPECT_TRUE(EndsWith(clip, "\r\n"));
  // First and last occurrence coincide, so the heading is not there twice: the older run has not
  // slipped into the clipboard text.
  EXPECT_EQ(clip.find("KAVRO5 RESULT"), clip.rfind("KAVRO5 RESULT"));
  EXPECT_NE(clip.find("(2026/12/16 9:00:01)"), std::string::npos);

  const std::string html = ReadFile(kHtmlReport);
  ASSERT_TRUE(EndsWith(html, first_html));
  // The assertion above proves that first_html is a suffix, so the subtraction cannot wrap around
  // and what remains is the new run's block alone.
  const std::string new_block = html.substr(0, html.size() - first_html.size());
  EXPECT_EQ(new_block.rfind(kCharsetLine + "\r\n2026/12/16 9:00:01\r\n", 0), 0u);
  EXPECT_EQ(first_html.rfind(kCharsetLine + "\r\n", 0), 0u);  // the older block keeps its own
  EXPECT_TRUE(EndsWith(new_block, "</TT></PRE></TD></TR></TABLE>\r\n\r\n"));
  EXPECT_FALSE(Exists(kTextBackup));
  EXPECT_FALSE(Exists(kHtmlBackup));
}

TEST(ReportStage, RunStampIsOneTextInAllThreePlaces) {
  TempDir folder;
  ReportRig rig;
  // Date and time are in another order and carry a zone name. The stage must join the two texts
  // with a blank and use them as they are; code that parsed or reformatted them would fail.
  rig.time.date = "15/12/2026";
  rig.time.time = "23:59:59 JST";
  WRITE_REPORTS(rig.program);
  const std::string stamp = "15/12/2026 23:59:59 JST";
  EXPECT_EQ(rig.program.state.RUN_STAMP, stamp);
  // Index 7 follows from the fixed head of the text report: heading, empty, total, empty, labels,
  // values, empty, stamp.
  EXPECT_EQ(CrLfLines(ReadFile(kTextReport))[7], "(" + stamp + ")");
  const std::vector<std::string> html = CrLfLines(ReadFile(kHtmlReport));
  EXPECT_EQ(html[1], stamp);
  EXPECT_NE(html[2].find("<TR><TD COLSPAN=6 ALIGN=\"RIGHT\"><TT>(" + stamp + ")</TT></TD></TR>"),
            std::string::npos);
}

// Text is set to the right of its column, and when it is too long the leading bytes go. The result
// is the last `width` bytes of a run of blanks followed by the text, so a row cannot grow wider
// and push later columns aside.
TEST(ReportStage, ColumnTextKeepsTheLastBytes) {
  struct Case {
    const char* text;
    size_t width;
    const char* column;
  };
  const Case cases[] = {
      {"12.34", 8, "   12.34"},      // five bytes behind three spaces
      {"12345.67", 8, "12345.67"},   // exactly the width: unchanged
      {"123456.78", 8, "23456.78"},  // nine bytes lose the first
      {"12345.67", 7, "2345.67"},    // an FPS text of eight bytes
      {"39.65", 7, "  39.65"},
      {"", 8, "        "},
  };
  // One state serves all cases, so a longer text handled earlier must leave nothing behind in a
  // later, shorter result.
  RunState state;
  for (const Case& c : cases) {
    EXPECT_EQ(COLUMN_TEXT(state, c.text, c.width), c.column) << c.text << " in " << c.width;
  }
}

TEST(ReportStage, ValueRowIsAlways54Bytes) {
  // Ordinary, empty and over-long figures. In the last set "1234567.89" becomes "34567.89" in its
  // 8 bytes, and the FPS text "12345.67" becomes "2345.67" in its 7.
  const std::vector<std::vector<std::string>> figure_sets = {
      {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
      {"", "", "", "", "", "", ""},
      {"123456.78", "1234567.89", "1.2", "99999.99", "5E-5.00", "1234567.00", "12345.67"},
  };
  for (const auto& figures : figure_sets) {
    TempDir folder;
    ReportRig rig;
    rig.SetFigures(figures);
    WRITE_REPORTS(rig.program);
    const std::vector<std::string> lines = CrLfLines(ReadFile(kTextReport));
    EXPECT_EQ(lines[4], kLabels);
    EXPECT_EQ(lines[4].size(), 54u);
    // 5 * 8 bytes + 4 blanks + " (" + 7 bytes + ")" = 54, whatever the length of the figures.
    EXPECT_EQ(lines[5].size(), 54u) << lines[5];
  }
}

// Older runs are copied line by line whatever they hold; only a missing final
// line end is supplied (and a lone LF becomes CR LF, as every written line ends).
TEST(ReportStage, HistoryIsCopiedByteForByte) {
  struct Case {
    const char* name;
    std::string backup;
    std::string copied;
  };
  const std::string long_line(200000, 'x');
  // 65535 bytes of filler put the CR at offset 65535 and the LF at 65536, one on each side of a 64
  // KiB border. A copier that looks for the pair within one read would take them for a lone CR and
  // a lone LF.
  std::string across_buffer(64 * 1024 - 1, 'y');  // CR LF split over two reads
  // The NUL case passes its lengths, 8 and 10, because a string built from the bare literal would
  // end at the leading NUL and test nothing. The two bytes more are the line end supplied after
  // the last NUL.
  const Case cases[] = {
      {"no final line end", "run 1\r\nlast", "run 1\r\nlast\r\n"},
      {"empty lines", "\r\n\r\na\r\n\r\n", "\r\n\r\na\r\n\r\n"},
      {"bare LF", "a\nb\n", "a\r\nb\r\n"},
      {"NUL and invalid CP932", std::string("\0\xff\x81\r\n\x80z\x00", 8),
       std::string("\0\xff\x81\r\n\x80z\x00\r\n", 10)},
      {"lone CR kept inside a line", "a\rb\r\n", "a\rb\r\n"},
      {"long line without line end", long_line, long_line + "\r\n"},
      {"CR LF across the read buffer", across_buffer + "\r\nz\r\n", across_buffer + "\r\nz\r\n"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    // A backup without its report is taken as the history and used up. That differs from a backup
    // standing beside its report, which stops the stage in the tests further down.
    for (const auto& [report, backup] : {std::pair{kTextReport, kTextBackup}, std::pair{kHtmlReport, kHtmlBackup}}) {
      TempDir folder;
      ReportRig rig;
      WriteFile(backup, c.backup);  // left by an earlier run, with no report beside it
      WRITE_REPORTS(rig.program);
      const std::string written = ReadFile(report);
      // The new block closes with an empty line, so this pattern shows that the history begins
      // right after it, with nothing added, lost or repeated between them.
      EXPECT_TRUE(EndsWith(written, "\r\n\r\n" + c.copied)) << c.name << " in " << report;
      // CLIP_TEXT holds the new run of the text report only, so just that file can be compared as
      // a whole.
      if (report == kTextReport) {
        EXPECT_EQ(written, rig.program.state.CLIP_TEXT + c.copied) << c.name;
      }
      EXPECT_FALSE(Exists(backup)) << c.name;
    }
  }
}

// With report and backup both present, the stage cannot tell which holds the older runs, and
// moving the report onto the backup could destroy the only copy. It must raise before it touches a
// file, the clipboard or REPORT.
TEST(ReportStage, LeftoverTextBackupStopsBeforeAnyChange) {
  TempDir folder;
  ReportRig rig;
  WriteFile(kTextReport, "report\r\n");
  WriteFile(kTextBackup, "only copy of older runs\r\n");
  WriteFile(kHtmlReport, "html\r\n");
  // Taken after the three files are set up, so the comparison at the end covers the whole folder:
  // contents changed, files added and files removed.
  const auto before = folder.Snapshot();
  try {
    WRITE_REPORTS(rig.program);
    FAIL() << "the stage went on beside a leftover backup";
  } catch (const LeftoverBackupError& e) {
    // The exception names the backup, and its message must name it too, so that the user knows
    // which file to deal with.
    EXPECT_EQ(e.file_name(), kTextBackup);
    const std::string message = e.what();
    EXPECT_NE(message.find("KAVRO5$.TXT"), std::string::npos);
    EXPECT_NE(message.find("削除"), std::string::npos) << "tells the user what to do";
  }
  EXPECT_EQ(folder.Snapshot(), before);
  EXPECT_TRUE(rig.clipboard.texts.empty());
  EXPECT_FALSE(rig.program.state.REPORT.is_open());
}

TEST(ReportStage, LeftoverHtmlBackupStopsAfterTheFinishedTextReport) {
  TempDir folder;
  ReportRig rig;
  WriteFile(kTextReport, "older text run\r\n");
  WriteFile(kHtmlReport, "html\r\n");
  WriteFile(kHtmlBackup, "older html\r\n");
  // The text report is already complete when the HTML backup is found. The run is therefore kept
  // in the text file with its history, while the HTML report and its backup stay exactly as they
  // were.
  EXPECT_THROW(WRITE_REPORTS(rig.program), LeftoverBackupError);
  EXPECT_EQ(ReadFile(kTextReport), rig.program.state.CLIP_TEXT + "older text run\r\n");
  EXPECT_FALSE(Exists(kTextBackup));
  EXPECT_EQ(ReadFile(kHtmlReport), "html\r\n");
  EXPECT_EQ(ReadFile(kHtmlBackup), "older html\r\n");
}

TEST(ReportStage, RefusingClipboardLosesNoReport) {
  TempDir folder;
  ReportRig rig;
  WriteFile(kTextReport, "older text run\r\n");
  WriteFile(kHtmlReport, "older html run\r\n");
  // The refusal must not cut the work short: the error may reach the caller only when both reports
  // are written, with their history, and both backups are removed.
  rig.clipboard.refuse = true;
  try {
    WRITE_REPORTS(rig.program);
    FAIL() << "a refused clipboard went unreported";
  } catch (const ClipboardError& e) {
    // The message points to the text report, where the user finds the text that did not reach the
    // clipboard.
    EXPECT_NE(std::string(e.what()).find(kTextReport), std::string::npos);
  }
  EXPECT_EQ(ReadFile(kTextReport), rig.program.state.CLIP_TEXT + "older text run\r\n");
  EXPECT_TRUE(EndsWith(ReadFile(kHtmlReport), "</TABLE>\r\n\r\nolder html run\r\n"));
  EXPECT_FALSE(Exists(kTextBackup));
  EXPECT_FALSE(Exists(kHtmlBackup));
}

TEST(ReportStage, HeadlessRunHasNoClipboardAndSaysNothing) {
  TempDir folder;
  ReportRig rig;
  // A null clipboard means there is none, which is not an error, unlike one that refuses.
  // CLIP_TEXT must still be filled, as the last check reads it.
  rig.program.clipboard = nullptr;
  EXPECT_NO_THROW(WRITE_REPORTS(rig.program));
  EXPECT_EQ(ReadFile(kTextReport), rig.program.state.CLIP_TEXT);
}

// The small machine, in the folder the test really runs in, as the platform
// names it (CP932, "?" for what CP932 cannot hold).
struct RealFolder : testing::FakeSystem {
  RealFolder() { build = testing::SmallMachine; }
  // Only the folder comes from the host; the rest of the machine stays fixed, so the other lines
  // of the block do not depend on where the test runs.
  std::string CurrentFolder() override { return HostSystemSource()->CurrentFolder(); }
};

// The current folder is the one text of the block that a user names freely: in
// the HTML report it must stay text. (Checked wherever the block shows it.)
TEST(ReportStage, FolderNameBecomesNoMarkupInTheHtmlReport) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows allows no '<' or '>' in a folder name";
#endif
  TempDir folder("a<b>&c");
  ReportRig rig;
  RealFolder system;
  rig.program.system = &system;
  WRITE_REPORTS(rig.program);
  const std::string html = ReadFile(kHtmlReport);
  const std::string text = ReadFile(kTextReport);
  // The text report is no markup, so it must show the name unescaped. The assertion also proves
  // that the folder line was written at all, without which the search for the raw name in the HTML
  // would prove nothing.
  const std::string line = "# Current Dir  : " + folder.path().string();
  ASSERT_NE(text.find(line + "\r\n"), std::string::npos) << "the text report keeps the path as it is";
  EXPECT_EQ(html.find("a<b>&c"), std::string::npos);
  // The three special characters each become an entity: "a<b>&c" turns into "a&lt;b&gt;&amp;c".
  // The parent path is expected unchanged, so the temporary folder's own path must hold none of
  // them.
  EXPECT_NE(html.find("# Current Dir  : " + folder.path().parent_path().string() + "/a&lt;b&gt;&amp;c"),
            std::string::npos);
}

// In a shared folder anyone may plant links under the reports' names: the
// reports are written as new files in their place, and whatever the links
// point at (or would create) is left alone.
TEST(ReportStage, LinksUnderTheReportNamesAreReplacedNotFollowed) {
  TempDir folder;
  ReportRig rig;
  std::filesystem::create_directory("other");
  WriteFile("other/kept.txt", "someone else's file\r\n");
  std::error_code linked;
  // The first link uses the overload with an error code, so a system that cannot make links skips
  // the test instead of failing it. If this one works, the second is expected to work as well and
  // may throw.
  std::filesystem::create_symlink("other/kept.txt", kTextReport, linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  // Writing through this link would create other/created.htm, which is why the test later checks
  // that no such file exists.
  std::filesystem::create_symlink("other/created.htm", kHtmlReport);  // dangling
  WRITE_REPORTS(rig.program);
  EXPECT_EQ(ReadFile("other/kept.txt"), "someone else's file\r\n");
  EXPECT_FALSE(Exists("other/created.htm"));
  for (const std::string& name : {kTextReport, kHtmlReport}) {
    // symlink_status does not follow links. Plain status would report a link to a regular file as
    // a regular file and hide the very case tested here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name))) << name;
    EXPECT_FALSE(Exists(name == kTextReport ? kTextBackup : kHtmlBackup)) << name;
  }
  EXPECT_TRUE(EndsWith(ReadFile(kHtmlReport), "</TABLE>\r\n\r\n"));
}

// Users run the benchmark wherever they like: the folder's name goes into both
// reports as CP932, with "?" for what CP932 cannot hold, and the reports are
// written all the same.
TEST(ReportStage, AnyFolderNameGivesTheReportsAndItsCurrentDirLine) {
  struct Case {
    const char* folder;  // as the file system holds it
    std::string shown;   // in the reports, CP932
  };
  // Each character that CP932 lacks gives a single "?", however many bytes it takes: an emoji is
  // four bytes in UTF-8. In the name that is not UTF-8, each of the two stray bytes gives one as
  // well.
  const Case cases[] = {
#ifdef _WIN32
      {"with  spaces", "with  spaces"},  // Windows drops a name's trailing spaces
#else
      {"with  spaces ", "with  spaces "},
#endif
      {"結果フォルダ①", ToCp932("結果フォルダ①")},
      {"絵文字😀と🍣", ToCp932("絵文字?と?")},
#ifndef _WIN32
      {"caf\xE9 \xFF", "caf? ?"},  // not UTF-8 at all (Windows names are UTF-16)
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir folder(c.folder);
    ReportRig rig;
    RealFolder system;
    rig.program.system = &system;
    WriteFile(kTextReport, "older text run\r\n");
    WRITE_REPORTS(rig.program);
    // Only the last part of the path differs from what the file system holds. The parent is taken
    // over as it is, and the separator is the platform's own.
    const std::string line =
        "# Current Dir  : " + folder.path().parent_path().string() +
        std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)) + c.shown;
    const std::vector<std::string> text = CrLfLines(ReadFile(kTextReport));
    EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << ToUtf8(line);
    // The history survives an odd folder name and still stands below the new run.
    EXPECT_EQ(text.back(), "older text run");
    // None of these names holds a markup character, so the HTML report shows the same line as the
    // text report.
    const std::vector<std::string> html = CrLfLines(ReadFile(kHtmlReport));
    EXPECT_NE(std::find(html.begin(), html.end(), line), html.end()) << ToUtf8(line);
    EXPECT_FALSE(Exists(kTextBackup));
  }
}

}  // namespace
}  // namespace k5
