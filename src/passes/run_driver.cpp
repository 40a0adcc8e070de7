/*
 * Drives one whole measurement: resets the read-outs and run state, calls the passes in order
 * through a table of function pointers, then writes the reports and erases the work images.
 * Between passes a timing step closes one interval and opens the next, with PASS_START and
 * stats.mark as the shared starting points of two clocks. A failure anywhere in the sequence goes
 * through one cleanup path and is then rethrown.
 */
#include "passes/run_driver.h"

#include <chrono>

#include "core/clock_meter.h"
#include "core/formatting.h"
#include "core/program.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "platform/cp932.h"
#include "report/reports.h"

namespace k5 {

const std::string& BannerText() {
  static const std::string text = ToCp932("KAVRO5 Working...   ＫＡＶＲＯ５計測中。。。        ");
  return text;
}

void TimingStep(Program& p, Control readout) {
  p.state.PASS_END = p.time->TimeOfDay();
  const auto end = std::chrono::steady_clock::now();
  // Relies on TIME1 to TIME5 being consecutive in Control: TIME3 gives index 2. Slot 5 is filled
  // by ImagesPerSecondStep instead.
  const int pass = static_cast<int>(readout) - static_cast<int>(Control::TIME1);
  if (pass >= 0 && pass < 5)
    p.stats.seconds[pass] = std::chrono::duration<double>(end - p.stats.mark).count();
  // The pass's last picture, if the frame pacing held it back, is shown outside the pass's time.
  p.test->FinishFrame();
  p.main->SetText(readout, SECONDS_TEXT(static_cast<double>(p.state.PASS_END - p.state.PASS_START)));
  SHOW_TOTAL(*p.main);
  // Both starting points are taken last, so the drawing and text updates above count towards
  // neither pass.
  p.state.PASS_START = p.time->TimeOfDay();
  p.stats.mark = std::chrono::steady_clock::now();
}

const PassTable& RealPasses() {
  // Filled by position, so the order must follow PassTable; several slots share a signature, and
  // swapping those would still compile.
  static const PassTable table{PassI, PassII, PassIII, PassIV, PassVRead, PassVFps};
  return table;
}

namespace {

void RunSteps(Program& p, const PassTable& passes) {
  MainView& main = *p.main;
  RunState& s = p.state;

  CheckNoLeftoverBackup();  // the report stage would stop at it after the whole run
  main.SetText(Control::STAT, p.time->LongTimeText());                          // 1
  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5})
    main.SetText(c, FMT2(0));                                                // 2
  p.test->Show();                                                               // 3
  main.SetTimerEnabled(false);                                                  // 4
  main.SetText(Control::MHZ, "- BUSY -");                                       // 5
  main.SetText(Control::AT, "!");
  main.RepaintNow();                                                            // 6
  ClockBaselineAtRun(p);                                                        // 7
  const auto clock_base = std::chrono::steady_clock::now();
  s.BANNER_POS = 1;                                                             // 8
  s.BANNER_TEXT = BannerText();
  s.IMAGE_COUNT = 0;                                                            // 9
  // Replaces the mark as well, so this must come before the mark is set below.
  p.stats = RunStats{};
  s.PASS_START = p.time->TimeOfDay();                                           // 10
  p.stats.mark = std::chrono::steady_clock::now();

  passes.pass1(p);                                                              // 11
  TimingStep(p, Control::TIME1);                                                // 12
  passes.pass2(p);                                                              // 13
  TimingStep(p, Control::TIME2);                                                // 14
  uint16_t squares = passes.pass3(p);                                           // 15
  TimingStep(p, Control::TIME3);                                                // 16
  passes.pass4(p, squares);                                                     // 17
  TimingStep(p, Control::TIME4);                                                // 18
  passes.pass5_read(p);                                                         // 19
  TimingStep(p, Control::TIME5);                                                // 20
  // Closes its own interval through ImagesPerSecondStep, so no TimingStep follows; it counts from
  // the mark that the TIME5 step left.
  passes.pass5_fps(p);                                                          // 21

  // Unlike the per-pass seconds, this span also covers the display work between passes, but not
  // the reports.
  ClockEndOfRun(p, std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_base).count());  // 22
  p.test->Hide();                                                               // 23
  WRITE_REPORTS(p);                                                             // 24
  ERASE_RUN_IMAGES(p);                                                          // 25
  // Appends the finishing time to the starting time put there at step 1, so that text must survive
  // the passes.
  main.SetText(Control::STAT, main.Text(Control::STAT) + ToCp932(" → ") + p.time->LongTimeText());
  main.SetTimerEnabled(true);                                                   // 26
  main.SetText(Control::Button2, ToCp932("計測結果をインターネット上に発表する"));                // 27
  p.run_completed = true;
}

// After a failed run: the test window hidden, the timer on (the next tick
// restores the clock read-outs), and the run's work images gone as far as they
// can be. Nothing here may raise a second error.
void ReturnToIdle(Program& p) noexcept {
  // Each step has its own try block, so a failed Hide still lets the images be erased and the
  // timer restart. An escaping exception would end the program, as the function is noexcept.
  try {
    p.test->Hide();
  } catch (...) {
  }
  try {
    EraseExistingImages(p.state.IMAGE_COUNT);
  } catch (...) {
  }
  try {
    p.main->SetTimerEnabled(true);
    p.main->RepaintNow();
  } catch (...) {
  }
}

}  // namespace

void Button1Click(Program& p, const PassTable& passes) {
  try {
    RunSteps(p, passes);
  } catch (...) {
    ReturnToIdle(p);
    throw;
  }
}

}  // namespace k5
