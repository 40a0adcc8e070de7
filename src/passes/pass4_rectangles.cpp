// Placeholder until this pass lands.
#include "passes/passes.h"

namespace k5 {
void PassIV(Program&, uint16_t) {}
}  // namespace k5
