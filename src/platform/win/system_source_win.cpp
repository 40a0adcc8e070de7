/*
 * Builds a RegistryHive in the old layout from what the running system reports. ReadRegistry calls
 * FillRegistryFromWindows, which adds devices, processors, the system board and the OS version in
 * turn. The first three share one Filler, so their node numbers run on without repeating; each
 * entry is a numbered node that names the hardware key holding the values. Registry and device
 * texts pass through Clean on the way. A source that cannot be read yields an empty text, not an
 * error, and its entry or value is then left out or given a fallback.
 */
#include "platform/win/system_source_win.h"

// The old root keys' names are macros in the Win32 headers: take them first.
namespace {
constexpr k5::RootKey kDynData = k5::RootKey::HKEY_DYN_DATA;
constexpr k5::RootKey kLocalMachine = k5::RootKey::HKEY_LOCAL_MACHINE;
}  // namespace

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/cpu.h"
#include "platform/win/wide.h"

namespace k5 {
namespace {

// Registry and device texts go into the report: no control character may
// split a line, and no backslash may split a key name.
std::string Clean(std::wstring_view text, bool key_name = false) {
  // Trailing NULs are dropped first, or the loop after them would turn each into a "_".
  std::wstring out(text);
  while (!out.empty() && out.back() == L'\0') out.pop_back();
  for (wchar_t& c : out)
    if (c < 0x20 || c == 0x7F || (key_name && c == L'\\')) c = L'_';
  std::string cp932 = TrimLowBytes(ToCp932(Narrow(out)));
  // The old registry's 255 bytes, cut between characters: a lead byte left
  // alone would swallow the next byte of the report line.
  size_t end = 0;
  while (end < cp932.size()) {
    // With 254 single bytes kept and a two-byte character next, next is 256, so the cut falls at
    // 254 and the pair is dropped whole.
    const size_t next = end + (IsCp932LeadByte(static_cast<unsigned char>(cp932[end])) ? 2 : 1);
    if (next > 255) break;
    end = next;
  }
  // A lead byte at the very end counts as 2 and puts end one past the size; the minimum keeps
  // resize from adding a NUL.
  cp932.resize(std::min(end, cp932.size()));
  return cp932;
}

// A string value of an open key, or "".
std::wstring ReadValue(HKEY key, const wchar_t* name) {
  // The first query gets the type and the size in bytes, the second the text. Stored strings need
  // not end in NUL, so the length comes from the size and is then cut at the first NUL; of a
  // REG_MULTI_SZ only the first string remains. A value that grew between the two queries fails
  // the second and gives "".
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return {};
  text.resize(size / sizeof(wchar_t));
  if (size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return text;
}

// Owns an open registry key, hence no copying. A key that does not open is held as null and reads
// as one without values or subkeys, so callers need no check.
class Key {
 public:
  Key(HKEY root, const std::wstring& path) {
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  std::wstring Value(const wchar_t* name) const { return key_ ? ReadValue(key_, name) : std::wstring(); }
  std::vector<std::wstring> Subkeys() const {
    std::vector<std::wstring> names;
    if (!key_) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // Reset each round, since the call overwrites it with the name's length. 256 holds the
      // longest key name, 255 characters, and its NUL.
      DWORD len = 256;
      if (RegEnumKeyExW(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, len);
    }
    return names;
  }

 private:
  HKEY key_ = nullptr;
};

class Filler {
 public:
  explicit Filler(RegistryHive& hive) : hive_(hive) {}
  // Makes two keys: a node under kEnumPath, numbered in hex ("00000000", and "0000000A" for the
  // eleventh), whose HARDWAREKEY gives the path below \ENUM, and the \ENUM key itself. The latter
  // is returned for the caller to fill and belongs to the hive.
  RegKey& AddDevice(const std::string& hardware_key) {
    char node[16];
    std::snprintf(node, sizeof node, "%08lX", next_node_++);
    hive_.CreateKey(kDynData, std::string(kEnumPath) + node).SetString("HARDWAREKEY", hardware_key);
    return hive_.CreateKey(kLocalMachine, "\\ENUM\\" + hardware_key);
  }

 private:
  RegistryHive& hive_;
  unsigned long next_node_ = 0;
};

void SetIfAny(RegKey& key, const char* name, const std::string& text) {
  if (!text.empty()) key.SetString(name, text);
}

std::wstring DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t buffer[512];
  DWORD type = 0;
  // The size given is one character short of the buffer, which leaves index 511 free for the
  // closing NUL. A longer property makes the call fail and counts as missing.
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - sizeof(wchar_t), nullptr))
    return {};
  buffer[511] = L'\0';
  return buffer;
}

void FillDevices(Filler& filler) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    wchar_t id[512];
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 512, nullptr)) continue;
    std::string device_class = Clean(DeviceProperty(set, device, SPDRP_CLASS));
    // Without a class the device is left out altogether, before it takes a node number.
    if (device_class.empty()) continue;
    std::wstring name = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
    if (name.empty()) name = DeviceProperty(set, device, SPDRP_DEVICEDESC);
    // The instance path's components become nested keys, as in the old Enum tree.
    std::wstring path(id);
    std::string hardware_key;
    size_t start = 0;
    for (;;) {
      size_t end = path.find(L'\\', start);
      if (!hardware_key.empty()) hardware_key += '\\';
      // Cleaned piece by piece, because Clean with key_name set turns backslashes into "_" and
      // would merge the whole path into one key. The 255-byte limit thus holds for each component,
      // not for the path.
      hardware_key += Clean(path.substr(start, end == std::wstring::npos ? end : end - start), true);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    RegKey& key = filler.AddDevice(hardware_key);
    key.SetString("CLASS", device_class);
    SetIfAny(key, "DEVICEDESC", Clean(name));
    // Takes the two characters after "REV_": a path containing "REV_02" gives "02". The size test
    // makes sure that both are there.
    if (size_t rev = path.find(L"REV_"); rev != std::wstring::npos && rev + 6 <= path.size())
      SetIfAny(key, "REVISIONLEVEL", Clean(path.substr(rev + 4, 2)));
  }
  SetupDiDestroyDeviceInfoList(set);
}

// Each subkey of CentralProcessor becomes one device, named by ProcessorNameString or else
// Identifier; with neither it is skipped.
void FillProcessors(Filler& filler, HKEY root, const std::wstring& description) {
  Key processors(root, description + L"\\CentralProcessor");
  for (const std::wstring& number : processors.Subkeys()) {
    Key cpu(root, description + L"\\CentralProcessor\\" + number);
    std::string name = Clean(cpu.Value(L"ProcessorNameString"));
    if (name.empty()) name = Clean(cpu.Value(L"Identifier"));
    if (name.empty()) continue;
    RegKey& key = filler.AddDevice("ROOT\\PROCESSOR\\" + Clean(number, true));
    key.SetString("CLASS", "PROCESSOR");
    key.SetString("DEVICEDESC", name);
  }
}

std::wstring ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  // Goes in as the capacity with the NUL and comes back as the length without it.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

std::string Architecture() {
  SYSTEM_INFO info{};
  // Unlike GetSystemInfo, this gives a 32-bit program under WOW64 the machine's own architecture.
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM64: return "aarch64";
    default: return {};
  }
}

// The board is always added, even when the BIOS key does not open: BIOSNAME is then "Unknown" and
// the other BIOS values are absent.
void FillSystemBoard(Filler& filler, HKEY root, const std::wstring& description) {
  Key bios(root, description + L"\\BIOS");
  RegKey& key = filler.AddDevice("ROOT\\SYSTEMBOARD\\0000");
  key.SetString("CLASS", "SYSTEM");
  key.SetString("DEVICEDESC", "System board");
  std::string vendor = Clean(bios.Value(L"BIOSVendor"));
  key.SetString("BIOSNAME", vendor.empty() ? "Unknown" : vendor);
  SetIfAny(key, "BIOSVERSION", Clean(bios.Value(L"BIOSVersion")));
  SetIfAny(key, "BIOSDATE", Clean(bios.Value(L"BIOSReleaseDate")));
  SetIfAny(key, "COMPUTERNAME", Clean(ComputerName()));
  std::string maker = Clean(bios.Value(L"SystemManufacturer"));
  std::string product = Clean(bios.Value(L"SystemProductName"));
  // Maker and product are joined by a space only when both are known; otherwise whichever is there
  // stands alone.
  std::string machine = maker.empty() ? product : product.empty() ? maker : maker + " " + product;
  if (machine.empty()) machine = Architecture();  // as the Linux build falls back to uname's machine
  SetIfAny(key, "MACHINETYPE", machine);
}

void FillVersion(RegistryHive& hive) {
  RegKey& version = hive.CreateKey(kLocalMachine, kVersionPath);
  Key nt(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  // RtlGetVersion tells the truth whatever the program's manifest says.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // When RtlGetVersion is not found, info keeps its zeros: WindowsProductName then returns the
  // name unchanged, and no VERSIONNUMBER is written.
  const bool known = rtl_get_version && rtl_get_version(&info) == 0;
  SetIfAny(version, "PRODUCTNAME",
           WindowsProductName(Clean(nt.Value(L"ProductName")), info.dwMajorVersion, info.dwBuildNumber));
  if (known) {
    version.SetString("VERSIONNUMBER", std::to_string(info.dwMajorVersion) + "." +
                                           std::to_string(info.dwMinorVersion) + "." +
                                           std::to_string(info.dwBuildNumber));
  }
}

}  // namespace

std::string WindowsProductName(std::string product_name, unsigned long major, unsigned long build) {
  // Windows 11 kept version 10.0 and the "Windows 10" product name in the
  // registry; only its build numbers, from 22000 on, tell it apart.
  constexpr std::string_view kTen = "Windows 10";
  if (major != 10 || build < 22000) return product_name;
  const size_t at = product_name.find(kTen);
  if (at == std::string::npos) return product_name;
  const size_t after = at + kTen.size();
  // A digit right after the match means a longer number, such as "Windows 100", which stays as it
  // is. "Windows 10 Pro" with major 10 and build 22631 becomes "Windows 11 Pro".
  if (after < product_name.size() && product_name[after] >= '0' && product_name[after] <= '9') return product_name;
  return product_name.replace(at, kTen.size(), "Windows 11");
}

// The root and path in `where` apply to the processors and the board; the version always comes
// from the running system. Display values are written only for a positive width and height, and a
// refresh rate of 0 or 1 is left out as unknown.
RegistryHive FillRegistryFromWindows(const WindowsDescription& where,
                                     const std::optional<DisplaySettings>& display) {
  RegistryHive hive;
  HKEY root = where.root ? static_cast<HKEY>(where.root) : HKEY_LOCAL_MACHINE;
  hive.CreateKey(kDynData, kEnumPath);
  Filler filler(hive);
  if (where.devices) FillDevices(filler);
  FillProcessors(filler, root, where.path);
  FillSystemBoard(filler, root, where.path);
  if (display && display->width > 0 && display->height > 0) {
    RegKey& key = hive.CreateKey(kLocalMachine, kDisplayPath);
    key.SetString("RESOLUTION", std::to_string(display->width) + "," + std::to_string(display->height));
    if (display->refresh_hz > 1) key.SetString("REFRESHRATE", std::to_string(display->refresh_hz));
    if (display->bits_per_pixel > 0) key.SetString("BITSPERPIXEL", std::to_string(display->bits_per_pixel));
  }
  FillVersion(hive);
  return hive;
}

std::optional<DisplaySettings> CurrentDisplayMode() {
  DEVMODEW mode{};
  // Must be set before the call, which uses it to tell the structure's version.
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return std::nullopt;
  DisplaySettings settings;
  settings.width = static_cast<int>(mode.dmPelsWidth);
  settings.height = static_cast<int>(mode.dmPelsHeight);
  // 0 and 1 stand for the hardware's default rate: not known.
  settings.refresh_hz = mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;
  settings.bits_per_pixel = static_cast<int>(mode.dmBitsPerPel);
  return settings;
}

// The defaults mean HKEY_LOCAL_MACHINE, the usual path and device enumeration; without display
// settings, no display key is made here.
RegistryHive WinSystemSource::ReadRegistry() { return FillRegistryFromWindows({}, std::nullopt); }

std::string WinSystemSource::CurrentFolder() {
  // With no buffer the call returns the size including the NUL, and the second call the length
  // without it: 4, then 3 for "C:\". The resize drops that NUL.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring folder(n, L'\0');
  n = GetCurrentDirectoryW(n, folder.data());
  folder.resize(n);
  return ToCp932(Narrow(folder));
}

std::unique_ptr<SystemSource> HostSystemSource() { return std::make_unique<WinSystemSource>(); }

uint32_t WinSystemSource::CPUID_EBX() { return CpuidLeaf0Ebx(); }
uint32_t WinSystemSource::CPUID_EDX() { return CpuidLeaf0Edx(); }
uint32_t WinSystemSource::CPUID_ECX() { return CpuidLeaf0Ecx(); }
uint32_t WinSystemSource::CPUID_SIGNATURE() { return CpuidLeaf1Eax(); }

}  // namespace k5
