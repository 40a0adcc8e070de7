// Placeholder until this pass lands.
#include "passes/passes.h"

namespace k5 {
void PassI(Program&) {}
}  // namespace k5
