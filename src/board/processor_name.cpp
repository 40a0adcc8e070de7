#include "board/processor_name.h"

#include <QRegularExpression>
#include <QString>

namespace k5::board {

namespace {

QString Utf16(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

std::string NormalizedProcessorName(std::string_view name) {
  QString text = Utf16(name);
  // Compiled once: each post passes here.
  static const QRegularExpression kMarks(R"(\((R|TM|C)\)|[®™©])", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kBlanks(R"(\s+)");
  static const QRegularExpression kClock(R"(\s*@?\s*\d+(\.\d+)?\s*[GM]Hz$)", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kTail(R"(\s+((\d+|Dual|Quad|Six|Eight)-Core\s+)?(Processor|CPU)$)",
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kCpuWord(R"(\s+CPU(?=\s))");
  text.replace(kMarks, "");
  text.replace(kBlanks, " ");
  text = text.trimmed();
  // The clock and the words around it, from the end, as often as they repeat
  // ("... Processor 3.00GHz", "... CPU @ 2.60GHz").
  for (;;) {
    const QString before = text;
    text.remove(kClock);
    text.remove(kTail);
    text = text.trimmed();
    if (text == before) break;
  }
  text.replace(kCpuWord, "");
  return text.trimmed().toStdString();
}

std::string CpuTextWithoutClock(std::string_view cpu) {
  // As the report writes it: "(signature:clock)" or, without signature digits,
  // "(clock)"; whatever follows the parenthesis is kept.
  const size_t end = cpu.rfind("Hz)");
  if (end == std::string_view::npos) return std::string(cpu);
  const std::string_view inside = cpu.substr(0, end);
  const size_t open = inside.find_last_of(":(");
  if (open == std::string_view::npos || open + 1 == inside.size() ||
      inside.find_first_not_of("0123456789.MG", open + 1) != std::string_view::npos)
    return std::string(cpu);
  const std::string rest(cpu.substr(end + 3));
  if (inside[open] == ':') return std::string(cpu.substr(0, open)) + ")" + rest;
  return std::string(cpu.substr(0, open)) + rest;
}

std::string ProcessorGroup(std::string_view name, std::string_view cpu) {
  std::string normal = NormalizedProcessorName(name);
  return normal.empty() ? CpuTextWithoutClock(cpu) : normal;
}

}  // namespace k5::board
