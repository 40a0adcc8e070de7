// Which address goes to which handler: the table in routes.cpp, and the
// dispatch that finds a request's route (or answers 404 or 405).
#pragma once

#include "board/http.h"
#include "board/handlers/site.h"

namespace k5::board {

void Dispatch(Site& site, http::Request& req, http::Response& res);

}  // namespace k5::board
