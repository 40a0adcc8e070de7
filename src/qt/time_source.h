// The system clock with the user's regional date and time formats.
#pragma once

#include <QString>

#include "platform/time_source.h"

namespace k5 {

class QtTimeSource : public SystemTimeSource {
 public:
  std::string ShortDateText() override;
  std::string LongTimeText() override;  // the regional long time format, without a time zone
};

// A Qt time format with its time-zone fields taken out, with the space or
// brackets that stood around them; quoted text is kept as it is.
QString TimeFormatWithoutZone(const QString& format);

}  // namespace k5
