// Pass slots not yet filled in.
#include "passes/passes.h"

namespace k5 {
void PassI(Program&) {}
void PassII(Program&) {}
uint16_t PassIII(Program&) { return 0; }
void PassIV(Program&, uint16_t) {}
void PassVRead(Program&) {}
void PassVFps(Program&) {}
}  // namespace k5
