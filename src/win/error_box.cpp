/*
 * Shows a UTF-8 error in a task-modal box; the caller waits until it closes.
 */
#include "win/error_box.h"

#include <cstdio>

#include "win/app_setup.h"

namespace k5 {

void MessageBoxErrorSink::ShowError(const std::string& message_utf8) {
  MessageBoxW(parent_, W(message_utf8).c_str(), L"KAVRO5", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace k5
