// The main window's creation handler.
#pragma once

namespace k5 {

struct Program;

// Erases leftover work images, sets BLINK_STATE and REPORT_MODE and takes the
// clock meter's first baseline. A failed erase is raised only after the rest
// of INIT has run, so the meter and the blink work all the same.
void INIT(Program& program);

}  // namespace k5
