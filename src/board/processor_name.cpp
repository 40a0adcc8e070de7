#include "board/processor_name.h"

#include <algorithm>

#include <QRegularExpression>
#include <QString>

namespace k5::board {

namespace {

QString Utf16(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Cyrillic and Greek letters drawn as Latin ones.
constexpr struct {
  char16_t from;
  char to;
} kLookalikes[] = {
    {u'А', 'A'}, {u'В', 'B'}, {u'Е', 'E'}, {u'К', 'K'}, {u'М', 'M'}, {u'Н', 'H'}, {u'О', 'O'}, {u'Р', 'P'},
    {u'С', 'C'}, {u'Т', 'T'}, {u'У', 'Y'}, {u'Х', 'X'}, {u'І', 'I'}, {u'Ј', 'J'}, {u'Ѕ', 'S'}, {u'а', 'a'},
    {u'е', 'e'}, {u'о', 'o'}, {u'р', 'p'}, {u'с', 'c'}, {u'у', 'y'}, {u'х', 'x'}, {u'і', 'i'}, {u'ј', 'j'},
    {u'ѕ', 's'}, {u'һ', 'h'}, {u'ԁ', 'd'}, {u'ӏ', 'l'},
    {u'Α', 'A'}, {u'Β', 'B'}, {u'Ε', 'E'}, {u'Ζ', 'Z'}, {u'Η', 'H'}, {u'Ι', 'I'}, {u'Κ', 'K'}, {u'Μ', 'M'},
    {u'Ν', 'N'}, {u'Ο', 'O'}, {u'Ρ', 'P'}, {u'Τ', 'T'}, {u'Υ', 'Y'}, {u'Χ', 'X'}, {u'α', 'a'}, {u'ι', 'i'},
    {u'κ', 'k'}, {u'ν', 'v'}, {u'ο', 'o'}, {u'ρ', 'p'}, {u'υ', 'u'},
};

// One spelling of a text for grouping: compatibility forms (full-width letters,
// no-break spaces) as their plain ones, then, in a word that has Latin letters
// or digits, the lookalike letters as Latin; a word wholly in another script
// stays as it is. NFKC may lengthen a text ("㍿" is four letters): kept to
// the room of the text or of a name sent, whichever is larger.
QString Folded(const QString& text) {
  QString out = text.normalized(QString::NormalizationForm_KC);
  const qsizetype room = std::max<qsizetype>(text.size(), qsizetype(kMaxProcessorName));
  if (out.size() > room) out.truncate(out[room - 1].isHighSurrogate() ? room - 1 : room);
  auto in_word = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
  for (qsizetype start = 0; start < out.size();) {
    if (!in_word(out[start])) {
      ++start;
      continue;
    }
    qsizetype end = start;
    bool latin = false;
    for (; end < out.size() && in_word(out[end]); ++end)
      latin = latin || (out[end].unicode() < 0x80 && out[end].isLetterOrNumber()) || out[end].script() == QChar::Script_Latin;
    for (qsizetype i = start; latin && i < end; ++i)
      for (const auto& l : kLookalikes)
        if (out[i].unicode() == l.from) out[i] = QChar(l.to);
    start = end;
  }
  return out;
}

}  // namespace

std::string NormalizedProcessorName(std::string_view name) {
  // Compiled once: each post passes here.
  static const QRegularExpression kMarks(R"(\((R|TM|C)\)|[®™©])", QRegularExpression::CaseInsensitiveOption);
  // The marks go before NFKC too, which spells "™" as "TM".
  QString text = Folded(Utf16(name).replace(kMarks, ""));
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
  return normal.empty() ? CpuTextWithoutClock(Folded(Utf16(cpu)).toStdString()) : normal;
}

}  // namespace k5::board
