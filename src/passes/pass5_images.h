// Pass V: the work images read back from the disk. The reading orders are
// kept apart from the reads so that they can be followed without files.
#pragma once

#include <cstdint>
#include <string>

namespace k5 {

struct Program;

// Pass V needs at least this many images; with fewer it reads nothing.
constexpr uint16_t kFewestImages = 4;

enum class ReadPhase { RND, SEQ, FPS };

// [RND] then [SEQ] for c images (c >= 4): on.Caption(phase, counter) where a
// caption is due (the counter at a multiple of 100), on.Read(image) for each
// read, in order. Counter, bounds and image numbers are 16-bit as the pass keeps them.
template <class On>
void ReadOrder(uint16_t c, On& on) {
  const uint16_t q = static_cast<uint16_t>((3u * c) >> 2);
  const uint16_t r = static_cast<uint16_t>(c >> 2);
  uint16_t counter = 0;
  // [RND]: pairs from both ends of the numbering, working inwards.
  const uint16_t low = static_cast<uint16_t>(q - 1);
  if (low <= c) {
    for (int g = c; g >= low; --g) {
      counter = static_cast<uint16_t>(counter + 2);
      if (counter % 100 == 0) on.Caption(ReadPhase::RND, counter);
      on.Read(static_cast<uint16_t>(g));
      on.Read(static_cast<uint16_t>(c - g + 1));
    }
  }
  // [SEQ]: the middle of the numbering, downwards.
  if (r <= q) {
    for (int o = q; o >= r; --o) {
      counter = static_cast<uint16_t>(counter + 1);
      if (counter % 100 == 0) on.Caption(ReadPhase::SEQ, counter);
      on.Read(static_cast<uint16_t>(o));
    }
  }
}

// [FPS] for c images: every image from the newest to the first.
template <class On>
void FpsOrder(uint16_t c, On& on) {
  uint16_t counter = 0;
  for (int v = c; v >= 1; --v) {
    counter = static_cast<uint16_t>(counter + 1);
    if (counter % 100 == 0) on.Caption(ReadPhase::FPS, counter);
    on.Read(static_cast<uint16_t>(v));
  }
}

// "KAVRO5 - Pass Ⅴ : 図形読み込み[RND] (counter/c)" and its [SEQ] and [FPS] forms (CP932).
std::string ReadCaption(ReadPhase phase, uint16_t counter, uint16_t c);

// The images-per-second step after [FPS]: PASS_END, the phase's seconds as shown,
// FPS := shown / those seconds (cut to 2 decimals; "0.00" when they show 0), the
// total, and PASS_START restarted.
void ImagesPerSecondStep(Program& program, uint16_t shown);

}  // namespace k5
