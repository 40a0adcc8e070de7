#include "passes/bmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/errors.h"
#include "platform/file_faults.h"

namespace k5 {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void MakeHeader(uint8_t (&h)[kBmpHeaderBytes]) {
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
  Put32(h + 34, static_cast<uint32_t>(Bitmap::kBytes));
}

// The file descriptor is closed on every way out; Close() reports the error.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Moves an iovec pair on by `done` bytes.
void Advance(iovec*& iov, int& count, size_t done) {
  while (count > 0 && done >= iov->iov_len) {
    done -= iov->iov_len;
    ++iov;
    --count;
  }
  if (count > 0) {
    iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + done;
    iov->iov_len -= done;
  }
}

[[noreturn]] void Damaged(const std::string& what, const std::string& name) {
  throw Error(what + ": " + name);
}

}  // namespace

void SaveBitmap(const std::string& name, const Bitmap& bitmap, bool uncached) {
  if (bitmap.bits.size() != Bitmap::kBytes) Damaged("保存する画像がありません", name);
  uint8_t header[kBmpHeaderBytes];
  MakeHeader(header);

  FaultPoint(name);
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) throw IoError(errno, name);
  FaultPoint(name);
  Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw IoError(errno, name);

  FaultPoint(name);
  iovec parts[2] = {{header, sizeof header},
                    {const_cast<uint8_t*>(bitmap.bits.data()), Bitmap::kBytes}};
  iovec* iov = parts;
  int count = 2;
  while (count > 0) {
    ssize_t n = ::writev(fd.get(), iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, name);
    }
    if (n == 0) throw IoError(ENOSPC, name);
    Advance(iov, count, static_cast<size_t>(n));
  }

  if (uncached) {
    // On the disk, then out of the page cache: the later read must come from the disk.
    FaultPoint(name);
    if (::fdatasync(fd.get()) != 0) throw IoError(errno, name);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
  }

  FaultPoint(name);
  if (int err = fd.Close()) throw IoError(err, name);
}

void LoadBitmap(const std::string& name, Bitmap& bitmap) {
  FaultPoint(name);
  // Non-blocking, so that a pipe planted under the name cannot hang the run.
  Fd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw IoError(errno, name);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw IoError(errno, name);
  if (S_ISDIR(st.st_mode)) throw IoError(EISDIR, name);
  if (!S_ISREG(st.st_mode)) Damaged("作業画像がファイルではありません", name);
  if (static_cast<uint64_t>(st.st_size) != kBmpFileBytes) {
    Damaged("作業画像の大きさが違います (" + std::to_string(st.st_size) + " バイト、正しくは " +
                std::to_string(kBmpFileBytes) + " バイト)",
            name);
  }

  bitmap.bits.resize(Bitmap::kBytes);
  uint8_t header[kBmpHeaderBytes];
  FaultPoint(name);
  iovec parts[2] = {{header, sizeof header}, {bitmap.bits.data(), Bitmap::kBytes}};
  iovec* iov = parts;
  int count = 2;
  while (count > 0) {
    ssize_t n = ::readv(fd.get(), iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, name);
    }
    if (n == 0) Damaged("作業画像が途中で切れています", name);
    Advance(iov, count, static_cast<size_t>(n));
  }

  if (header[0] != 'B' || header[1] != 'M') Damaged("作業画像が BMP 形式ではありません", name);
  if (Get32(header + 10) != kBmpHeaderBytes || Get32(header + 14) != 40 ||
      Get32(header + 18) != static_cast<uint32_t>(Bitmap::kSide) ||
      Get32(header + 22) != static_cast<uint32_t>(Bitmap::kSide) || Get16(header + 26) != 1 ||
      Get16(header + 28) != 24 || Get32(header + 30) != 0) {
    Damaged("作業画像の形式が違います (540 x 540、24 ビットの BMP ではありません)", name);
  }

  FaultPoint(name);
  if (int err = fd.Close()) throw IoError(err, name);
}

}  // namespace k5
