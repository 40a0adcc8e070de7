// Pass I: text output. The banner is drawn 145,936 times in 280 steps, the
// point size climbing from 3 to 150 and falling back to 18; a work image is
// captured after every step.
#include "core/canvas.h"
#include "core/program.h"
#include "passes/banner.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "platform/cp932.h"

namespace k5 {

void BANNER_LINE(Program& program, uint16_t size, uint8_t selector) {
  static const std::string kFont = ToCp932("ＭＳ Ｐゴシック");
  RunState& s = program.state;
  Canvas& canvas = program.test->canvas();

  if (s.BANNER_TEXT.size() < s.BANNER_POS) s.BANNER_POS = 1;
  // A position of 0 copies from the first byte, as a 1-based copy does.
  std::string line = s.BANNER_TEXT.substr(s.BANNER_POS > 0 ? s.BANNER_POS - 1 : 0, 255);
  canvas.SetPenColor(0);
  canvas.SetBrushColor(0);
  canvas.SetFontColor(static_cast<uint32_t>(s.BANNER_POS) * 3000u + 32768u);
  canvas.SetFontName(kFont);
  canvas.SetFontSize(size);

  // Measured before the first append and after every append. A text that
  // measures no wider when appended would never fill the line: stop there.
  int width = canvas.TextWidth(line);
  while (width < program.test->Width()) {
    line += s.BANNER_TEXT;
    int wider = canvas.TextWidth(line);
    if (wider <= width) break;
    width = wider;
  }

  bool no_space = (selector >= 0x81 && selector <= 0x9F) || selector >= 0xDF;
  if (!no_space) line.insert(line.begin(), ' ');

  canvas.TextOut(0, program.test->Height() - canvas.TextHeight(line) - 30, line);
  s.BANNER_POS = static_cast<uint16_t>(s.BANNER_POS + 2);
}

namespace {

void Step(Program& program, uint16_t& step, uint16_t size) {
  static const std::string kHead = ToCp932("KAVRO5 - Pass Ⅰ : 文字描画 (");
  ++step;
  program.test->SetCaption(kHead + std::to_string(step) + "/280)");
  for (int i = 0; i < 1000 - 6 * size; ++i) BANNER_LINE(program, size, static_cast<uint8_t>(step));
  CAPTURE_IMAGE(program);
}

}  // namespace

void PassI(Program& program) {
  uint16_t step = 0;
  for (uint16_t size = 3; size <= 150; ++size) Step(program, step, size);
  for (uint16_t size = 149; size >= 18; --size) Step(program, step, size);
}

}  // namespace k5
