// The HTTP client of `kavro5 --post` on Linux: Qt Network, in an event loop of
// its own (a QCoreApplication must exist; no display is needed).
#pragma once

#include "cli/post_command.h"

namespace k5 {

class QtPostTransport : public PostTransport {
 public:
  bool BoardFolder(const std::string& board_url, std::string& folder) override;
  PostAnswer Post(const std::string& url, std::string& body) override;
};

}  // namespace k5
