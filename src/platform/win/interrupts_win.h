// The console's events arrive on a thread of their own while the run goes on,
// so the file layer tells the ending when a work file is open: an image being
// written cannot be erased, and one made after the erase would stay.
#pragma once

namespace k5 {

// Before opening a work file. Once the program is ending it never returns.
void EnterWorkFile();
// After closing it (or failing to open it).
void LeaveWorkFile();

}  // namespace k5
