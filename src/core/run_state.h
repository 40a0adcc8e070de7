// The run state: every variable that more than one handler or pass touches,
// declared once with its width and start value. Created zero or empty at
// program start; nothing clears it at the end of a run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace k5 {

// Scratch copy of a drawn glyph: 1025 columns (x 0..1024) by 601 rows
// (y 0..600), column by column. Cells outside it read as 0 and are never written.
class PixelBuffer {
 public:
  static constexpr int kColumns = 1025;
  static constexpr int kRows = 601;

  PixelBuffer() : cells_(static_cast<size_t>(kColumns) * kRows, 0) {}

  static bool Inside(int x, int y) { return x >= 0 && x < kColumns && y >= 0 && y < kRows; }
  uint32_t Get(int x, int y) const { return Inside(x, y) ? cells_[Index(x, y)] : 0; }
  void Set(int x, int y, uint32_t value) {
    if (Inside(x, y)) cells_[Index(x, y)] = value;
  }
  // Unchecked access for loops that have already bounded their range.
  uint32_t& At(int x, int y) { return cells_[Index(x, y)]; }

 private:
  static size_t Index(int x, int y) { return static_cast<size_t>(x) * kRows + y; }
  std::vector<uint32_t> cells_;
};

// The squares found by the latest square decomposition: entries 1..n of four
// parallel 16-bit columns; entry 0 is never used.
struct SquareList {
  static constexpr int kCapacity = 7000;
  std::vector<uint16_t> X, Y, SPAN_X, SPAN_Y;
  SquareList() : X(kCapacity + 1), Y(kCapacity + 1), SPAN_X(kCapacity + 1), SPAN_Y(kCapacity + 1) {}
};

struct RunState {
  PixelBuffer PIXEL_BUF;
  SquareList SQUARE_LIST;
  uint16_t BANNER_POS = 0;
  std::string BANNER_TEXT;  // CP932
  uint16_t IMAGE_COUNT = 0;
  long double PASS_START = 0;
  long double PASS_END = 0;
  std::string LINE_TEXT;
  TextFile REPORT;
  TextFile OLD_REPORT;
  int32_t BLINK_STATE = 0;
  uint16_t REPORT_MODE = 0;
  std::string RUN_STAMP;  // CP932
  long double CLOCK_BASE_TSC = 0;
  long double CLOCK_BASE_TIME = 0;
  long double CLOCK_NOW_TSC = 0;
  long double CLOCK_NOW_TIME = 0;
  long double CLOCK_MHZ = 0;
  std::string CLOCK_TEXT;  // CP932 (plain ASCII in practice)
  std::string CLIP_TEXT;   // CP932, CR LF line ends
};

}  // namespace k5
