// Placeholder until this pass lands.
#include "passes/passes.h"

namespace k5 {
uint16_t PassIII(Program&) { return 0; }
}  // namespace k5
