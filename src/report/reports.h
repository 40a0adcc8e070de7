// The report stage: the text and HTML reports with their history, and the
// clipboard copy of the new text report.
#pragma once

#include <cstddef>
#include <string>

#include "platform/errors.h"

namespace k5 {

struct Program;
struct RunState;

// The label line of the figures, with the roman numerals I to V of CP932
// (0x8754 to 0x8758) held as bytes: the reports never depend on the C
// library's converter.
inline const std::string kPassLabelLine =
    " Pass \x87\x54  Pass \x87\x55  Pass \x87\x56  Pass \x87\x57  Pass \x87\x58 (  FPS  )";

inline const std::string kTextReport = "KAVRO5.TXT";
inline const std::string kTextBackup = "KAVRO5$.TXT";
inline const std::string kHtmlReport = "KAVRO5.HTM";
inline const std::string kHtmlBackup = "KAVRO5$.HTM";

// A backup left by an interrupted run stands beside the report. Writing on
// would need the backup's name, and the backup may hold the only copy of the
// older runs, so the stage stops and tells the user what to do with it.
class LeftoverBackupError : public Error {
 public:
  LeftoverBackupError(const std::string& report, const std::string& backup);
  const std::string& file_name() const { return backup_; }

 private:
  std::string backup_;
};

// Raises LeftoverBackupError when either report has its backup beside it: START
// checks this before Pass I, so the user learns of it before the run's minutes.
void CheckNoLeftoverBackup();

// Writes both reports (new run first, the older runs below it), sets RUN_STAMP,
// CLIP_TEXT and REPORT_MODE and puts the new text report on the clipboard.
// Returns normally only when every step succeeded. An interrupt arriving
// meanwhile ends the program only when the stage has ended (InterruptsHeld).
void WRITE_REPORTS(Program& program);

// Appends the lines of `backup_name` (if such a file exists) to the open
// REPORT, each with CR LF, then erases the backup.
void COPY_HISTORY(Program& program, const std::string& backup_name);

// The text report's column: the last `width` bytes of nine spaces and `text`
// (kept in LINE_TEXT). `width` is at most 9.
std::string COLUMN_TEXT(RunState& state, const std::string& text, size_t width);

}  // namespace k5
