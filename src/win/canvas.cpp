#include "win/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/cp932_wide.h"
#include "platform/errors.h"

namespace k5 {

DibCanvas::DibCanvas() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kClientWidth;
  info.bmiHeader.biHeight = -kClientHeight;  // top-down: row y at bits_ + y * width
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc_ || !dib_) throw Error("描画用のビットマップを作れません");
  bits_ = static_cast<uint32_t*>(bits);
  std::memset(bits_, 0, static_cast<size_t>(kClientWidth) * kClientHeight * 4);
  old_bitmap_ = static_cast<HBITMAP>(SelectObject(dc_, dib_));
  SetBkMode(dc_, OPAQUE);
  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // The test window's own font until a pass sets one.
  font_name_ = ToCp932("ＭＳ Ｐゴシック");
}

DibCanvas::~DibCanvas() {
  if (old_font_) SelectObject(dc_, old_font_);
  if (font_) DeleteObject(font_);
  if (old_bitmap_) SelectObject(dc_, old_bitmap_);
  if (dib_) DeleteObject(dib_);
  if (dc_) DeleteDC(dc_);
}

const std::wstring& DibCanvas::Convert(const std::string& text) {
  units_.resize(text.size());
  units_.resize(Cp932ToUtf16(text, units_.data()));
  text_.assign(units_.begin(), units_.end());
  return text_;
}

void DibCanvas::UseFont() {
  // The same name and size again keep the font: building fonts is the
  // system's business, not the measured drawing.
  if (built_points_ == font_points_ && built_name_ == font_name_) return;
  std::wstring family = Convert(font_name_);
  if (family.size() >= LF_FACESIZE) family.resize(LF_FACESIZE - 1);
  HFONT font = CreateFontW(-std::max(1, PixelSize(font_points_)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, family.c_str());
  if (!font) throw Error("フォントを作れません");
  HGDIOBJ old = SelectObject(dc_, font);
  if (!old_font_) old_font_ = static_cast<HFONT>(old);
  if (font_) DeleteObject(font_);
  font_ = font;
  built_name_ = font_name_;
  built_points_ = font_points_;
}

SIZE DibCanvas::Extent(const std::string& text) {
  UseFont();
  const std::wstring& wide = Convert(text);
  SIZE size{};
  GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
  return size;
}

int DibCanvas::TextWidth(const std::string& text) { return Extent(text).cx; }
// As the old platform did, the height comes from measuring the whole text.
int DibCanvas::TextHeight(const std::string& text) { return Extent(text).cy; }

void DibCanvas::TextOut(int x, int y, const std::string& text) {
  UseFont();
  const std::wstring& wide = Convert(text);
  SetTextColor(dc_, font_color_);  // COLORREF is 0x00BBGGRR, as the passes give it
  SetBkColor(dc_, brush_color_);
  ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
  gdi_pending_ = true;
}

void DibCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  Settle();
  auto fill = [this](int a1, int b1, int a2, int b2, uint32_t v) {
    a1 = std::max(a1, 0);
    b1 = std::max(b1, 0);
    a2 = std::min(a2, kClientWidth);
    b2 = std::min(b2, kClientHeight);
    for (int y = b1; y < b2; ++y) std::fill(Row(y) + a1, Row(y) + std::max(a1, a2), v);
  };
  const uint32_t pen = ToDib(pen_color_);
  if (x2 - x1 <= 2 || y2 - y1 <= 2) {
    fill(x1, y1, x2, y2, pen);  // all border, no inside
    return;
  }
  fill(x1, y1, x2, y1 + 1, pen);
  fill(x1, y2 - 1, x2, y2, pen);
  fill(x1, y1 + 1, x1 + 1, y2 - 1, pen);
  fill(x2 - 1, y1 + 1, x2, y2 - 1, pen);
  fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ToDib(brush_color_));
}

void DibCanvas::CopyRectTo(Bitmap& bitmap) {
  Settle();
  bitmap.bits.resize(Bitmap::kBytes);
  for (int y = 0; y < Bitmap::kSide; ++y) {
    uint8_t* out = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    int x = 0;
    if (y < kClientHeight) {
      const uint32_t* in = Row(y);
      for (; x < kClientWidth; ++x) {
        uint32_t v = in[x];
        out[0] = static_cast<uint8_t>(v);        // blue
        out[1] = static_cast<uint8_t>(v >> 8);   // green
        out[2] = static_cast<uint8_t>(v >> 16);  // red
        out += 3;
      }
    }
    std::memset(out, 0, static_cast<size_t>(Bitmap::kSide - x) * 3);  // beyond the client area: black
  }
}

void DibCanvas::CopyRectFrom(const Bitmap& bitmap) {
  if (bitmap.bits.size() != Bitmap::kBytes) throw Error("画像がありません");
  Settle();
  for (int y = 0; y < kClientHeight; ++y) {
    const uint8_t* in = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    uint32_t* out = Row(y);
    for (int x = 0; x < kClientWidth; ++x, in += 3)
      out[x] = static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
  }
}

}  // namespace k5
