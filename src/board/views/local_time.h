// The zone the pages show times in, and stored times shown in it.
#pragma once

#include <string>
#include <string_view>

namespace k5::board {

// The zone the pages show times in (an IANA name); false when there is no such zone.
bool SetTimeZone(const std::string& zone);
// Its name, as the pages' column headers give it ("Asia/Tokyo", or "UTC" without tzdata).
std::string ZoneName();
// A stored time ("YYYY-MM-DD HH:MM:SS", UTC) in that zone.
std::string LocalTime(const std::string& utc);
// The same without a string of its own: the text in `out`, or `utc` itself.
std::string_view LocalTimeChars(const std::string& utc, char (&out)[64]);

}  // namespace k5::board
