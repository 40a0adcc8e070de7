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
  std::memset(bits, 0, static_cast<size_t>(kClientWidth) * kClientHeight * 4);
  AttachSurface(static_cast<uint32_t*>(bits), 0);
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
  // wchar_t is a UTF-16 unit here: convert straight into the reused buffer.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  text_.resize(text.size());
  text_.resize(Cp932ToUtf16(text, reinterpret_cast<char16_t*>(text_.data())));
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
// GDI's extent of the text, laid out in full on every call as for the width:
// its cy is the font's cell height (Wine gives 0 for an empty text).
int DibCanvas::TextHeight(const std::string& text) { return Extent(text).cy; }

void DibCanvas::TextOut(int x, int y, const std::string& text) {
  UseFont();
  const std::wstring& wide = Convert(text);
  SetTextColor(dc_, font_color_);  // COLORREF is 0x00BBGGRR, as the passes give it
  SetBkColor(dc_, brush_color_);
  ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
  MarkPending();
}

}  // namespace k5
