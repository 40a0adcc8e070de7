#include "passes/image_store.h"

#include <exception>

#include "platform/text_file.h"
#include "shell/program.h"

namespace k5 {

std::string IMAGE_NAME(uint16_t n) { return "K5I" + std::to_string(n) + ".BMP"; }

void ERASE_LEFTOVER_IMAGES() {
  // Every number is tried even after a failure, so one locked file does not
  // keep the others on the disk; the first failure is then reported.
  std::exception_ptr first;
  for (int n = 1; n <= 2000; ++n) {
    std::string name = IMAGE_NAME(static_cast<uint16_t>(n));
    if (!FileExists(name)) continue;
    try {
      EraseFile(name);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void ERASE_RUN_IMAGES(Program& program) {
  for (int n = 1; n <= program.state.IMAGE_COUNT; ++n) {
    EraseFile(IMAGE_NAME(static_cast<uint16_t>(n)));
  }
}

// Placeholders until the image store's reader and writer land.
void CAPTURE_IMAGE(Program& program) { ++program.state.IMAGE_COUNT; }
void LOAD_IMAGE(Program&, uint16_t) {}
void SHOW_IMAGE(Program&, uint16_t) {}

}  // namespace k5
