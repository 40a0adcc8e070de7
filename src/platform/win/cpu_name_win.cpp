/*
 * Reads the first processor's name from the registry and strips the spaces around it; the result
 * is empty when the value cannot be read or holds nothing but spaces.
 */
#include <windows.h>

#include <string>

#include "platform/cpu_name.h"
#include "platform/win/wide.h"

namespace k5 {

std::string SystemProcessorName() {
  wchar_t text[256] = {};
  DWORD size = sizeof(text);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                   L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return "";
  std::string name = Narrow(text);
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace k5
