// The one BMP form of the work images: 24 bits per pixel, 540 x 540, rows
// bottom-up, the 54-byte file and information headers, 874,854 bytes in all.
// Rows go straight between the file and the bitmap, so reading a work image
// costs little more than reading its bytes.
#pragma once

#include <cstddef>
#include <string>

#include "core/canvas.h"

namespace k5 {

constexpr size_t kBmpHeaderBytes = 54;
constexpr size_t kBmpFileBytes = kBmpHeaderBytes + Bitmap::kBytes;  // 874,854

// Writes the bitmap as a new file `name`. Whatever stood under that name (an
// older image, a link) is removed first, never written through. `uncached`:
// the file is written through to the disk and dropped from the page cache.
void SaveBitmap(const std::string& name, const Bitmap& bitmap, bool uncached = false);

// Reads the whole file `name` into `bitmap` (resized to Bitmap::kBytes). A file
// that is missing, not a regular file, of another size, or not this BMP form
// raises an error naming it; `bitmap` then holds unspecified bytes.
void LoadBitmap(const std::string& name, Bitmap& bitmap);

}  // namespace k5
