// The HTTP client of `kavro5 --post` on Windows: WinHTTP, with the system's
// proxy settings.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>

#include "cli/post_command.h"

namespace k5 {

class WinPostTransport : public PostTransport {
 public:
  bool BoardFolder(const std::string& board_url, std::string& folder) override;
  PostAnswer Post(const std::string& url, std::string& body) override;

 private:
  // The board's address as WinHTTP needs it, from BoardFolder.
  bool https_ = false;
  std::wstring host_;
  INTERNET_PORT port_ = 0;
  std::wstring api_path_;
};

}  // namespace k5
