#include "report/html_escape.h"
#include "report/sysinfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/collation.h"
#include "platform/cp932.h"
#include "platform/registry.h"
#include "platform/system_source.h"
#include "report/widen_kana.h"

namespace k5 {
namespace {


// INFO_LIST: sorted by the one case-ignoring comparison, which also decides
// what counts as a duplicate (the line added first stays).
class InfoList {
 public:
  void Add(const std::string& line) {
    auto at = std::lower_bound(lines_.begin(), lines_.end(), line, [](const std::string& a, const std::string& b) {
      return CompareTextIgnoreCase(a, b) < 0;
    });
    if (at != lines_.end() && CompareTextIgnoreCase(*at, line) == 0) return;
    lines_.insert(at, line);
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Each CPUID read stands alone: a fault gives four spaces for that register.
std::string RegisterBytes(SystemSource& system, uint32_t (SystemSource::*read)()) {
  try {
    uint32_t value = (system.*read)();
    std::string bytes(4, ' ');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  } catch (...) {
    return "    ";
  }
}

uint32_t Signature(SystemSource& system) {
  try {
    return system.CPUID_SIGNATURE();
  } catch (...) {
    return 0;
  }
}

std::string StringIfPlain(const Registry& registry, const char* name) {
  return registry.GetDataType(name) == ValueKind::PlainString ? registry.ReadString(name) : std::string();
}

}  // namespace

std::string CPU_TEXT(const std::string& vendor, uint32_t signature, const std::string& clock_text) {
  // Without a clock reading (no time-stamp counter) the rate is left out whole.
  std::string rate = clock_text.empty() ? std::string() : clock_text + "Hz";
  if (signature == 0) return rate.empty() ? vendor : vendor + "(" + rate + ")";
  char hex[16];
  std::snprintf(hex, sizeof hex, "%03X", signature);
  std::string text = vendor + "(" + hex[0] + "/" + hex[1] + "/" + hex[2];
  if (!rate.empty()) text += ":" + rate;
  return text + ")";
}

void WRITE_SYSINFO(Program& p) {
  // A program without a front end still describes its machine.
  std::unique_ptr<SystemSource> fallback = p.system ? nullptr : HostSystemSource();
  SystemSource& system = p.system ? *p.system : *fallback;
  RunState& s = p.state;
  InfoList info;

  std::string ecx = RegisterBytes(system, &SystemSource::CPUID_ECX);
  std::string edx = RegisterBytes(system, &SystemSource::CPUID_EDX);
  std::string ebx = RegisterBytes(system, &SystemSource::CPUID_EBX);
  uint32_t signature = Signature(system);
  info.Add("# CPU          : " + CPU_TEXT(ebx + edx + ecx, signature, s.CLOCK_TEXT));
  info.Add("# Current Dir  : " + ControlsAsUnderscores(system.CurrentFolder()));
  // Runs whose work images skipped the page cache say so: their Pass V read the disk.
  if (p.uncached) info.Add("# Disk Cache   : bypassed");

  const RegistryHive hive = system.ReadRegistry();
  Registry registry(hive);
  registry.SetRootKey(RootKey::HKEY_DYN_DATA);
  registry.OpenKey(kEnumPath);
  for (const std::string& node : registry.GetKeyNames()) {
    registry.SetRootKey(RootKey::HKEY_DYN_DATA);
    registry.OpenKey(kEnumPath + node);
    std::string hardware_key = StringIfPlain(registry, "HARDWAREKEY");
    if (hardware_key.empty()) continue;
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    registry.OpenKey("\\ENUM\\" + hardware_key);
    std::string device_class = StringIfPlain(registry, "CLASS");
    if (device_class.empty()) continue;
    std::string line = (device_class.substr(0, 10) + "----------").substr(0, 10) + ": " +
                       registry.ReadString("DEVICEDESC");
    std::string revision = TrimLowBytes(registry.ReadString("REVISIONLEVEL"));
    if (!revision.empty()) line += " (Rev." + revision + ")";
    std::string bios = registry.ReadString("BIOSNAME");
    if (!bios.empty()) {
      std::string version = registry.ReadString("BIOSVERSION");
      std::string date = registry.ReadString("BIOSDATE");
      std::string computer = registry.ReadString("COMPUTERNAME");
      std::string machine = registry.ReadString("MACHINETYPE");
      info.Add("# BIOS         : " + WIDEN_KANA(bios + " " + version + "(" + date + ")"));
      info.Add("# Computer Name: " + WIDEN_KANA(computer));
      info.Add("# Machine Type : " + WIDEN_KANA(machine));
    } else {
      info.Add(WIDEN_KANA(line));
    }
  }

  registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  registry.OpenKey(kDisplayPath);
  std::string display;
  if (std::string v = registry.ReadString("RESOLUTION"); !v.empty()) display += "# Display Mode : " + v + " Pixels";
  if (std::string v = registry.ReadString("REFRESHRATE"); !v.empty()) display += "(" + v + " Hz)";
  if (std::string v = registry.ReadString("BITSPERPIXEL"); !v.empty()) display += "/" + v + " Bits Color";
  if (!display.empty()) info.Add(display);

  registry.OpenKey(kVersionPath);
  std::string windows;
  if (std::string v = registry.ReadString("PRODUCTNAME"); !v.empty()) windows += "#  " + v;
  if (std::string v = registry.ReadString("VERSIONNUMBER"); !v.empty()) windows += " Version " + v;
  if (!windows.empty()) info.Add(windows);

  if (s.REPORT_MODE == 0) s.REPORT.WriteLine("[SYSTEM INFORMATION]");
  // A run of lines with one 10-byte prefix (one device class) shows it once.
  std::string prefix;
  for (std::string line : info.lines()) {
    std::string head = line.substr(0, 10);
    if (head == prefix) {
      std::fill_n(line.begin(), std::min<size_t>(11, line.size()), ' ');
    } else {
      prefix = head;
    }
    // The HTML report is opened by a browser: texts from the system (a folder
    // named "<script>", a device name with "&") must stay text there.
    s.REPORT.WriteLine(s.REPORT_MODE == 0 ? line : HtmlEscape(line));
  }
  if (s.REPORT_MODE == 0) s.REPORT.WriteLine(std::string(60, '-'));
}

}  // namespace k5
