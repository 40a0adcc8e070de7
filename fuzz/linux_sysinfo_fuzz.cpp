// The Linux system-information filler and the block written from it, on file
// trees built from the input. The input is a list of records:
//   kind (1 byte), path length (1 byte), path, content length (1 byte), content.
// The kind's low three bits choose the folder the path lies under; 0x08 makes a
// FIFO, 0x10 a symbolic link to the content (a path inside the tree), else a file.
// The block must be one report line per entry, and the history reader must know
// every one of its lines.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "core/program.h"
#include "platform/linux_registry.h"
#include "platform/system_source.h"
#include "platform/text_file.h"
#include "report/history.h"
#include "report/sysinfo.h"

namespace {

namespace fs = std::filesystem;

const char* const kFolders[8] = {"sys/bus/pci/devices", "sys/block", "sys/class/dmi/id", "proc/bus/input",
                                 "etc", "sys/firmware/acpi/tables", "usr/lib", "sys/block/sda/device"};

// A path of at most four plain components, so that nothing lands outside the tree.
std::string SafePath(const std::string& raw) {
  std::string out;
  int depth = 0;
  size_t pos = 0;
  while (pos <= raw.size() && depth < 4) {
    size_t slash = raw.find('/', pos);
    if (slash == std::string::npos) slash = raw.size();
    std::string part = raw.substr(pos, slash - pos);
    pos = slash + 1;
    for (char& c : part)
      if (c == '\0') c = '_';
    if (part.empty() || part == "." || part == "..") continue;
    if (!out.empty()) out += '/';
    out += part;
    ++depth;
  }
  return out;
}

class TreeSource : public k5::SystemSource {
 public:
  explicit TreeSource(std::string root) : root_(std::move(root)) {}
  k5::RegistryHive ReadRegistry() override {
    k5::MachineFacts facts{"fuzz-host", "6.1.0-fuzz", "x86_64"};
    return k5::FillRegistryFromLinux(root_, facts, k5::DisplaySettings{1024, 768, 60, 24});
  }
  std::string CurrentFolder() override { return "/home/fuzz"; }
  uint32_t CPUID_EBX() override { return 0x756E6547; }
  uint32_t CPUID_EDX() override { return 0x49656E69; }
  uint32_t CPUID_ECX() override { return 0x6C65746E; }
  uint32_t CPUID_SIGNATURE() override { return 0x652; }

 private:
  std::string root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path scratch = k5::fuzz::ScratchFolder();
  const fs::path root = scratch / "tree";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);

  size_t at = 0;
  auto take = [&](size_t n) {
    std::string s(reinterpret_cast<const char*>(data + at), std::min(n, size - at));
    at += s.size();
    return s;
  };
  while (at + 2 <= size) {
    uint8_t kind = data[at++];
    std::string path = SafePath(take(data[at++]));
    std::string content = at < size ? take(data[at++]) : std::string();
    const fs::path file = root / kFolders[kind & 7] / path;
    fs::create_directories(file.parent_path(), ec);
    if (ec || fs::exists(fs::symlink_status(file, ec))) continue;
    if (kind & 0x08) {
      ::mkfifo(file.c_str(), 0600);
    } else if (kind & 0x10) {
      std::string target = SafePath(content);
      if (!target.empty()) fs::create_symlink(root / target, file, ec);
    } else {
      std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    }
  }

  TreeSource source(root.string());
  static k5::Program program;  // large; the block uses only its report file
  program.system = &source;
  program.state.CLOCK_TEXT = "2.3945G";
  const std::string report = (scratch / "sysinfo.txt").string();
  program.state.REPORT.Create(report);
  program.state.REPORT_MODE = 0;
  k5::WRITE_SYSINFO(program);
  program.state.REPORT.Close();

  // Both modes write the same entries; only the text block is read back here.
  const std::string text = k5::fuzz::ReadAll(report);
  std::vector<std::string> lines{"[[[ KAVRO5 RESULT ]]]", ""};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) std::abort();  // every line ends with CR LF
    std::string line = text.substr(pos, end - pos);
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    lines.push_back(line);
    pos = end + 2;
  }
  if (lines.size() < 4 || lines[2] != "[SYSTEM INFORMATION]" || lines.back() != std::string(60, '-'))
    std::abort();
  if (k5::ParseHistory(lines).skipped_lines != 0) std::abort();

  program.state.REPORT.Create(report);
  program.state.REPORT_MODE = 1;
  k5::WRITE_SYSINFO(program);
  program.state.REPORT.Close();
  return 0;
}
