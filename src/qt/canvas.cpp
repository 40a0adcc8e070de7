#include "qt/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/cp932_wide.h"
#include "platform/errors.h"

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
  bits_ = image_.bits();
  Q_ASSERT(image_.bytesPerLine() == kStride);
  // The test window's own font until a pass sets one.
  font_name_ = ToCp932("ＭＳ Ｐゴシック");
}

ImageCanvas::~ImageCanvas() { Suspend(); }

void ImageCanvas::SetFontName(const std::string& name) { font_name_ = name; }
void ImageCanvas::SetFontSize(int points) { font_points_ = points; }
void ImageCanvas::SetFontColor(uint32_t color) { font_color_ = color; }
void ImageCanvas::SetPenColor(uint32_t color) { pen_color_ = color; }
void ImageCanvas::SetBrushColor(uint32_t color) { brush_color_ = color; }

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
    bits_ = image_.bits();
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

QSize ImageCanvas::Extent(const std::string& text) {
  UseFont();
  return QSize(metrics_->horizontalAdvance(Convert(text)), height_);
}

int ImageCanvas::TextWidth(const std::string& text) { return Extent(text).width(); }
// As the old platform did, the height comes from measuring the whole text.
int ImageCanvas::TextHeight(const std::string& text) { return Extent(text).height(); }

void ImageCanvas::TextOut(int x, int y, const std::string& text) {
  UseFont();
  QPainter& painter = Painter();
  // Opaque mode fills the text cell (advance x ascent + descent) with the
  // background first; (x, y) is the cell's top-left corner, Qt wants the baseline.
  painter.drawText(QPoint(x, y + ascent_), Convert(text));
}

void ImageCanvas::Fill(int x1, int y1, int x2, int y2, QRgb rgb) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kClientWidth);
  y2 = std::min(y2, kClientHeight);
  if (x2 <= x1 || y2 <= y1) return;
  for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + x2, rgb);
}

void ImageCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  const QRgb pen = ToRgb(pen_color_);
  if (x2 - x1 <= 2 || y2 - y1 <= 2) {
    Fill(x1, y1, x2, y2, pen);  // all border, no inside
    return;
  }
  Fill(x1, y1, x2, y1 + 1, pen);
  Fill(x1, y2 - 1, x2, y2, pen);
  Fill(x1, y1 + 1, x1 + 1, y2 - 1, pen);
  Fill(x2 - 1, y1 + 1, x2, y2 - 1, pen);
  Fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ToRgb(brush_color_));
}

void ImageCanvas::CopyRectTo(Bitmap& bitmap) {
  bitmap.bits.resize(Bitmap::kBytes);
  for (int y = 0; y < Bitmap::kSide; ++y) {
    uint8_t* out = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    int x = 0;
    if (y < kClientHeight) {
      const QRgb* in = Row(y);
      for (; x < kClientWidth; ++x) {
        QRgb v = in[x];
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

void ImageCanvas::CopyRectFrom(const Bitmap& bitmap) {
  if (bitmap.bits.size() != Bitmap::kBytes) throw Error("画像がありません");
  for (int y = 0; y < kClientHeight; ++y) {
    const uint8_t* in = bitmap.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
    QRgb* out = Row(y);
    for (int x = 0; x < kClientWidth; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
  }
}

}  // namespace k5
