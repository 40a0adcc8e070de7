// The image store: numbered 540 x 540 BMP work files in the current folder,
// written by captures during Passes I to IV and read back by Pass V.
#pragma once

#include <cstdint>
#include <string>

#include "core/work_images.h"

namespace k5 {

struct Program;

// Copies the test window into the picture, raises IMAGE_COUNT and saves the
// picture as IMAGE_NAME(IMAGE_COUNT), replacing a file of that name.
void CAPTURE_IMAGE(Program& program);
// Reads the whole file IMAGE_NAME(n) into a fresh picture.
void LOAD_IMAGE(Program& program, uint16_t n);
// LOAD_IMAGE, then the picture onto the test window.
void SHOW_IMAGE(Program& program, uint16_t n);

}  // namespace k5
