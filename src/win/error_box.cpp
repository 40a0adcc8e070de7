#include "win/error_box.h"

#include <cstdio>

#include "win/app_setup.h"

namespace k5 {

void MessageBoxErrorSink::ShowError(const std::string& message_utf8) {
  MessageBoxW(parent_, W(message_utf8).c_str(), L"KAVRO5", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void StderrErrorSink::ShowError(const std::string& message_utf8) {
  failed_ = true;
  if (before_print_) before_print_();
  std::fprintf(stderr, "kavro5: %s\n", message_utf8.c_str());
  std::fflush(stderr);
}

}  // namespace k5
