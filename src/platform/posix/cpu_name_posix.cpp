/*
 * Reads /proc/cpuinfo whole for CpuinfoModelName to search; the name is empty if opening fails.
 */
#include <fstream>
#include <sstream>

#include "platform/cpu_name.h"

namespace k5 {

std::string SystemProcessorName() {
  std::ifstream in("/proc/cpuinfo");
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return CpuinfoModelName(text.str());
}

}  // namespace k5
