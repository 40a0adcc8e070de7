// The test window (TForm2): black, 540 x 540, stay on top, centred on the
// screen at its first showing; its caption is the run's progress line and its
// client area shows the canvas the passes draw on.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/frame_pacer.h"
#include "core/views.h"
#include "qt/canvas.h"
#include "qt/liveness.h"

namespace k5 {

class TForm2 : public QWidget, public TestView {
  Q_OBJECT

 public:
  // Owned by the main window, as its transient: the window system keeps it
  // over that window and places it there where a program cannot (Wayland).
  explicit TForm2(QWidget* owner = nullptr);
  ~TForm2() override;

  // TestView
  void Show() override;
  void Hide() override;
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return caption_; }
  int Width() const override { return 540; }
  int Height() const override { return 540; }
  Canvas& canvas() override { return *canvas_; }
  void RepaintNow() override;
  // Paced: the caption and the canvas reach the screen at most once per
  // display frame; on the offscreen platform only the caption is kept up.
  void UpdateScreen() override;
  void FinishFrame() override;

  // Whether paced frames are copied to the window (not where nobody sees it),
  // and the monotonic clock in seconds that paces them: for tests.
  void SetShowsFrames(bool on) { shows_frames_ = on; }
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

  // What the client area shows.
  const QImage& image() const;
  // The client area's logical size that holds the canvas's pixels at this
  // device pixel ratio.
  static QSize ClientSize(double ratio);
  ImageCanvas& image_canvas() { return *canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void WaitUntilExposed();
  void ShowFrame();
  void ShowCaption();

  std::unique_ptr<ImageCanvas> canvas_;
  std::string caption_;
  bool caption_shown_ = true;
  bool placed_ = false;
  bool shows_frames_;
  FramePacer pacer_;
  std::function<double()> clock_;
  // The window system's pings answered at the progress points of a run.
  LivenessAnswer liveness_;
};

}  // namespace k5
