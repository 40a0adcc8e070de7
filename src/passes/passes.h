// The five timed passes, as the run driver calls them.
#pragma once

#include <cstdint>

namespace k5 {

struct Program;

void PassI(Program& program);     // banner text drawing, 280 steps
void PassII(Program& program);    // glyph pixel transforms, 78 steps
uint16_t PassIII(Program& program);  // square decomposition; the last text's count
void PassIV(Program& program, uint16_t squares);  // square drawing
void PassVRead(Program& program);  // image reading, [RND] and [SEQ]
void PassVFps(Program& program);   // [FPS] and the images-per-second figure

}  // namespace k5
