// Placeholder until the system-information block lands.
#include "report/sysinfo.h"

#include <string>

#include "shell/program.h"

namespace k5 {

void WRITE_SYSINFO(Program& p) {
  if (p.state.REPORT_MODE == 0) p.state.REPORT.WriteLine("[SYSTEM INFORMATION]");
  p.state.REPORT.WriteLine("# CPU          : " + p.state.CLOCK_TEXT);
  if (p.state.REPORT_MODE == 0) p.state.REPORT.WriteLine(std::string(60, '-'));
}

}  // namespace k5
