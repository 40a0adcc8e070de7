// The report stage: the text and HTML reports with their history, and the
// clipboard copy of the new text report.
#pragma once

namespace k5 {

struct Program;

void WRITE_REPORTS(Program& program);

}  // namespace k5
