// Placeholder until this pass lands.
#include "passes/passes.h"

namespace k5 {
void PassII(Program&) {}
}  // namespace k5
