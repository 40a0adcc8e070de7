#include "passes/image_store.h"

#include "core/program.h"
#include "passes/bmp_file.h"
#include "platform/text_file.h"

namespace k5 {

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
