#include "report/reports.h"

#include <filesystem>
#include <system_error>

#include "core/program.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/interrupts.h"
#include "platform/text_file.h"
#include "report/sysinfo.h"

namespace k5 {

namespace {

// The HTML pieces with the roman numerals, as CP932 bytes.
constexpr const char* kPieceC =
    "<TR><TD><TT><CENTER>Pass \x87\x54</CENTER></TT></TD><TD><TT><CENTER>Pass \x87\x55</CENTER></TT></TD>"
    "<TD><TT><CENTER>Pass \x87\x56</CENTER></TT></TD>";
constexpr const char* kPieceD =
    "<TD><TT><CENTER>Pass \x87\x57</CENTER></TT></TD><TD><TT><CENTER>Pass \x87\x58</CENTER></TT></TD>"
    "<TD><TT><CENTER>(FPS)</CENTER></TT></TD></TR>";
constexpr const char* kPieceA =
    "<TABLE BORDER=1><TR><TD BGCOLOR=\"#777777\" COLSPAN=6><FONT SIZE=+2 COLOR=\"#55FF99\">"
    "<CENTER>KAVRO5 RESULT</CENTER></FONT></TD></TR>";
constexpr const char* kPieceB =
    "<TR><TD BGCOLOR=\"#444444\">TOTAL</TD><TD COLSPAN=5 BGCOLOR=\"#444444\"><CENTER><FONT SIZE=+3><TT>";
constexpr const char* kPieceBEnd = "</TT></FONT><TT>Sec.</TT></CENTER></TD></TR>";
constexpr const char* kCellStart = "<TD><TT><CENTER>";
constexpr const char* kCellEnd = "</CENTER></TT></TD>";
constexpr const char* kPieceH = "<TR><TD COLSPAN=6 ALIGN=\"RIGHT\"><TT>(";
constexpr const char* kPieceHEnd = ")</TT></TD></TR>";
// The file is CP932 and has no head: without this line a browser outside a
// Japanese locale guesses windows-1252. Browsers heed the first one, the newest block's.
constexpr const char* kCharsetLine =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">";
constexpr const char* kPieceI = "<TR><TD COLSPAN=6><PRE><TT><CENTER>[SYSTEM INFORMATION]</CENTER><BR>";

// Renaming onto a taken backup name would fail anyway; saying so before the
// first change keeps both files as they are and tells the user why.
// The previous report moves to its backup name and a new, empty one is made.
// A backup left by a stopped run stops the stage here, before anything changes.
void CheckPair(const std::string& report, const std::string& backup) {
  if (FileExists(report) && FileExists(backup)) throw LeftoverBackupError(report, backup);
}

void StartReport(TextFile& out, const std::string& report, const std::string& backup) {
  CheckPair(report, backup);
  if (FileExists(report)) RenameFile(report, backup);
  out.Create(report);
}

void WriteTextReport(Program& p) {
  RunState& s = p.state;
  MainView& main = *p.main;
  TextFile& out = s.REPORT;

  StartReport(out, kTextReport, kTextBackup);                           // 1, 2
  out.WriteLine("[[[ KAVRO5 RESULT ]]]");                               // 3
  out.WriteLine();
  out.Write(COLUMN_TEXT(s, main.Text(Control::TIMEALL), 8));
  out.WriteLine(" Sec.");
  out.WriteLine();
  out.WriteLine(kPassLabelLine);
  const Control passes[] = {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4,
                            Control::TIME5};
  for (size_t i = 0; i < 5; ++i) {
    if (i > 0) out.Write(" ");
    out.Write(COLUMN_TEXT(s, main.Text(passes[i]), 8));
  }
  out.Write(" (");
  out.Write(COLUMN_TEXT(s, main.Text(Control::FPS), 7));
  out.Write(")");
  out.WriteLine();
  out.WriteLine();
  // One stamp for both reports: the date first, then the time.
  s.RUN_STAMP = p.time->ShortDateText();
  s.RUN_STAMP += " ";
  s.RUN_STAMP += p.time->LongTimeText();
  out.WriteLine("(" + s.RUN_STAMP + ")");
  out.WriteLine();
  s.REPORT_MODE = 0;
  WRITE_SYSINFO(p);
  out.WriteLine();
  out.Close();  // 4

  out.OpenRead(kTextReport);  // 5
  s.CLIP_TEXT.clear();
  while (!out.Eof()) {
    out.ReadLine(s.LINE_TEXT);
    s.CLIP_TEXT += s.LINE_TEXT;
    s.CLIP_TEXT += "\r\n";
  }
  out.Close();
}

void WriteHtmlReport(Program& p) {
  RunState& s = p.state;
  MainView& main = *p.main;
  TextFile& out = s.REPORT;

  StartReport(out, kHtmlReport, kHtmlBackup);                           // 8, 9
  out.WriteLine(kCharsetLine);
  out.WriteLine(s.RUN_STAMP);                                           // 10
  out.Write(kPieceA);                                                   // 11
  out.Write(kPieceB);
  out.Write(main.Text(Control::TIMEALL));
  out.Write(kPieceBEnd);
  out.Write(kPieceC);
  out.Write(kPieceD);
  out.Write("<TR>");
  const Control passes[] = {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4,
                            Control::TIME5};
  for (Control pass : passes) {
    out.Write(kCellStart);
    out.Write(main.Text(pass));
    out.Write(kCellEnd);
  }
  out.Write(kCellStart);
  out.Write(main.Text(Control::FPS));
  out.Write(kCellEnd);
  out.Write("</TR>");
  out.Write(kPieceH);
  out.Write(s.RUN_STAMP);
  out.Write(kPieceHEnd);
  out.Write(kPieceI);
  s.REPORT_MODE = 1;  // 12
  WRITE_SYSINFO(p);
  out.WriteLine("</TT></PRE></TD></TR></TABLE>");  // 13
  out.WriteLine();
  COPY_HISTORY(p, kHtmlBackup);  // 14
  out.Close();
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : ControlsAsUnderscores(path.string());
}

}  // namespace

LeftoverBackupError::LeftoverBackupError(const std::string& report, const std::string& backup)
    : Error("前回の実行が途中で止まり、バックアップ " + backup + " が " + report +
            " と並んで残っています（フォルダ " + CurrentFolder() + "）。" + backup +
            " には以前の結果が入っているので、結果を書き込まずに止めました。" + backup +
            " の行を " + report + " の末尾に移すか、" + report + " にすでに含まれていれば " + backup +
            " を削除してから、もう一度実行してください。"),
      backup_(backup) {}

void CheckNoLeftoverBackup() {
  CheckPair(kTextReport, kTextBackup);
  CheckPair(kHtmlReport, kHtmlBackup);
}

std::string COLUMN_TEXT(RunState& s, const std::string& text, size_t width) {
  s.LINE_TEXT.assign(9, ' ');
  s.LINE_TEXT += text;
  return s.LINE_TEXT.substr(s.LINE_TEXT.size() - width);
}

void COPY_HISTORY(Program& p, const std::string& backup_name) {
  RunState& s = p.state;
  if (!FileExists(backup_name)) return;
  const unsigned long long new_run_end = s.REPORT.FlushedSize();
  try {
    s.OLD_REPORT.OpenRead(backup_name);
    while (!s.OLD_REPORT.Eof()) {
      s.OLD_REPORT.ReadLine(s.LINE_TEXT);
      s.REPORT.WriteLine(s.LINE_TEXT);
    }
    s.OLD_REPORT.Close();
    // A history line of many megabytes need not stay in memory until the next run.
    if (s.LINE_TEXT.capacity() > (1u << 20)) std::string().swap(s.LINE_TEXT);
    // The copy is on the disk before the only other copy of the older runs goes.
    s.REPORT.Sync();
  } catch (...) {
    // The report keeps exactly the new run and the backup the older runs, so
    // the leftover message's advice (move the backup's lines to the end) holds.
    s.REPORT.CutBack(new_run_end);
    throw;
  }
  EraseFile(backup_name);
}

void WRITE_REPORTS(Program& p) {
  RunState& s = p.state;
  // Ctrl-C, kill or logout from here on waits until both reports are whole and
  // their backups gone, instead of leaving a backup that stops every later run.
  InterruptsHeld held;
  try {
    WriteTextReport(p);  // 1 to 5

    // 6. A clipboard that will not take the text must not cost the reports:
    // both are finished first, then the failure is reported.
    std::string clipboard_failure;
    if (p.clipboard != nullptr) {
      try {
        p.clipboard->SetText(s.CLIP_TEXT);
      } catch (const ClipboardError& e) {
        clipboard_failure = e.what();
      }
    }

    s.REPORT.OpenAppend(kTextReport);  // 7
    COPY_HISTORY(p, kTextBackup);
    s.REPORT.Close();

    WriteHtmlReport(p);  // 8 to 14

    if (!clipboard_failure.empty()) {
      throw ClipboardError(clipboard_failure + "。結果は " + kTextReport + " と " + kHtmlReport +
                           " に書き込みました。");
    }
  } catch (...) {
    // What was written stays on disk, and so does what was soundly buffered.
    s.REPORT.CloseKeepingWhatIsSound();
    s.OLD_REPORT.Abandon();
    throw;
  }
}

}  // namespace k5
