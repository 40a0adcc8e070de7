#include "qt/time_source.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "platform/cp932.h"

namespace k5 {

namespace {

bool IsSpace(QChar c) { return c.isSpace(); }  // also the no-break spaces some locales use

}  // namespace

QString TimeFormatWithoutZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'\'') {
      quoted = !quoted;  // '' inside or outside quotes toggles twice: a literal quote
      out += c;
      continue;
    }
    if (quoted || c != u't') {
      out += c;
      continue;
    }
    while (i + 1 < format.size() && format[i + 1] == u't') ++i;  // t, tt, ttt, tttt
    // The zone's own brackets go with it, then the space that set it off.
    const bool bracketed = !out.isEmpty() && (out.back() == u'(' || out.back() == u'[') &&
                           i + 1 < format.size() && (format[i + 1] == u')' || format[i + 1] == u']');
    if (bracketed) {
      out.chop(1);
      ++i;
    }
    if (!out.isEmpty() && IsSpace(out.back())) {
      while (!out.isEmpty() && IsSpace(out.back())) out.chop(1);
    } else {
      while (i + 1 < format.size() && IsSpace(format[i + 1])) ++i;
    }
  }
  return out;
}

std::string QtTimeSource::ShortDateText() {
  return ToCp932(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
}

std::string QtTimeSource::LongTimeText() {
  const QLocale locale = QLocale::system();
  const QString format = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
  return ToCp932(locale.toString(QTime::currentTime(), format).toStdString());
}

}  // namespace k5
