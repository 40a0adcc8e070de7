// The copy of the older runs into a new report, on arbitrary backup files.
// Every line must arrive unchanged with CR LF after it (a lone LF counts as a
// line end, so does the end of the file), and the backup must be gone. The
// first byte, when odd, moves the data up against the 64 KiB read buffer's end
// by the second byte's amount, so that line ends split over two reads are met.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_folder.h"
#include "core/program.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "report/reports.h"

namespace {

// The copy as it should be: LF ends a line, one CR before it goes with it.
std::string Expected(const std::string& backup) {
  std::string out;
  size_t pos = 0;
  while (pos < backup.size()) {
    size_t lf = backup.find('\n', pos);
    size_t next = lf == std::string::npos ? backup.size() : lf + 1;
    size_t end = lf == std::string::npos ? backup.size() : lf;
    if (end > pos && backup[end - 1] == '\r') --end;
    out.append(backup, pos, end - pos);
    out += "\r\n";
    pos = next;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string backup;
  if ((data[0] & 1) != 0) backup.assign(64 * 1024 - data[1], 'x');
  backup.append(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string folder = k5::fuzz::ScratchFolder().string();
  const std::string report = folder + "/KAVRO5.TXT";
  const std::string backup_name = folder + "/KAVRO5$.TXT";
  std::ofstream(backup_name, std::ios::binary | std::ios::trunc)
      .write(backup.data(), static_cast<std::streamsize>(backup.size()));

  // One program for all inputs: its run state is large, and only the two
  // report files and the line text take part here.
  static k5::Program program;
  program.state.REPORT.Create(report);
  program.state.REPORT.WriteLine("new run");
  k5::COPY_HISTORY(program, backup_name);
  program.state.REPORT.Close();

  if (k5::fuzz::ReadAll(report) != "new run\r\n" + Expected(backup)) std::abort();
  if (k5::FileExists(backup_name)) std::abort();
  return 0;
}
