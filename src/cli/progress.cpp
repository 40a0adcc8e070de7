/*
 * Wraps a TestView and draws its captions as one terminal line that is rewritten in place. Each
 * caption goes to the inner view first, then SetCaption decides whether to redraw and Format
 * builds the line. Show must come first, as it sets the start time that elapsed seconds count
 * from.
 */
#include "cli/progress.h"

#include <cstdlib>

#include "platform/cp932.h"

namespace k5 {

namespace {
// At most ten updates a second keep the line's cost far below 1 % of a pass.
constexpr double kMinInterval = 0.1;
constexpr int kBarWidth = 20;

// The pass part of a caption ("KAVRO5 - Pass Ⅳ : ..."), up to its counter.
std::string PassOf(const std::string& caption) {
  size_t open = caption.rfind(" (");
  return open == std::string::npos ? caption : caption.substr(0, open);
}
}  // namespace

ProgressLine::ProgressLine(TestView& inner, std::FILE* out, Clock clock)
    : inner_(inner), out_(out), clock_(std::move(clock)) {}

void ProgressLine::Show() {
  inner_.Show();
  run_start_ = clock_();
  // Negative means nothing drawn yet, so the first caption is not held back.
  last_draw_ = -1;
  last_pass_.clear();
}

std::string ProgressLine::Format(const std::string& caption_cp932, double elapsed) {
  std::string caption = caption_cp932;
  const std::string prefix = "KAVRO5 - ";
  if (caption.compare(0, prefix.size(), prefix) == 0) caption.erase(0, prefix.size());
  std::string counter, bar;
  size_t open = caption.rfind(" (");
  if (open != std::string::npos && !caption.empty() && caption.back() == ')') {
    // Drops the " (" before the counter and the ")" after it.
    counter = caption.substr(open + 2, caption.size() - open - 3);
    caption.erase(open);
    size_t slash = counter.find('/');
    if (slash != std::string::npos) {
      long n = std::strtol(counter.c_str(), nullptr, 10);
      long total = std::strtol(counter.c_str() + slash + 1, nullptr, 10);
      if (total > 0) {
        // "30/120" gives 30 * 20 / 120 = 5 marks and 15 dashes; a count past the total fills the
        // bar.
        long filled = n >= total ? kBarWidth : n * kBarWidth / total;
        if (filled < 0) filled = 0;
        bar = " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
      }
    }
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%7.1f s", elapsed);
  std::string line = ToUtf8(caption);
  if (!counter.empty()) line += "  " + counter;
  return line + bar + "  " + seconds;
}

void ProgressLine::SetCaption(const std::string& text) {
  inner_.SetCaption(text);
  const double now = clock_();
  std::string pass = PassOf(text);
  // A new pass is drawn at once; only counter changes within a pass wait for the interval.
  if (pass == last_pass_ && last_draw_ >= 0 && now - last_draw_ < kMinInterval) return;
  last_pass_ = pass;
  last_draw_ = now;
  // The return goes back to column one, and the escape clears what a longer line left behind.
  std::string line = "\r" + Format(text, now - run_start_) + "\033[K";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  showing_ = true;
  ++drawn_;
}

void ProgressLine::Finish() {
  // Nothing is written if no line is showing, so a second call does no harm.
  if (!showing_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  showing_ = false;
}

}  // namespace k5
