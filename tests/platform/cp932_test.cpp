#include "platform/cp932.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "../support/fault_switches.h"

namespace k5 {
namespace {

TEST(Cp932, RoundTripsTheProgramsTexts) {
  struct Case {
    const char* utf8;
    std::string cp932;
  } cases[] = {
      {"Pass Ⅰ", "Pass \x87\x54"},  // the roman numerals exist only in CP932
      {"Ⅴ", "\x87\x58"},
      {"ア", "\x83\x41"},
      {"ｱ", "\xB1"},
      {"～", "\x81\x60"},  // CP932's wave dash mapping (U+FF5E)
      {"KAVRO5", "KAVRO5"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToCp932(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(ToUtf8(c.cp932), c.utf8) << c.utf8;
  }
  EXPECT_EQ(ToCp932("KAVRO5 Working...   ＫＡＶＲＯ５計測中。。。        ").size(), 52u);
}

TEST(Cp932, WhatDoesNotConvertBecomesAQuestionMark) {
  EXPECT_EQ(ToCp932("a😀b"), "a?b");            // no such character in CP932
  EXPECT_EQ(ToCp932("a\xC3(b"), "a?(b");         // broken UTF-8
  EXPECT_EQ(ToCp932("x\xE3\x81"), "x?");         // cut short at the end
  EXPECT_EQ(ToUtf8("a\x81\x20" "b"), "a? b");    // lead byte with a bad trail
  EXPECT_EQ(ToUtf8("a\xA0z"), "a?z");            // 0xA0 is not a character
  EXPECT_EQ(ToUtf8("end\x83"), "end?");          // lone lead byte at the end
  EXPECT_EQ(ToUtf8(std::string("n\0l", 3)), std::string("n\0l", 3));
}

}  // namespace
}  // namespace k5

namespace k5 {
namespace {

TEST(Cp932, StartUpCheckFindsAMissingConverter) {
  EXPECT_NO_THROW(CheckCp932Converter());
  test::FaultSwitchesOff faults_off;
  Cp932Faults::converter_missing = true;
  try {
    CheckCp932Converter();
    ADD_FAILURE() << "a missing converter went unnoticed";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("CP932"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace k5
