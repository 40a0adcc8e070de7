// The START handler: one whole measurement run, from the read-outs reset to
// the reports and the erased work images.
#pragma once

#include <cstdint>
#include <string>

#include "core/views.h"

namespace k5 {

struct Program;

// The five passes as the driver calls them; tests put instrumented slots here.
struct PassTable {
  void (*pass1)(Program&);
  void (*pass2)(Program&);
  uint16_t (*pass3)(Program&);
  void (*pass4)(Program&, uint16_t);
  void (*pass5_read)(Program&);
  void (*pass5_fps)(Program&);
};
const PassTable& RealPasses();

// The five passes' banner text (52 bytes in CP932).
const std::string& BannerText();

// The timing step after a pass: its seconds into `readout`, the total
// recomputed, and the pass clock restarted after that display work.
void TimingStep(Program& program, Control readout);

// Button1Click. On failure the main window is brought back to idle and the
// run's work images are erased as far as they can be; the error is rethrown
// for the handler's guard to show.
void Button1Click(Program& program, const PassTable& passes = RealPasses());

}  // namespace k5
