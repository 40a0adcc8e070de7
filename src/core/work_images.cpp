#include "core/work_images.h"

#include <exception>

#include "core/program.h"
#include "platform/interrupts.h"
#include "platform/text_file.h"

namespace k5 {

std::string IMAGE_NAME(uint16_t n) { return "K5I" + std::to_string(n) + ".BMP"; }

namespace {
constexpr int kLastImageNumber = 2000;  // the numbers start-up erases
}

void ERASE_LEFTOVER_IMAGES() { EraseExistingImages(kLastImageNumber); }

void EraseImagesOnInterrupt(const std::string& line) {
  EraseFilesOnInterrupt("K5I", ".BMP", kLastImageNumber, line);
}

void EraseExistingImages(int last) {
  // Every number is tried even after a failure, so one locked file does not
  // keep the others on the disk; the first failure is then reported.
  std::exception_ptr first;
  for (int n = 1; n <= last; ++n) {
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

}  // namespace k5
