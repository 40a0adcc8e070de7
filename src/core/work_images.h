// The run's work images as files: their names and their erasing. Writing and
// reading them is the image store's (passes/image_store.h).
#pragma once

#include <cstdint>
#include <string>

namespace k5 {

struct Program;

// "K5I" + n in decimal + ".BMP".
std::string IMAGE_NAME(uint16_t n);

// Erases every existing IMAGE_NAME(1..2000). A failed erase is raised after the
// rest have been tried (the first failure is reported).
void ERASE_LEFTOVER_IMAGES();
// The same over IMAGE_NAME(1..last).
void EraseExistingImages(int last);
// From now on SIGINT, SIGTERM and SIGHUP erase IMAGE_NAME(1..2000) wherever
// the program is, print `line` on standard error and end it (status 128 + the
// signal). Only for a program that owns its folder.
void EraseImagesOnInterrupt(const std::string& line);
// Erases IMAGE_NAME(1..IMAGE_COUNT) without testing that they exist.
void ERASE_RUN_IMAGES(Program& program);

}  // namespace k5
