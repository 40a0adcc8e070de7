// Placeholder until this pass lands.
#include "passes/passes.h"

namespace k5 {
void PassVRead(Program&) {}
void PassVFps(Program&) {}
}  // namespace k5
