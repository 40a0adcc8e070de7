// Pass IV: square drawing. Times the canvas's rectangle filling: full frames
// even where later ones cover them, and a blue redraw of every square so far
// after each square, so the pass grows with the square of the count.
#include <string>

#include "core/program.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/status_row.h"
#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {

namespace {
constexpr uint32_t kBlue = 0xFF0000;
constexpr int32_t kLargestHalf = 128;
}  // namespace

void PassIV(Program& program, uint16_t squares) {
  program.stats.pass4_squares = squares;
  if (squares == 0) return;

  static const std::string prefix = ToCp932("KAVRO5 - Pass Ⅳ : 矩形描画 (");
  const SquareList& list = program.state.SQUARE_LIST;
  if (squares >= list.X.size()) throw Error("矩形の一覧より多い矩形が指定されました");
  Canvas& canvas = program.test->canvas();
  StatusRow status(*program.test, program.state.BANNER_TEXT);
  std::string caption;
  caption.reserve(prefix.size() + 16);

  for (int n = 1; n <= squares; ++n) {
    caption.assign(prefix);
    AppendDecimal(caption, static_cast<unsigned>(n));
    caption += '/';
    AppendDecimal(caption, squares);
    caption += ')';
    program.test->SetCaption(caption);

    canvas.SetBrushColor(0);
    canvas.SetPenColor(0);
    status.Show(list.X[n], list.Y[n], list.SPAN_X[n] + 1u);

    canvas.SetBrushColor(program.random.Next(16777216));
    canvas.SetPenColor(0);
    const int32_t x = list.X[n];
    const int32_t y = list.Y[n];
    const int32_t span = list.SPAN_X[n];
    for (int32_t j = span; j <= kLargestHalf; ++j) canvas.Rectangle(x - j, y - j, x + j, y + j);
    if (n % 10 == 6) CAPTURE_IMAGE(program);
    for (int32_t j = kLargestHalf; j >= span; --j) canvas.Rectangle(x - j, y - j, x + j, y + j);

    canvas.SetBrushColor(kBlue);
    canvas.SetPenColor(kBlue);
    for (int k = 1; k <= n; ++k) {
      const int32_t kx = list.X[k];
      const int32_t ky = list.Y[k];
      canvas.Rectangle(kx, ky, kx + list.SPAN_X[k], ky + list.SPAN_Y[k]);
    }
    if (n % 10 == 1) CAPTURE_IMAGE(program);
  }
}

}  // namespace k5
