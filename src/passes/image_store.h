// The image store: numbered 540 x 540 BMP work files in the current folder,
// written by captures during Passes I to IV and read back by Pass V.
#pragma once

#include <cstdint>
#include <string>

namespace k5 {

struct Program;

// "K5I" + n in decimal + ".BMP".
std::string IMAGE_NAME(uint16_t n);

// Copies the test window into the picture, raises IMAGE_COUNT and saves the
// picture as IMAGE_NAME(IMAGE_COUNT), replacing a file of that name.
void CAPTURE_IMAGE(Program& program);
// Reads the whole file IMAGE_NAME(n) into a fresh picture.
void LOAD_IMAGE(Program& program, uint16_t n);
// LOAD_IMAGE, then the picture onto the test window.
void SHOW_IMAGE(Program& program, uint16_t n);

// Erases every existing IMAGE_NAME(1..2000). A failed erase is raised after the
// rest have been tried (the first failure is reported).
void ERASE_LEFTOVER_IMAGES();
// The same over IMAGE_NAME(1..last).
void EraseExistingImages(int last);
// Erases IMAGE_NAME(1..IMAGE_COUNT) without testing that they exist.
void ERASE_RUN_IMAGES(Program& program);

}  // namespace k5
