// The work-image reader on arbitrary files. The first byte chooses the form:
// even, the rest is the file as it is (sizes, empty files); odd, the rest is
// cut or padded with its own bytes to a work image's size, so that the header
// checks and the row reading are reached. An image that loads must save and
// load back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_folder.h"
#include "passes/bmp_file.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) != 0) {
    std::string padded;
    padded.reserve(k5::kBmpFileBytes);
    while (!bytes.empty() && padded.size() < k5::kBmpFileBytes)
      padded.append(bytes, 0, k5::kBmpFileBytes - padded.size());
    padded.resize(k5::kBmpFileBytes, '\0');
    bytes.swap(padded);
  }
  const std::string name = (k5::fuzz::ScratchFolder() / "K5I1.BMP").string();
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  static k5::Bitmap bitmap, again;  // kept, as the program keeps its one picture
  try {
    k5::LoadBitmap(name, bitmap);
  } catch (const k5::Error&) {
    return 0;
  }
  if (bitmap.bits.size() != k5::Bitmap::kBytes) std::abort();
  if (bytes.compare(k5::kBmpHeaderBytes, std::string::npos,
                    reinterpret_cast<const char*>(bitmap.bits.data()), bitmap.bits.size()) != 0)
    std::abort();
  const std::string copy = (k5::fuzz::ScratchFolder() / "K5I2.BMP").string();
  k5::SaveBitmap(copy, bitmap);
  k5::LoadBitmap(copy, again);
  if (again.bits != bitmap.bits) std::abort();
  return 0;
}
