// What a request passes before its handler: the base path, the per-client
// rate, and for a POST its content type and where it comes from.
#pragma once

#include "board/http.h"
#include "board/handlers/site.h"

namespace k5::board {

// False when the request is answered here already (redirect, 404, 429, 403, 415).
bool Admit(Site& site, http::Request& req, http::Response& res);

// The client a limit counts against: the peer, or behind a proxy we were told
// to trust, the address that proxy appended last (what comes before it, the
// client wrote itself). IPv6 clients count by their /64.
std::string ClientOf(const Settings& settings, const http::Request& req);

// An answer the HTTP layer makes itself (400, 413, 414, 431, 500), with its
// message; all but 500 are counted against the sender's rate of reads.
void Refuse(Site& site, const http::Request& req, http::Response& res, int status);

}  // namespace k5::board
