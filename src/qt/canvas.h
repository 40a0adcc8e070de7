// The canvas of the test window: an off-screen QImage of the client area,
// painted at a fixed 96 pixels per inch whatever the screen, so that every
// machine draws and reads back the same pixels.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <optional>

#include "core/canvas.h"

namespace k5 {

class ImageCanvas final : public Canvas {
 public:
  ImageCanvas();  // a black client area
  ~ImageCanvas() override;
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  void SetFontName(const std::string& name) override;
  void SetFontSize(int points) override;
  void SetFontColor(uint32_t color) override;
  void SetPenColor(uint32_t color) override;
  void SetBrushColor(uint32_t color) override;

  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  uint32_t Pixels(int x, int y) override {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kClientWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kClientHeight))
      return kInvalidColor;
    return FromRgb(Row(y)[x]);
  }
  void SetPixels(int x, int y, uint32_t color) override {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kClientWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kClientHeight))
      return;
    Row(y)[x] = ToRgb(color);
  }

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void CopyRectTo(Bitmap& bitmap) override;
  void CopyRectFrom(const Bitmap& bitmap) override;

  // What the window shows. Call Suspend() before painting it elsewhere; take
  // copy() of it to keep a snapshot, as later drawing lands in shared copies.
  const QImage& image() const { return image_; }
  // Ends the canvas's own painter (it starts again at the next text drawn), so
  // that the image is never painted from while a painter is open on it.
  void Suspend();

  // The font the next text is drawn in (for tests and benchmarks).
  QFont CurrentFont();

  static QRgb ToRgb(uint32_t c) {
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
  }
  static uint32_t FromRgb(QRgb v) { return (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu); }
  // Point size to pixel height at 96 pixels per inch, rounded as MulDiv rounds.
  static int PixelSize(int points);

 private:
  // 32-bit pixels with no padding: a row is exactly the client width.
  static constexpr qsizetype kStride = kClientWidth * 4;
  QRgb* Row(int y) { return reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * kStride); }
  void Fill(int x1, int y1, int x2, int y2, QRgb rgb);  // clipped, right/bottom excluded
  void UseFont();        // rebuilds the font when its name or size changed
  QPainter& Painter();   // the open painter, with the current font and colours
  const QString& Convert(const std::string& text);
  QSize Extent(const std::string& text);

  QImage image_;
  uchar* bits_ = nullptr;
  QPainter painter_;

  // Requested settings, and the font built for them.
  std::string font_name_;
  int font_points_ = 9;
  uint32_t font_color_ = 0, pen_color_ = 0, brush_color_ = 0;
  std::string built_name_;
  int built_points_ = -1;
  QFont font_;
  std::optional<QFontMetrics> metrics_;
  int ascent_ = 0, height_ = 0;

  // What the painter has been given since it was begun.
  bool painter_font_ok_ = false;
  uint32_t painter_text_color_ = 0, painter_back_color_ = 0;
  bool painter_colors_ok_ = false;

  QString text_;  // conversion buffer, reused
};

}  // namespace k5
