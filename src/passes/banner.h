// One line of the scrolling banner, drawn by Pass I and Pass II.
#pragma once

#include <cstdint>

namespace k5 {

struct Program;

// Draws BANNER_TEXT from BANNER_POS on, repeated until it is as wide as the
// test window, on the row whose bottom is 30 pixels above the window's outer
// height, and moves BANNER_POS on by 2. One space goes in front of the line
// unless `selector` lies in 0x81-0x9F or 0xDF-0xFF: Pass I passes the low byte
// of its step counter, Pass II passes 0.
void BANNER_LINE(Program& program, uint16_t size, uint8_t selector);

// Pass II's step: the star drawn, read back pixel by pixel, and redrawn turned.
void STAR_TURNS(Program& program, uint16_t size);

}  // namespace k5
