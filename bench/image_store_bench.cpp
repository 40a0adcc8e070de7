// Reading the 358 work images of a run through LOAD_IMAGE against reading
// the same bytes with plain read(), and against QImage's own BMP reader.
#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "passes/bmp_file.h"
#include "passes/image_store.h"
#include "qt_bench_main.h"
#include "core/program.h"

namespace {

constexpr int kImages = 358;

// The work images of one run, written once into a temporary folder that is
// the current folder while the benchmarks run.
class WorkImages {
 public:
  WorkImages() : old_(std::filesystem::current_path()) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string; afterwards
    // the pattern holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro5-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    // Must come before the saves below, which write into the current folder.
    std::filesystem::current_path(dir_);
    k5::Bitmap bitmap;
    bitmap.bits.resize(k5::Bitmap::kBytes);
    // A repeating byte pattern, cut to eight bits: byte 9 gets 279 - 256 = 23.
    for (size_t i = 0; i < bitmap.bits.size(); ++i) bitmap.bits[i] = static_cast<uint8_t>(i * 31);
    for (int n = 1; n <= kImages; ++n) k5::SaveBitmap(k5::IMAGE_NAME(static_cast<uint16_t>(n)), bitmap);
  }
  ~WorkImages() {
    // Leaves the folder before deleting it, so the process does not stay in a folder that is gone.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path old_, dir_;
};

WorkImages& Images() {
  // Built on the first call and shared by the benchmarks; the destructor runs at normal program
  // exit.
  static WorkImages images;
  return images;
}

void BM_LoadImage358(benchmark::State& state) {
  // Called ahead of the timed loop, so writing the files is not measured.
  Images();
  k5::Program program;
  for (auto _ : state) {
    for (int n = 1; n <= kImages; ++n) k5::LOAD_IMAGE(program, static_cast<uint16_t>(n));
    benchmark::DoNotOptimize(program.picture.bits.data());
  }
  state.SetItemsProcessed(state.iterations() * kImages);
  state.SetBytesProcessed(state.iterations() * kImages * static_cast<int64_t>(k5::kBmpFileBytes));
}
BENCHMARK(BM_LoadImage358)->Unit(benchmark::kMillisecond);

void BM_PlainRead358(benchmark::State& state) {
  Images();
  std::vector<char> buffer(k5::kBmpFileBytes);
  for (auto _ : state) {
    for (int n = 1; n <= kImages; ++n) {
      int fd = ::open(k5::IMAGE_NAME(static_cast<uint16_t>(n)).c_str(), O_RDONLY);
      size_t done = 0;
      // read() may return fewer bytes than asked for, so it is repeated until the buffer is full;
      // end of file (0) or an error (-1) ends the loop early.
      while (done < buffer.size()) {
        ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kImages);
  state.SetBytesProcessed(state.iterations() * kImages * static_cast<int64_t>(k5::kBmpFileBytes));
}
BENCHMARK(BM_PlainRead358)->Unit(benchmark::kMillisecond);

void BM_QImageLoad358(benchmark::State& state) {
  Images();
  for (auto _ : state) {
    for (int n = 1; n <= kImages; ++n) {
      // Naming the format picks the BMP reader directly. A new image is built for each file, so
      // its allocation and decoding are part of the time.
      QImage image(QString::fromStdString(k5::IMAGE_NAME(static_cast<uint16_t>(n))), "BMP");
      benchmark::DoNotOptimize(image.constBits());
    }
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_QImageLoad358)->Unit(benchmark::kMillisecond);

}  // namespace

KAVRO5_QT_BENCHMARK_MAIN();
