// Pass III: six large texts split into squares.
#pragma once

#include <cstdint>
#include <string>

namespace k5 {

struct Program;

// Draws `text` (CP932, not empty) at 199 points from the top-left corner in two-
// character lines, copies its block into PIXEL_BUF and splits the block's lit
// cells into squares of side 1 to 129, found in reading order and recorded in
// SQUARE_LIST from entry 1. Returns their number; a capture every 50 squares.
// SQUARE_LIST grows beyond 7000 entries when it must; a text with more than
// 65535 squares (the 16-bit count) raises k5::Error.
uint16_t SPLIT_SQUARES(Program& program, const std::string& text);

}  // namespace k5
