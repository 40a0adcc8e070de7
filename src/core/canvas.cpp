#include "core/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace k5 {

namespace {

// A row of one colour in blocks of `Lanes` words, the last block overlapping
// the one before it rather than finishing word by word. The compiler does not
// vectorise a fill loop of unknown length at -O2, so the blocks are spelt out.
typedef uint32_t Words4 __attribute__((vector_size(16)));
typedef uint32_t Words8 __attribute__((vector_size(32)));

template <typename Block>
[[gnu::always_inline]] inline void FillBlocks(uint32_t* out, int count, uint32_t value) {
  constexpr int Lanes = sizeof(Block) / 4;
  if (count < Lanes) {
    for (int i = 0; i < count; ++i) out[i] = value;
    return;
  }
  const Block block = Block{} + value;
  const int last = count - Lanes;
  for (int i = 0; i < last; i += Lanes) std::memcpy(out + i, &block, sizeof block);
  std::memcpy(out + last, &block, sizeof block);
}

void FillNarrow(uint32_t* out, int count, uint32_t value) { FillBlocks<Words4>(out, count, value); }

#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
// 32-byte stores where the processor has them. (Not on Windows: its compiler
// does not keep the stack aligned for them.)
[[gnu::target("avx2")]] void FillWide(uint32_t* out, int count, uint32_t value) {
  FillBlocks<Words8>(out, count, value);
}
using FillFunction = void (*)(uint32_t*, int, uint32_t);
const FillFunction kFill = [] {
  __builtin_cpu_init();  // this may run before the library's own constructors
  return __builtin_cpu_supports("avx2") ? FillWide : FillNarrow;
}();
#else
constexpr auto kFill = FillNarrow;
#endif

}  // namespace

void FillWords(uint32_t* out, int count, uint32_t value) { kFill(out, count, value); }

void Canvas::Fill(int x1, int y1, int x2, int y2, uint32_t word) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kClientWidth);
  y2 = std::min(y2, kClientHeight);
  if (x2 <= x1 || y2 <= y1 || surface_ == nullptr) return;
  uint32_t* row = surface_ + Index(x1, y1);
  const int width = x2 - x1;
  if (width == 1) {
    for (int y = y1; y < y2; ++y, row += kClientWidth) *row = word;
    return;
  }
  for (int y = y1; y < y2; ++y, row += kClientWidth) kFill(row, width, word);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  Settle();
  const uint32_t pen = ToNative(pen_color_);
  if (x2 - x1 <= 2 || y2 - y1 <= 2) {
    Fill(x1, y1, x2, y2, pen);  // all border, no inside
    return;
  }
  Fill(x1, y1, x2, y1 + 1, pen);
  Fill(x1, y2 - 1, x2, y2, pen);
  Fill(x1, y1 + 1, x1 + 1, y2 - 1, pen);
  Fill(x2 - 1, y1 + 1, x2, y2 - 1, pen);
  Fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ToNative(brush_color_));
}

void Canvas::CopyRectTo(Bitmap& bitmap) {
  Settle();
  bitmap.bits.resize(Bitmap::kBytes);
  for (int y = 0; y < Bitmap::kSide; ++y) {
    uint8_t* out = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    int x = 0;
    if (y < kClientHeight && surface_ != nullptr) {
      const uint32_t* in = surface_ + Index(0, y);
      for (; x < kClientWidth; ++x) {
        const uint32_t v = in[x];
        out[0] = static_cast<uint8_t>(v);        // blue
        out[1] = static_cast<uint8_t>(v >> 8);   // green
        out[2] = static_cast<uint8_t>(v >> 16);  // red
        out += 3;
      }
    }
    // Beyond the client area the bitmap is black.
    std::memset(out, 0, static_cast<size_t>(Bitmap::kSide - x) * 3);
  }
}

void Canvas::CopyRectFrom(const Bitmap& bitmap) {
  if (bitmap.bits.size() != Bitmap::kBytes) throw Error("画像がありません");
  Settle();
  if (surface_ == nullptr) return;
  for (int y = 0; y < kClientHeight; ++y) {
    const uint8_t* in = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    uint32_t* out = surface_ + Index(0, y);
    for (int x = 0; x < kClientWidth; ++x, in += 3)
      out[x] = alpha_ | static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
  }
}

}  // namespace k5
