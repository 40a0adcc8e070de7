// Every figure on the screen and in the reports is made here, as text.
#pragma once

#include <string>

namespace k5 {

class MainView;

// The shortest decimal text with at most 15 significant digits ("0", "1234.5",
// "5E-5", "1E15"), with "." as the decimal separator.
std::string GeneralNumberText(double value);

// The value cut (never rounded) to 2 or 4 decimals after the 15-digit step.
std::string FMT2(double value);
std::string FMT4(double value);

// The seconds between two times of day (day fractions), as FMT2 text; a
// negative difference (midnight passed) gets one day added before the division.
std::string SECONDS_TEXT(double difference);

// A shown figure read back as a number; ConversionError for anything else.
long double ParseShownNumber(const std::string& text);

// Sums the five pass read-outs into the total read-out and repaints at once.
void SHOW_TOTAL(MainView& view);

}  // namespace k5
