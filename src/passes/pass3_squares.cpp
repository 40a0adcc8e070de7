// Pass III: square decomposition. The pixel reads go through the canvas; the
// search then runs on PIXEL_BUF, deliberately plain: a rescan from (0, 0) after
// every square and a growth that checks every cell of every candidate side.
#include "passes/pass3_squares.h"

#include <algorithm>

#include "core/program.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/status_row.h"
#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {

namespace {

constexpr int kLargestSide = 129;
constexpr int kColumns = PixelBuffer::kColumns;
constexpr int kRows = PixelBuffer::kRows;

// The first lit cell of the block in reading order: rows downwards, columns
// left to right within a row.
bool FindFirstLit(PixelBuffer& buf, int width, int height, int& found_x, int& found_y) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (buf.At(x, y) != 0) {
        found_x = x;
        found_y = y;
        return true;
      }
    }
  }
  return false;
}

// The side of the largest all-lit square with its corner at (x, y), at most 129.
// Each candidate is checked from scratch and in full; cells beyond PIXEL_BUF
// count as unlit and are not read.
int GrowSquare(PixelBuffer& buf, int x, int y) {
  int g = 0;
  while (g < kLargestSide) {
    const int last_x = std::min(x + g, kColumns - 1);
    const int rows = std::min(y + g, kRows - 1) - y + 1;
    unsigned unlit = (x + g >= kColumns || y + g >= kRows) ? 1u : 0u;
    for (int cx = x; cx <= last_x; ++cx) {
      const uint32_t* column = &buf.At(cx, y);
      for (int i = 0; i < rows; ++i) unlit += column[i] == 0;
    }
    if (unlit != 0) break;
    ++g;
  }
  return g;
}

void Record(SquareList& list, uint16_t entry, int x, int y, int g) {
  if (entry >= list.X.size()) {
    // Beyond the 7000 planned entries the columns grow rather than overflow.
    list.X.resize(entry + 1u + SquareList::kCapacity / 2);
    list.Y.resize(list.X.size());
    list.SPAN_X.resize(list.X.size());
    list.SPAN_Y.resize(list.X.size());
  }
  list.X[entry] = static_cast<uint16_t>(x);
  list.Y[entry] = static_cast<uint16_t>(y);
  list.SPAN_X[entry] = static_cast<uint16_t>(g - 1);
  list.SPAN_Y[entry] = static_cast<uint16_t>(g - 1);
}

const std::string& MinchoFont() {
  static const std::string name = ToCp932("ＭＳ 明朝");
  return name;
}
const std::string& GothicFont() {
  static const std::string name = ToCp932("ＭＳ ゴシック");
  return name;
}

}  // namespace

uint16_t SPLIT_SQUARES(Program& program, const std::string& text) {
  Canvas& canvas = program.test->canvas();
  PixelBuffer& buf = program.state.PIXEL_BUF;
  SquareList& list = program.state.SQUARE_LIST;

  // 1. Font; the brush is black as every earlier step left it.
  canvas.SetFontName(MinchoFont());
  canvas.SetFontSize(199);
  canvas.SetFontColor(program.random.Next(65536) + 1000000u);

  // 2. Two characters (4 bytes) per line, stacked downwards; W is the last line's width.
  uint16_t width = 0;
  uint16_t height = 0;
  std::string rest = text;
  while (!rest.empty()) {
    std::string piece = rest.substr(0, 4);
    canvas.TextOut(0, height, piece);
    width = static_cast<uint16_t>(canvas.TextWidth(piece));
    height = static_cast<uint16_t>(height + canvas.TextHeight(piece));
    rest = rest.size() > 4 ? rest.substr(4, 100) : std::string();
  }

  // 3. One pixel read per cell, as far as PIXEL_BUF reaches.
  const int block_w = std::min<int>(width, kColumns);
  const int block_h = std::min<int>(height, kRows);
  for (int x = 0; x < block_w; ++x)
    for (int y = 0; y < block_h; ++y) buf.At(x, y) = canvas.Pixels(x, y);

  // 4. Status font, and the status row blanked.
  canvas.SetBrushColor(0);
  canvas.SetPenColor(0);
  canvas.SetFontColor(0xFFFFFF);
  canvas.SetFontName(GothicFont());
  canvas.SetFontSize(18);
  StatusRow status(*program.test, program.state.BANNER_TEXT);
  status.Blank();

  // 5. Take the first lit cell, grow its square, record, clear and show it.
  uint16_t count = 0;
  int x = 0, y = 0;
  while (FindFirstLit(buf, block_w, block_h, x, y)) {
    const int g = GrowSquare(buf, x, y);
    if (count == UINT16_MAX) throw Error("矩形の数が多すぎます (65535 個まで)");
    ++count;
    if (count % 50 == 1) {
      CAPTURE_IMAGE(program);
      // The pass sets its caption once: its captures are where the user sees
      // the texts being eaten away.
      program.test->UpdateScreen();
    }
    Record(list, count, x, y, g);
    for (int cx = x; cx < x + g; ++cx)
      for (int cy = y; cy < y + g; ++cy) buf.At(cx, cy) = 0;
    canvas.Rectangle(x, y, x + g - 1, y + g - 1);
    status.Show(static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(g));
  }

  // 6.
  status.Blank();
  return count;
}

uint16_t PassIII(Program& program) {
  static const std::string caption = ToCp932("KAVRO5 - Pass Ⅲ : 文字を矩形集合に分割");
  static const std::string texts[6] = {ToCp932("★"),       ToCp932("な"),       ToCp932("Ａｂ"),
                                       ToCp932("Ｙｚ"),     ToCp932("鬱蠱◆▲"), ToCp932("●鏖　　")};
  program.test->SetCaption(caption);
  uint16_t count = 0;
  for (int i = 0; i < 6; ++i) {
    count = SPLIT_SQUARES(program, texts[i]);
    program.stats.pass3_squares[i] = count;
  }
  return count;
}

}  // namespace k5
