// The canvas of the test window: an off-screen QImage of the client area.
#pragma once

#include <QImage>

#include "platform/canvas.h"

namespace k5 {

// Satisfies the Canvas interface without drawing: the setters and drawing calls ignore their
// arguments, the queries return 0, and the image stays untouched.
class ImageCanvas : public Canvas {
 public:
  // Keeps a reference, not a copy, so the image must outlive the canvas.
  explicit ImageCanvas(QImage& image) : image_(image) {}

  void SetFontName(const std::string&) override {}
  void SetFontSize(int) override {}
  void SetFontColor(uint32_t) override {}
  void SetPenColor(uint32_t) override {}
  void SetBrushColor(uint32_t) override {}
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string&) override { return 0; }
  int TextHeight(const std::string&) override { return 0; }
  uint32_t Pixels(int, int) override { return 0; }
  void SetPixels(int, int, uint32_t) override {}
  void Rectangle(int, int, int, int) override {}
  // The bitmap passed in keeps its old contents.
  void CopyRectTo(Bitmap&) override {}
  void CopyRectFrom(const Bitmap&) override {}

 private:
  QImage& image_;
};

}  // namespace k5
