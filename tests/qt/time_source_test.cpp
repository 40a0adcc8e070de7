/*
 * Pins down what TimeFormatWithoutZone makes of a time format. Hand-written formats fix exact
 * results, four locales show the finished text, and a sweep over Qt's locales checks general rules
 * where no exact text is listed.
 */
#include "qt/time_source.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTime>

namespace k5 {
namespace {

TEST(TimeFormatWithoutZone, TakesOutTheZoneAndWhatSetItOff) {
  struct Case {
    const char* format;
    const char* without_zone;
  } cases[] = {
      {"HH:mm:ss t", "HH:mm:ss"},
      {"h:mm:ss AP t", "h:mm:ss AP"},
      {"H時mm分ss秒 t", "H時mm分ss秒"},
      {"t HH:mm:ss", "HH:mm:ss"},
      {"HH:mm:ss (t)", "HH:mm:ss"},
      {"HH:mm:ss [tttt]", "HH:mm:ss"},
      {"HH:mm:ss\u00a0t", "HH:mm:ss"},
      {"HH:mm:ss", "HH:mm:ss"},
      {"HH 'at' mm 't' ss t", "HH 'at' mm 't' ss"},  // quoted text stays
      {"HH:mm:ss 'o''clock' t", "HH:mm:ss 'o''clock'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeFormatWithoutZone(QString::fromUtf8(c.format)).toStdString(), c.without_zone)
        << c.format;
  }
}

// What a user of these locales sees in the reports and in STAT.
TEST(TimeFormatWithoutZone, LongTimeOfCommonLocales) {
  // An hour past noon tells the 12-hour formats from the 24-hour ones: 11 PM against 23.
  const QTime late(23, 59, 59);
  struct Case {
    const char* locale;
    const char* text;
  } cases[] = {
      {"ja_JP", "23時59分59秒"},
      {"en_US", "11:59:59 PM"},
      {"de_DE", "23:59:59"},
      {"C", "23:59:59"},
  };
  for (const Case& c : cases) {
    const QLocale locale(c.locale);
    const QString format = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
    EXPECT_EQ(locale.toString(late, format).toStdString(), c.text) << c.locale;
  }
}

// Every locale Qt knows keeps its seconds and loses its zone.
TEST(TimeFormatWithoutZone, NoLocaleKeepsAZone) {
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QString format = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
    QString unquoted;
    bool quoted = false;
    // Quoted text is literal and may hold a t or an s, so only the rest is tested. A doubled ''
    // flips the flag twice and changes nothing.
    for (QChar c : format) {
      if (c == u'\'') quoted = !quoted;
      else if (!quoted) unquoted += c;
    }
    EXPECT_FALSE(unquoted.contains(u't')) << locale.name().toStdString() << " " << format.toStdString();
    EXPECT_TRUE(unquoted.contains(u's')) << locale.name().toStdString() << " " << format.toStdString();
    // Fails if a blank stays behind at either end.
    EXPECT_EQ(format, format.trimmed()) << locale.name().toStdString();
  }
}

}  // namespace
}  // namespace k5
