// What every answer carries: the security headers, links moved below the base
// path, and for a page anyone may keep, its tag and 304 when it is unchanged.
#pragma once

#include "board/http.h"
#include "board/settings.h"

namespace k5::board {

// A shared cache (the nginx site's) may answer for the board for 10 s; a browser
// asks each time, with the tag, so a visitor sees their own post at once.
void Cacheable(http::Response& res);

// The last touch on every answer, once.
void FinishHeaders(const Settings& settings, const http::Request& req, http::Response& res);

}  // namespace k5::board
