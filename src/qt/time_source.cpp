#include "qt/time_source.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "platform/cp932.h"

namespace k5 {

std::string QtTimeSource::ShortDateText() {
  return ToCp932(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
}

std::string QtTimeSource::LongTimeText() {
  return ToCp932(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat).toStdString());
}

}  // namespace k5
