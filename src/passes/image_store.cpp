#include "passes/image_store.h"

#include <exception>

#include "passes/bmp_file.h"
#include "platform/text_file.h"
#include "shell/program.h"

namespace k5 {

std::string IMAGE_NAME(uint16_t n) { return "K5I" + std::to_string(n) + ".BMP"; }

void ERASE_LEFTOVER_IMAGES() { EraseExistingImages(2000); }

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

void CAPTURE_IMAGE(Program& program) {
  // The picture is the whole 540 x 540 outer size; created on the first capture.
  program.test->canvas().CopyRectTo(program.picture);
  ++program.state.IMAGE_COUNT;
  SaveBitmap(IMAGE_NAME(program.state.IMAGE_COUNT), program.picture, program.uncached);
  program.stats.bytes_written += kBmpFileBytes;
}

void LOAD_IMAGE(Program& program, uint16_t n) {
  // Each load reads the whole file into storage that is not the picture's, so
  // that a failed read leaves the picture as it was; the two then change
  // places. Every byte of the new picture comes from the file.
  thread_local Bitmap incoming;
  LoadBitmap(IMAGE_NAME(n), incoming);
  program.picture.bits.swap(incoming.bits);
  program.stats.bytes_read += kBmpFileBytes;
}

void SHOW_IMAGE(Program& program, uint16_t n) {
  LOAD_IMAGE(program, n);
  program.test->canvas().CopyRectFrom(program.picture);
  program.test->RepaintNow();
}

}  // namespace k5
