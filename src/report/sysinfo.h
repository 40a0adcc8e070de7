// The system-information block of the reports.
#pragma once

#include <cstdint>
#include <string>

namespace k5 {

struct Program;

// Appends the block to the open report (state.REPORT): with REPORT_MODE 0 a
// heading, the sorted lines and a closing line of hyphens; otherwise the lines only.
void WRITE_SYSINFO(Program& program);

// The processor text: vendor, then "(f/m/s:<clock>Hz)" from the signature's
// first three hex digits. A signature of 0 gives "vendor(<clock>Hz)"; without a
// clock text the ":<clock>Hz" part (or the whole bracket) is left out.
std::string CPU_TEXT(const std::string& vendor, uint32_t signature, const std::string& clock_text);

}  // namespace k5
