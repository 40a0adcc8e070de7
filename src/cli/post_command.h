// `kavro5 --post`: the newest run of KAVRO5.TXT sent to the results board, so a
// rack of machines without displays can report to one board. The command is the
// same on every system; each front end gives only its HTTP client.
#pragma once

#include <cstdio>
#include <string>

#include "cli/command_line.h"

namespace k5 {

// What the board (or the network) said to one POST.
struct PostAnswer {
  int status = 0;     // the HTTP status; 0: no answer came
  std::string body;   // the answer's body, as far as it was read
  std::string why;    // the client's own words for a failure or an answer other than 201
};

// The HTTP client of --post: Qt Network on Linux, WinHTTP on Windows.
class PostTransport {
 public:
  virtual ~PostTransport() = default;
  // The board's own folder ("http://host:port/path/", ending in '/') of
  // `board_url`; false for anything but an absolute http(s) address with a host.
  virtual bool BoardFolder(const std::string& board_url, std::string& folder) = 0;
  // POSTs the JSON `body` to `url`. The body may carry the delete key: a client
  // that can may wipe it once it is sent.
  virtual PostAnswer Post(const std::string& url, std::string& body) = 0;
};

// Posts as `options` say (--name, --comment, --delete-key, --show-private) to
// the board at --post's address, else `default_url`, from `folder` (-C) when
// given, and prints the new post's address on `out`. Errors go to `err` as one
// line. Returns the exit status: 0, or 1 on any failure.
int PostCommand(const Options& options, const std::string& folder, const std::string& default_url,
                PostTransport& transport, std::FILE* out, std::FILE* err);

}  // namespace k5
