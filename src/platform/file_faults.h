// Fault injection for the file layer: tests tell it to fail the k-th file
// operation with a chosen error, to prove that no earlier result is lost.
#pragma once

#include <string>
#include <vector>

namespace k5 {

struct FileFaults {
  // Number of the operation that fails (1 = the next one); 0 = never.
  static inline long fail_at = 0;
  // The errno the failing operation reports (ENOSPC, EACCES, EIO, ...).
  static inline int error = 0;
  // Operations counted since the last Arm() (counted while armed or not).
  static inline long count = 0;
  // When set, the file name of every operation is appended here.
  static inline std::vector<std::string>* names = nullptr;

  // File systems that refuse a feature: when non-zero, renames with flags or
  // hard links fail with this errno (EINVAL, EPERM, ...), as on such a system.
  static inline int rename_flags_error = 0;
  static inline int link_error = 0;

  static void Arm(long k, int err) { fail_at = k; error = err; count = 0; }
  static void Disarm() { fail_at = 0; count = 0; }
};

// Called at the start of every checked file operation; throws IoError for the
// named file when this is the operation chosen to fail.
void FaultPoint(const std::string& file_name);

}  // namespace k5
