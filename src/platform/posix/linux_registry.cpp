#include "platform/linux_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/cp932.h"

#ifdef KAVRO5_HAVE_LIBPCI
extern "C" {
#include <pci/pci.h>
}
#endif

namespace k5 {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadLimit = 64 * 1024;  // more than any of these files holds
constexpr size_t kTextLimit = 200;        // bytes of a value, after conversion


// A regular file's bytes, at most kReadLimit; nothing for anything else (a
// FIFO or device under a fixture or a strange /sys must not block us).
std::optional<std::string> ReadRaw(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  char buffer[4096];
  while (data.size() < kReadLimit) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (data.size() > kReadLimit) data.resize(kReadLimit);
  return data;
}

// UTF-8 from the system to a one-line CP932 value: up to the first NUL and the
// first line end, control characters as spaces, cut on a character boundary.
std::string CleanText(std::string_view raw) {
  std::string line(raw.substr(0, raw.find('\0')));
  line = line.substr(0, line.find_first_of("\r\n"));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::string text = ToCp932(TrimLowBytes(line));
  if (text.size() > kTextLimit) {
    size_t cut = 0;
    while (cut < text.size()) {
      auto c = static_cast<unsigned char>(text[cut]);
      size_t len = IsLeadByteValue(c) ? 2 : 1;
      if (cut + len > kTextLimit) break;
      cut += len;
    }
    text.resize(cut);
  }
  return TrimLowBytes(text);
}

std::string ReadText(const fs::path& path) {
  auto raw = ReadRaw(path);
  return raw ? CleanText(*raw) : std::string();
}

std::optional<unsigned long> ReadHex(const fs::path& path) {
  std::string text = ReadText(path);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return value;
}

std::vector<std::string> SortedEntries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Hex(unsigned long value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lX", digits, value);
  return buffer;
}

// Key names may hold anything but the path separator. A disk's name is also
// shown in the reports, so a line end or other control character in a folder
// name must not split or garble a report line.
std::string KeyName(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '_';
  return ToCp932(ControlsAsUnderscores(std::move(text)));
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

class Filler {
 public:
  explicit Filler(RegistryHive& hive) : hive_(hive) {}

  // A device node and its hardware key; returns the key to put values in.
  RegKey& AddDevice(const std::string& hardware_key) {
    RegKey& node = hive_.CreateKey(RootKey::HKEY_DYN_DATA, kEnumPath + Hex(next_node_++, 8));
    node.SetString("HARDWAREKEY", hardware_key);
    return hive_.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\ENUM\\" + hardware_key);
  }

 private:
  RegistryHive& hive_;
  unsigned long next_node_ = 0;
};

// Sets a string value unless it is empty: an empty file is an absent value.
void SetIfAny(RegKey& key, const char* name, const std::string& text) {
  if (!text.empty()) key.SetString(name, text);
}

// The old class names, from the PCI base class and subclass.
const char* PciClassName(unsigned long class_code) {
  unsigned base = (class_code >> 16) & 0xFF;
  unsigned sub = (class_code >> 8) & 0xFF;
  switch (base) {
    case 0x01: return sub == 0x00 || sub == 0x04 || sub == 0x07 ? "SCSIADAPTER" : "HDC";
    case 0x02: return "NET";
    case 0x03: return "DISPLAY";
    case 0x04: return "MEDIA";
    case 0x07: return sub == 0x03 ? "MODEM" : "PORTS";
    case 0x09: return sub == 0x00 ? "KEYBOARD" : sub == 0x02 ? "MOUSE" : "HID";
    case 0x0C: return sub == 0x03 ? "USB" : sub == 0x00 ? "1394" : "SYSTEM";
    case 0x0D: return "NET";
    case 0x0F: return "MEDIA";
    case 0x05: case 0x06: case 0x08: case 0x0A: case 0x0B: case 0x0E: case 0x10: case 0x11:
      return "SYSTEM";
    default: return "UNKNOWN";
  }
}

#ifdef KAVRO5_HAVE_LIBPCI
// Without pci_init (which would open the bus, and give up the process when it
// cannot) the library has no message handlers of its own: name them here.
void QuietMessage(char*, ...) {}
// The GNU spelling: libpci's handler pointer carries noreturn in its type, and
// clang will not assign a function without it.
__attribute__((noreturn)) void PciFailure(char*, ...) { std::abort(); }  // only when out of memory
#endif

class PciNames {
 public:
  PciNames() {
#ifdef KAVRO5_HAVE_LIBPCI
    access_ = pci_alloc();
    if (access_) {
      access_->warning = QuietMessage;  // a missing pci.ids is not news
      access_->debug = QuietMessage;
      access_->error = PciFailure;
    }
#endif
  }
  ~PciNames() {
#ifdef KAVRO5_HAVE_LIBPCI
    if (access_) pci_cleanup(access_);
#endif
  }
  PciNames(const PciNames&) = delete;
  PciNames& operator=(const PciNames&) = delete;

  // "Vendor Device" from pci.ids (UTF-8), or the numbers where it has none.
  std::string Describe(unsigned vendor, unsigned device) {
    std::string vendor_name, device_name;
#ifdef KAVRO5_HAVE_LIBPCI
    if (access_) {
      char buffer[256];
      const int flags = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;
      if (const char* v = pci_lookup_name(access_, buffer, sizeof buffer, PCI_LOOKUP_VENDOR | flags, vendor))
        vendor_name = v;
      if (const char* d =
              pci_lookup_name(access_, buffer, sizeof buffer, PCI_LOOKUP_DEVICE | flags, vendor, device))
        device_name = d;
    }
#endif
    if (vendor_name.empty()) vendor_name = "PCI vendor " + Hex(vendor, 4);
    if (device_name.empty()) device_name = "device " + Hex(device, 4);
    return vendor_name + " " + device_name;
  }

 private:
#ifdef KAVRO5_HAVE_LIBPCI
  pci_access* access_ = nullptr;
#endif
};

void FillPci(Filler& filler, const fs::path& root) {
  const fs::path folder = root / "sys/bus/pci/devices";
  PciNames names;
  for (const std::string& slot : SortedEntries(folder)) {
    const fs::path dev = folder / slot;
    auto vendor = ReadHex(dev / "vendor");
    auto device = ReadHex(dev / "device");
    if (!vendor || !device || *vendor > 0xFFFF || *device > 0xFFFF) continue;
    auto class_code = ReadHex(dev / "class");
    auto revision = ReadHex(dev / "revision");
    RegKey& key = filler.AddDevice("PCI\\VEN_" + Hex(*vendor, 4) + "&DEV_" + Hex(*device, 4) + "\\" +
                                   KeyName(slot));
    key.SetString("CLASS", class_code ? PciClassName(*class_code) : "UNKNOWN");
    SetIfAny(key, "DEVICEDESC", CleanText(names.Describe(*vendor, *device)));
    if (revision && *revision <= 0xFF) key.SetString("REVISIONLEVEL", Hex(*revision, 2));
  }
}

// Disks and optical drives: the block devices that sit on a device (not loop,
// RAM or mapper devices).
void FillBlock(Filler& filler, const fs::path& root) {
  const fs::path folder = root / "sys/block";
  for (const std::string& name : SortedEntries(folder)) {
    const fs::path dev = folder / name / "device";
    if (!Exists(dev)) continue;
    bool optical = name.rfind("sr", 0) == 0 || ReadText(dev / "type") == "5";
    std::string model = ReadText(dev / "model");
    if (model.empty()) model = ToCp932(optical ? "Optical drive " : "Disk drive ") + KeyName(name);
    RegKey& key = filler.AddDevice((optical ? "SCSI\\" : "ESDI\\") + Upper(KeyName(name)));
    key.SetString("CLASS", optical ? "CDROM" : "DISKDRIVE");
    key.SetString("DEVICEDESC", model);
    SetIfAny(key, "REVISIONLEVEL", ReadText(dev / "rev"));
  }
}

// Keyboards and mice from the kernel's input device list.
void FillInput(Filler& filler, const fs::path& root) {
  auto raw = ReadRaw(root / "proc/bus/input/devices");
  if (!raw) return;
  struct Entry {
    std::string name, handlers, sysfs;
    unsigned long events = 0;
  } entry;
  int index = 0;
  auto flush = [&] {
    std::string handlers = " " + entry.handlers + " ";
    const char* cls = nullptr;
    if (handlers.find(" mouse") != std::string::npos) cls = "MOUSE";
    // A power button has a key handler too; a keyboard repeats its keys.
    else if (handlers.find(" kbd ") != std::string::npos && (entry.events & (1ul << 0x14))) cls = "KEYBOARD";
    if (cls) {
      std::string id = entry.sysfs.substr(entry.sysfs.find_last_of('/') + 1);
      if (id.empty()) id = "INPUT" + std::to_string(index);
      RegKey& key = filler.AddDevice("INPUT\\" + Upper(KeyName(id)));
      key.SetString("CLASS", cls);
      SetIfAny(key, "DEVICEDESC", CleanText(entry.name));
    }
    entry = Entry{};
    ++index;
  };
  size_t pos = 0;
  std::string text = *raw;
  std::replace(text.begin(), text.end(), '\0', '\n');
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (TrimLowBytes(line).empty()) {
      if (!entry.name.empty() || !entry.handlers.empty()) flush();
      continue;
    }
    auto field = [&](const char* prefix) -> std::optional<std::string> {
      if (line.rfind(prefix, 0) != 0) return std::nullopt;
      return line.substr(std::char_traits<char>::length(prefix));
    };
    if (auto v = field("N: Name=")) {
      std::string name = *v;
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      entry.name = name;
    } else if (auto h = field("H: Handlers=")) {
      entry.handlers = *h;
    } else if (auto s = field("S: Sysfs=")) {
      entry.sysfs = TrimLowBytes(*s);
    } else if (auto b = field("B: EV=")) {
      entry.events = std::strtoul(b->c_str(), nullptr, 16);
    }
  }
  if (!entry.name.empty() || !entry.handlers.empty()) flush();
}

// The OEM identifier of the first ACPI table header (bytes 10 to 15) that
// every user may read: root reading tables closed to others would make the
// report's BIOS line depend on who ran the program.
std::string AcpiOemId(const fs::path& root) {
  const fs::path folder = root / "sys/firmware/acpi/tables";
  for (const char* table : {"XSDT", "RSDT", "FACP", "DSDT", "APIC"}) {
    std::error_code error;
    const fs::file_status status = fs::status(folder / table, error);
    if (error || (status.permissions() & fs::perms::others_read) == fs::perms::none) continue;
    auto raw = ReadRaw(folder / table);
    if (!raw || raw->size() < 16) continue;
    std::string id = raw->substr(10, 6);
    for (char& c : id)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    id = TrimLowBytes(id);
    if (!id.empty()) return id;
  }
  return {};
}

void FillSystemBoard(Filler& filler, const fs::path& root, const MachineFacts& facts) {
  const fs::path dmi = root / "sys/class/dmi/id";
  RegKey& key = filler.AddDevice("ROOT\\SYSTEMBOARD\\0000");
  key.SetString("CLASS", "SYSTEM");
  key.SetString("DEVICEDESC", "System board");
  std::string bios = ReadText(dmi / "bios_vendor");
  if (bios.empty()) bios = CleanText(AcpiOemId(root));
  if (bios.empty()) bios = "Unknown";
  key.SetString("BIOSNAME", bios);
  SetIfAny(key, "BIOSVERSION", ReadText(dmi / "bios_version"));
  SetIfAny(key, "BIOSDATE", ReadText(dmi / "bios_date"));
  SetIfAny(key, "COMPUTERNAME", CleanText(facts.host_name));
  std::string vendor = ReadText(dmi / "sys_vendor");
  std::string product = ReadText(dmi / "product_name");
  std::string machine = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  if (machine.empty()) machine = CleanText(facts.machine);
  SetIfAny(key, "MACHINETYPE", machine);
}

// PRETTY_NAME of os-release, its shell quoting undone.
std::string PrettyName(const fs::path& root) {
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    auto raw = ReadRaw(root / file);
    if (!raw) continue;
    size_t pos = 0;
    while (pos < raw->size()) {
      size_t end = raw->find('\n', pos);
      if (end == std::string::npos) end = raw->size();
      std::string line = raw->substr(pos, end - pos);
      pos = end + 1;
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = line.substr(12), out;
      char quote = 0;
      for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quote && c == quote) { quote = 0; continue; }
        if (!quote && (c == '"' || c == '\'')) { quote = c; continue; }
        if (c == '\\' && quote != '\'' && i + 1 < value.size()) c = value[++i];
        out += c;
      }
      return CleanText(out);
    }
  }
  return {};
}

}  // namespace

MachineFacts LiveMachineFacts() {
  MachineFacts facts;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) facts.host_name = host;
  struct utsname names {};
  if (uname(&names) == 0) {
    facts.kernel_release = names.release;
    facts.machine = names.machine;
  }
  return facts;
}

RegistryHive FillRegistryFromLinux(const std::string& root_folder, const MachineFacts& facts,
                                   const std::optional<DisplaySettings>& display) {
  RegistryHive hive;
  const fs::path root(root_folder);
  hive.CreateKey(RootKey::HKEY_DYN_DATA, kEnumPath);
  Filler filler(hive);
  FillPci(filler, root);
  FillBlock(filler, root);
  FillInput(filler, root);
  FillSystemBoard(filler, root, facts);

  if (display && display->width > 0 && display->height > 0) {
    RegKey& key = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, kDisplayPath);
    key.SetString("RESOLUTION", std::to_string(display->width) + "," + std::to_string(display->height));
    if (display->refresh_hz > 0) key.SetString("REFRESHRATE", std::to_string(display->refresh_hz));
    if (display->bits_per_pixel > 0) key.SetString("BITSPERPIXEL", std::to_string(display->bits_per_pixel));
  }

  RegKey& version = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, kVersionPath);
  SetIfAny(version, "PRODUCTNAME", PrettyName(root));
  SetIfAny(version, "VERSIONNUMBER", CleanText(facts.kernel_release));
  return hive;
}

}  // namespace k5
