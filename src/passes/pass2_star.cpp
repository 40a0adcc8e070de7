// Pass II: single-pixel access. For 78 sizes the star is drawn, read back one
// pixel at a time and written back in four arrangements, ten times over, with
// banner lines between; a work image is captured after every size.
#include "core/canvas.h"
#include "core/program.h"
#include "passes/banner.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "platform/cp932.h"

namespace k5 {

void STAR_TURNS(Program& program, uint16_t size) {
  static const std::string kFont = ToCp932("ＭＳ 明朝");
  static const std::string kStar = ToCp932("★");
  Canvas& canvas = program.test->canvas();
  PixelBuffer& buf = program.state.PIXEL_BUF;

  canvas.SetFontName(kFont);
  canvas.SetFontSize(size);
  canvas.SetFontColor(1000000);
  canvas.SetBrushColor(0);
  canvas.SetPenColor(0);
  canvas.TextOut(0, 0, kStar);
  const int W = static_cast<uint16_t>(canvas.TextWidth(kStar));
  const int H = static_cast<uint16_t>(canvas.TextHeight(kStar));

  // One canvas call per pixel, x outer and y inner, in every loop. Cells that
  // lie outside PIXEL_BUF read as 0 and are never written.
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) buf.Set(x, y, canvas.Pixels(x, y));

  for (int cycle = 0; cycle < 10; ++cycle) {
    for (int x = 0; x <= W; ++x)  // quarter turn anticlockwise
      for (int y = 0; y <= H; ++y) canvas.SetPixels(x, y, buf.Get(H - y, x));
    for (int x = 0; x <= W; ++x)  // half turn
      for (int y = 0; y <= H; ++y) canvas.SetPixels(x, y, buf.Get(W - x, H - y));
    BANNER_LINE(program, 20, 0);
    for (int x = 0; x <= W; ++x)  // quarter turn clockwise
      for (int y = 0; y <= H; ++y) canvas.SetPixels(x, y, buf.Get(y, W - x));
    for (int x = 0; x <= W; ++x)  // unturned
      for (int y = 0; y <= H; ++y) canvas.SetPixels(x, y, buf.Get(x, y));
    BANNER_LINE(program, 20, 0);
  }
}

void PassII(Program& program) {
  static const std::string kHead = ToCp932("KAVRO5 - Pass Ⅱ : 図形描画 (");
  for (uint16_t counter = 1; counter <= 78; ++counter) {
    program.test->SetCaption(kHead + std::to_string(counter) + "/78)");
    STAR_TURNS(program, static_cast<uint16_t>(counter + 2));
    CAPTURE_IMAGE(program);
  }
}

}  // namespace k5
