// The zone the pages show times in, and stored times shown in it.
#pragma once

#include <string>

namespace k5::board {

// The zone the pages show times in (an IANA name); false when there is no such zone.
bool SetTimeZone(const std::string& zone);
// Its name, as the pages' column headers give it ("Asia/Tokyo", or "UTC" without tzdata).
std::string ZoneName();
// A stored time ("YYYY-MM-DD HH:MM:SS", UTC) in that zone.
std::string LocalTime(const std::string& utc);

}  // namespace k5::board
