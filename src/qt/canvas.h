// The canvas of the test window: an off-screen QImage of the client area,
// painted at a fixed 96 pixels per inch whatever the screen, so that every
// machine draws and reads back the same pixels. Qt draws only the text; the
// rest is the shared canvas working on the image's pixels.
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

  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  // What the window shows. Call Suspend() before painting it elsewhere; take
  // copy() of it to keep a snapshot, as later drawing lands in shared copies.
  const QImage& image() const { return image_; }
  // Ends the canvas's own painter (it starts again at the next text drawn), so
  // that the image is never painted from while a painter is open on it.
  void Suspend();

  // The font the next text is drawn in (for tests and benchmarks).
  QFont CurrentFont();

  static QRgb ToRgb(uint32_t c) { return 0xFF000000u | SwapRedBlue(c); }
  static uint32_t FromRgb(QRgb v) { return SwapRedBlue(v); }
  // Point size to pixel height at 96 pixels per inch, rounded as MulDiv rounds.
  static int PixelSize(int points);

 private:
  void UseFont();        // rebuilds the font when its name or size changed
  QPainter& Painter();   // the open painter, with the current font and colours
  const QString& Convert(const std::string& text);

  QImage image_;
  QPainter painter_;

  // The font built for the requested settings.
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
