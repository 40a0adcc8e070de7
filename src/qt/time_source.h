// The system clock with the user's regional date and time formats.
#pragma once

#include "platform/time_source.h"

namespace k5 {

class QtTimeSource : public SystemTimeSource {
 public:
  std::string ShortDateText() override;
  std::string LongTimeText() override;
};

}  // namespace k5
