// The system-information block of the reports.
#pragma once

namespace k5 {

struct Program;

// Appends the block to the open report (state.REPORT): with REPORT_MODE 0 a
// heading, the sorted lines and a closing line of hyphens; otherwise the lines only.
void WRITE_SYSINFO(Program& program);

}  // namespace k5
