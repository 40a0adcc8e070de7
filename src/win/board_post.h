// `kavro5 --post`: the newest run of KAVRO5.TXT sent to the results board, so a
// rack of machines without displays can report to one board. WinHTTP carries
// it; what is sent and said is shared with the Linux program.
#pragma once

#include <cstdio>
#include <string>

#include "cli/post_request.h"

namespace k5 {

// Posts to the board at `board_url` (its API lies at "api/runs" below it) as
// `request` says, and prints the new post's address on `out`. Errors go to `err`
// as one line. Returns the exit status: 0, or 1 on any failure.
int PostCommand(const std::string& board_url, const PostRequest& request, std::FILE* out, std::FILE* err);

}  // namespace k5
