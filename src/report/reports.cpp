// Placeholder until the report stage lands.
#include "report/reports.h"

namespace k5 {
void WRITE_REPORTS(Program&) {}
}  // namespace k5
