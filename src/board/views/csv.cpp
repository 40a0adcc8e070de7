// The CSV export of a ranking view: a header line and one line a post.
#include <cstring>

#include "board/views/local_time.h"
#include "board/views/views.h"

namespace k5::board {

namespace {

// One CSV field: quoted when it holds a separator, a quote or a line end, and a
// text a spreadsheet would take for a formula made plain text by a leading '.
std::string CsvField(const std::string& text, bool outside_text) {
  std::string value = text;
  if (outside_text && !value.empty() && std::strchr("=+-@\t\r", value[0])) value.insert(0, "'");
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string CsvHeader() {
  return "No.,投稿日時 (" + ZoneName() +
         "),名前,合計 (秒),Pass 1 (秒),Pass 2 (秒),Pass 3 (秒),Pass 4 (秒),Pass 5 (秒),FPS,CPU,クロック,OS,コメント,CPU 名\r\n";
}

std::string CsvLine(const Post& p) {
  const RunFigures& f = p.figures;
  std::string line = std::to_string(p.id) + "," + LocalTime(p.created) + "," + CsvField(p.name, true) + "," +
                     FigureText(f.total);
  for (double pass : f.passes) line += "," + FigureText(pass);
  line += "," + FigureText(f.fps) + "," + CsvField(f.cpu, true) + "," + CsvField(f.clock, true) + "," +
          CsvField(f.os, true) + "," + CsvField(p.comment, true) + "," +
          CsvField(p.processor, true) + "\r\n";
  return line;
}

}  // namespace k5::board
