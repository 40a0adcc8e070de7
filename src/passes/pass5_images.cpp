// Pass V: image reading. [RND] and [SEQ] are Pass V's time; [FPS] shows every
// image once more and yields the images per second, timed on its own.
#include "passes/pass5_images.h"

#include <chrono>

#include "core/formatting.h"
#include "core/program.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/status_row.h"
#include "platform/cp932.h"

namespace k5 {

namespace {

const std::string& CaptionStart(ReadPhase phase) {
  static const std::string starts[3] = {ToCp932("KAVRO5 - Pass Ⅴ : 図形読み込み[RND] ("),
                                        ToCp932("KAVRO5 - Pass Ⅴ : 図形読み込み[SEQ] ("),
                                        ToCp932("KAVRO5 - Pass Ⅴ : 図形読み込み[FPS] (")};
  return starts[static_cast<int>(phase)];
}

// Too few images would name image 0 or one above c: the pass reads nothing
// and says so instead.
void ShowTooFew(Program& program, uint16_t c) {
  std::string caption = ToCp932("KAVRO5 - Pass Ⅴ : 図形読み込みなし (画像 ");
  AppendDecimal(caption, c);
  caption += ToCp932(" 枚、4 枚以上必要)");
  program.test->SetCaption(caption);
}

template <bool kShow>
struct Reader {
  Program& program;
  uint16_t c;
  void Caption(ReadPhase phase, uint16_t counter) { program.test->SetCaption(ReadCaption(phase, counter, c)); }
  void Read(uint16_t image) {
    if constexpr (kShow) {
      SHOW_IMAGE(program, image);
    } else {
      LOAD_IMAGE(program, image);
    }
  }
};

}  // namespace

std::string ReadCaption(ReadPhase phase, uint16_t counter, uint16_t c) {
  std::string caption = CaptionStart(phase);
  AppendDecimal(caption, counter);
  caption += '/';
  AppendDecimal(caption, c);
  caption += ')';
  return caption;
}

void PassVRead(Program& program) {
  const uint16_t c = program.state.IMAGE_COUNT;
  if (c < kFewestImages) return ShowTooFew(program, c);
  Reader<false> reader{program, c};
  ReadOrder(c, reader);
}

void ImagesPerSecondStep(Program& program, uint16_t shown) {
  RunState& s = program.state;
  s.PASS_END = program.time->TimeOfDay();
  // The phase ends here: the read-outs and total repainted below are not part of it.
  program.stats.seconds[5] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - program.stats.mark).count();
  const std::string seconds_text = SECONDS_TEXT(static_cast<double>(s.PASS_END - s.PASS_START));
  const long double seconds = ParseShownNumber(seconds_text);
  // A phase shown as 0 seconds has no rate to divide out.
  const long double rate = seconds == 0 ? 0 : static_cast<long double>(shown) / seconds;
  program.main->SetText(Control::FPS, FMT2(static_cast<double>(rate)));
  SHOW_TOTAL(*program.main);
  s.PASS_START = program.time->TimeOfDay();
}

void PassVFps(Program& program) {
  const uint16_t c = program.state.IMAGE_COUNT;
  if (c < kFewestImages) {
    ShowTooFew(program, c);
    ImagesPerSecondStep(program, 0);
    return;
  }
  Reader<true> reader{program, c};
  FpsOrder(c, reader);
  ImagesPerSecondStep(program, c);
}

}  // namespace k5
