#include "qt/canvas.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/cp932_wide.h"

namespace k5 {

namespace {
// 96 pixels per inch in dots per metre, as QImage keeps it.
constexpr int kDotsPerMeter = 3780;
}  // namespace

int ImageCanvas::PixelSize(int points) {
  // MulDiv(points, 96, 72): rounded half away from zero.
  long long n = static_cast<long long>(points) * 96;
  long long px = n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72);
  return static_cast<int>(px);
}

ImageCanvas::ImageCanvas() : image_(kClientWidth, kClientHeight, QImage::Format_RGB32) {
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  image_.fill(Qt::black);
  Q_ASSERT(image_.bytesPerLine() == kClientWidth * 4);
  AttachSurface(reinterpret_cast<uint32_t*>(image_.bits()), 0xFF000000u);
  // The test window's own font until a pass sets one.
  font_name_ = ToCp932("ＭＳ Ｐゴシック");
}

ImageCanvas::~ImageCanvas() { Suspend(); }

const QString& ImageCanvas::Convert(const std::string& text) {
  text_.resize(static_cast<qsizetype>(text.size()));
  auto* out = reinterpret_cast<char16_t*>(text_.data());
  text_.resize(static_cast<qsizetype>(Cp932ToUtf16(text, out)));
  return text_;
}

void ImageCanvas::UseFont() {
  // Setting the same name and size again keeps the font: building a font and
  // its metrics is the platform's business, not the measured drawing.
  if (built_points_ == font_points_ && built_name_ == font_name_) return;
  QFont font(Convert(font_name_));
  font.setPixelSize(std::max(1, PixelSize(font_points_)));
  // Solid pixels of the font colour and whole-pixel advances, as screen text
  // was drawn on the original platform.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  font_ = font;
  metrics_.emplace(font_, &image_);
  ascent_ = metrics_->ascent();
  height_ = metrics_->height();
  built_name_ = font_name_;
  built_points_ = font_points_;
  painter_font_ok_ = false;
}

QFont ImageCanvas::CurrentFont() {
  UseFont();
  return font_;
}

QPainter& ImageCanvas::Painter() {
  if (!painter_.isActive()) {
    painter_.begin(&image_);
    painter_.setBackgroundMode(Qt::OpaqueMode);
    // Beginning may have given the image fresh storage.
    AttachSurface(reinterpret_cast<uint32_t*>(image_.bits()), 0xFF000000u);
    painter_font_ok_ = false;
    painter_colors_ok_ = false;
  }
  if (!painter_font_ok_) {
    painter_.setFont(font_);
    painter_font_ok_ = true;
  }
  if (!painter_colors_ok_ || painter_text_color_ != font_color_) {
    painter_.setPen(QColor::fromRgb(ToRgb(font_color_)));
    painter_text_color_ = font_color_;
  }
  if (!painter_colors_ok_ || painter_back_color_ != brush_color_) {
    painter_.setBackground(QBrush(QColor::fromRgb(ToRgb(brush_color_))));
    painter_back_color_ = brush_color_;
  }
  painter_colors_ok_ = true;
  return painter_;
}

void ImageCanvas::Suspend() {
  if (painter_.isActive()) painter_.end();
}

int ImageCanvas::TextWidth(const std::string& text) {
  UseFont();
  return metrics_->horizontalAdvance(Convert(text));
}
// The height of the cell TextOut fills is the font's line height, but it is
// measured as the width is: the text is laid out in full on every call.
int ImageCanvas::TextHeight(const std::string& text) {
  UseFont();
  static_cast<void>(metrics_->horizontalAdvance(Convert(text)));
  return height_;
}

void ImageCanvas::TextOut(int x, int y, const std::string& text) {
  UseFont();
  QPainter& painter = Painter();
  // Opaque mode fills the text cell (advance x ascent + descent) with the
  // background first; (x, y) is the cell's top-left corner, Qt wants the baseline.
  painter.drawText(QPoint(x, y + ascent_), Convert(text));
}

}  // namespace k5
