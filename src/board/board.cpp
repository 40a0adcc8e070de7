// The board: the HTTP layer with the board's site behind it. Each request is
// admitted by the guards, dispatched by the routes and finished by the headers.
#include "board/board.h"

#include <algorithm>

#include "board/guards.h"
#include "board/headers.h"
#include "board/http.h"
#include "board/routes.h"
#include "board/handlers/site.h"

namespace k5::board {

struct Board::Impl : http::Handler {
  Site site;

  Impl(const Settings& s, Store& st) : site(s, st) {}

  bool Admit(http::Request& req, http::Response& res) override { return board::Admit(site, req, res); }
  void Handle(http::Request& req, http::Response& res) override { Dispatch(site, req, res); }
  void Refuse(const http::Request& req, http::Response& res, int status) override {
    board::Refuse(site, req, res, status);
  }
  void Finish(const http::Request& req, http::Response& res) override { FinishHeaders(site.settings, req, res); }
};

namespace {

http::Limits LimitsOf(const Settings& s) {
  http::Limits limits;
  limits.threads = s.threads;
  limits.max_connections = s.max_connections;
  // Behind the proxy every connection comes from it; the proxy limits its clients.
  limits.max_connections_per_client = s.trust_proxy ? 0 : s.max_connections_per_client;
  limits.max_header_connections_per_network = s.trust_proxy ? 0 : limits.max_header_connections_per_network;
  // A quarter of all, so the rest stays free for requests being answered; a
  // small board lets one client's browser open its usual few at once.
  limits.max_header_connections = std::max(s.max_connections / 4, std::min(s.max_connections, 16));
  limits.request_seconds = s.request_seconds;
  limits.idle_seconds = std::min(s.request_seconds, 10);
  limits.max_body = kMaxBody;
  return limits;
}

}  // namespace

Board::Board(const Settings& settings, Store& store)
    : impl_(std::make_unique<Impl>(settings, store)),
      server_(std::make_unique<http::Server>(LimitsOf(settings), *impl_)) {}
Board::~Board() = default;

int Board::Bind() { return server_->Bind(impl_->site.settings.host, impl_->site.settings.port); }
bool Board::Serve() { return server_->Serve(); }
void Board::Stop() { server_->Stop(); }

}  // namespace k5::board
