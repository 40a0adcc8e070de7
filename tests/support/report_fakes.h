// Fakes and a scratch folder for tests of the report stage: a clipboard that
// records (or refuses) what it is given, and a program wired to it, to the main
// window's read-outs and to a clock with fixed date and time texts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/views.h"
#include "platform/clipboard.h"
#include "platform/time_source.h"
#include "support/fake_system.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace k5::test {

class RecordingClipboard : public Clipboard {
 public:
  void SetText(const std::string& cp932) override {
    if (refuse) throw ClipboardError("クリップボードを開けません");
    texts.push_back(cp932);
  }
  bool refuse = false;
  std::vector<std::string> texts;
};

// A Program wired to the fakes above, with the memos of a typical run.
struct ReportRig {
  Program program;
  FakeMainView main;
  FakeClock time{0.5L, 0};
  RecordingClipboard clipboard;
  testing::FakeSystem system;  // the same small machine everywhere

  ReportRig() {
    system.build = testing::SmallMachine;
    program.system = &system;
    program.main = &main;
    program.time = &time;
    program.clipboard = &clipboard;
    time.time = "4:31:48";
    program.state.CLOCK_TEXT = "448.27M";
    SetFigures({"12.34", "5.67", "0.89", "101.25", "33.00", "153.15", "39.65"});
  }
  // TIME1..TIME5, TIMEALL, FPS.
  void SetFigures(const std::vector<std::string>& f) {
    const Control order[] = {Control::TIME1, Control::TIME2,   Control::TIME3, Control::TIME4,
                             Control::TIME5, Control::TIMEALL, Control::FPS};
    for (size_t i = 0; i < f.size() && i < 7; ++i) main.texts[order[i]] = f[i];
  }
};

// Lines of a CR LF text, without their line ends (a final CR LF ends the last line).
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace k5::test
