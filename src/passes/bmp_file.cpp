/*
 * Converts between a Bitmap in memory and a BMP file of one fixed layout, passing the pixel bytes
 * through unchanged. Saving builds the header in a local buffer and hands it to a single write
 * together with the rows; loading reads both back in a single read and only then checks the header
 * fields. Failures leave as exceptions, and nothing is kept between calls.
 */
#include "passes/bmp_file.h"

#include <cerrno>
#include <cstdint>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/raw_file.h"

namespace k5 {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Lowest byte first whatever the host's byte order, as BMP requires: 540 (0x21C) becomes 1C 02 00
// 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void MakeHeader(uint8_t (&h)[kBmpHeaderBytes]) {
  // The caller's array is uninitialised; this also settles the fields not set below, such as the
  // reserved words, as 0.
  for (uint8_t& b : h) b = 0;
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<uint32_t>(kBmpFileBytes));
  Put32(h + 10, static_cast<uint32_t>(kBmpHeaderBytes));  // where the rows begin
  Put32(h + 14, 40);                                      // information header size
  Put32(h + 18, Bitmap::kSide);                           // width
  Put32(h + 22, Bitmap::kSide);                           // height > 0: bottom-up
  Put16(h + 26, 1);                                       // planes
  Put16(h + 28, 24);                                      // bits per pixel
  Put32(h + 30, 0);                                       // uncompressed
  // A row is 540 * 3 = 1620 bytes, already a multiple of 4, so BMP's row padding is never needed.
  Put32(h + 34, static_cast<uint32_t>(Bitmap::kBytes));
}

[[noreturn]] void Damaged(const std::string& what, const std::string& name) {
  throw Error(what + ": " + name);
}

}  // namespace

void SaveBitmap(const std::string& name, const Bitmap& bitmap, bool uncached) {
  // Tested before the removal below, so a bitmap without pixels leaves an existing file in place.
  if (bitmap.bits.size() != Bitmap::kBytes) Damaged("保存する画像がありません", name);
  uint8_t header[kBmpHeaderBytes];
  MakeHeader(header);

  FaultPoint(name);
  RawFile::RemoveIfPresent(name);
  FaultPoint(name);
  RawFile file;
  file.CreateNew(name);

  FaultPoint(name);
  file.Write({std::span<const uint8_t>(header), std::span<const uint8_t>(bitmap.bits)});

  if (uncached) {
    // On the disk, then out of the page cache: the later read must come from the disk.
    FaultPoint(name);
    file.SyncAndDrop();
  }

  FaultPoint(name);
  file.Close();
}

void LoadBitmap(const std::string& name, Bitmap& bitmap) {
  FaultPoint(name);
  RawFile file;
  file.OpenRead(name);
  if (file.IsFolder()) throw IoError(EISDIR, name);
  if (!file.IsRegular()) Damaged("作業画像がファイルではありません", name);
  if (file.Size() != kBmpFileBytes) {
    Damaged("作業画像の大きさが違います (" + std::to_string(file.Size()) + " バイト、正しくは " +
                std::to_string(kBmpFileBytes) + " バイト)",
            name);
  }

  bitmap.bits.resize(Bitmap::kBytes);
  uint8_t header[kBmpHeaderBytes];
  FaultPoint(name);
  if (!file.Read({std::span<uint8_t>(header), std::span<uint8_t>(bitmap.bits)}))
    Damaged("作業画像が途中で切れています", name);

  // The pixels are already overwritten here, so a caller that must keep its picture on failure
  // loads into another Bitmap, as LOAD_IMAGE does.
  if (header[0] != 'B' || header[1] != 'M') Damaged("作業画像が BMP 形式ではありません", name);
  if (Get32(header + 10) != kBmpHeaderBytes || Get32(header + 14) != 40 ||
      Get32(header + 18) != static_cast<uint32_t>(Bitmap::kSide) ||
      Get32(header + 22) != static_cast<uint32_t>(Bitmap::kSide) || Get16(header + 26) != 1 ||
      Get16(header + 28) != 24 || Get32(header + 30) != 0) {
    Damaged("作業画像の形式が違います (540 x 540、24 ビットの BMP ではありません)", name);
  }

  FaultPoint(name);
  file.Close();
}

}  // namespace k5
