// kavro5-board: the results board where users publish and compare runs.
#include <QCoreApplication>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "board/views/local_time.h"
#include "board/store/store.h"
#include "platform/cp932.h"

namespace {

const char kUsage[] =
    "Usage: kavro5-board [OPTION]...\n"
    "  or:  kavro5-board delete N [--db ...]\n"
    "The KAVRO5 results board: a web server where users publish and compare runs.\n"
    "'delete N' removes post number N from the database, for the board's keeper.\n"
    "\n"
    "  --listen HOST:PORT       address to listen on (default 127.0.0.1:8080;\n"
    "                           port 0 picks a free one)\n"
    "  --db FILE|postgresql://USER@HOST:PORT/NAME\n"
    "                           SQLite file (default kavro5-board.sqlite) or a\n"
    "                           PostgreSQL database; what the address leaves out\n"
    "                           comes from PGHOST, PGUSER, PGPASSWORD, ...\n"
    "  --trust-proxy            take the client's address from X-Forwarded-For\n"
    "                           (only behind a proxy that sets it)\n"
    "  --posts-per-minute N     posts a client may make a minute (default 20, 0: no limit)\n"
    "  --key-hashes-per-minute N\n"
    "                           delete-key hashes the whole board makes a minute\n"
    "                           (default 240, about half a core; 0: no limit)\n"
    "  --reads-per-minute N     pages a client may read a minute (default 600, 0: no limit)\n"
    "  --threads N              requests answered at once (default 8); each thread\n"
    "                           serves many connections, slow ones hold none\n"
    "  --max-connections N      connections open at once (default 1000)\n"
    "  --max-connections-per-client N\n"
    "                           connections one client address may hold (default 16;\n"
    "                           IPv6 counts per /64; with --trust-proxy the proxy limits)\n"
    "  --search-rows N          rows of the ranking a search with many matches reads\n"
    "                           for one page (default 20000)\n"
    "  --request-timeout SECONDS\n"
    "                           time for a request's headers and body (default 20)\n"
    "  --base-path PATH         serve below PATH, as a proxy forwards it (default /)\n"
    "  --time-zone ZONE         zone of the times on the pages (default Asia/Tokyo)\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "It prints \"listening on http://HOST:PORT/\" on standard output once it answers.\n";

[[noreturn]] void Usage(const std::string& message) {
  std::fprintf(stderr, "kavro5-board: %s\nTry 'kavro5-board --help' for more information.\n", message.c_str());
  std::exit(2);
}

int Count(const std::string& option, const std::string& value, int min, int max) {
  char* end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || n < min || n > max)
    Usage("option '" + option + "' needs a number from " + std::to_string(min) + " to " + std::to_string(max));
  return int(n);
}

k5::board::Settings ParseSettings(int argc, char** argv, int64_t& delete_id) {
  k5::board::Settings s;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "delete") {
    if (argc < 3) Usage("'delete' needs the number of a post");
    char* end = nullptr;
    const long long id = std::strtoll(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || id < 1) Usage("'delete' needs the number of a post, not '" + std::string(argv[2]) + "'");
    delete_id = id;
    first = 3;
  }
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage("option '" + arg + "' needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--listen") {
      const std::string listen = value();
      const size_t colon = listen.rfind(':');
      if (colon == std::string::npos || colon == 0) Usage("'--listen' needs HOST:PORT, not '" + listen + "'");
      s.host = listen.substr(0, colon);
      if (s.host.size() > 2 && s.host.front() == '[' && s.host.back() == ']') s.host = s.host.substr(1, s.host.size() - 2);
      s.port = Count("--listen", listen.substr(colon + 1), 0, 65535);
    } else if (arg == "--db") {
      s.db = value();
      if (s.db.empty()) Usage("'--db' needs a file name or a postgresql:// address");
    } else if (arg == "--trust-proxy") {
      s.trust_proxy = true;
    } else if (arg == "--posts-per-minute") {
      s.posts_per_minute = Count(arg, value(), 0, 1000000);
    } else if (arg == "--key-hashes-per-minute") {
      s.key_hashes_per_minute = Count(arg, value(), 0, 1000000);
    } else if (arg == "--reads-per-minute") {
      s.reads_per_minute = Count(arg, value(), 0, 1000000);
    } else if (arg == "--time-zone") {
      const std::string zone = value();
      if (!k5::board::SetTimeZone(zone)) Usage("unknown time zone '" + zone + "'");
    } else if (arg == "--threads") {
      s.threads = Count(arg, value(), 1, 256);
    } else if (arg == "--max-connections") {
      s.max_connections = Count(arg, value(), 1, 100000);
    } else if (arg == "--max-connections-per-client") {
      s.max_connections_per_client = Count(arg, value(), 0, 100000);
    } else if (arg == "--search-rows") {
      s.search_rows = Count(arg, value(), 100, 100000000);
    } else if (arg == "--request-timeout") {
      s.request_seconds = Count(arg, value(), 1, 3600);
    } else if (arg == "--base-path") {
      std::string path = value();
      if (path.empty() || path[0] != '/' || path.find_first_of("?#\"\\<>") != std::string::npos)
        Usage("'--base-path' needs a path such as /kavro5/");
      if (path.back() != '/') path += '/';
      s.base_path = path;
    } else {
      Usage("unknown option '" + arg + "'");
    }
  }
  return s;
}

k5::board::Board* running = nullptr;

void StopOnSignal(int) {
  if (running) running->Stop();
}

}  // namespace

// The keeper's removal of a post, on the same database the board serves.
int DeletePost(const std::string& db, int64_t id) {
  k5::board::Store store(db);
  if (!store.Remove(id)) {
    std::fprintf(stderr, "kavro5-board: there is no post %lld\n", static_cast<long long>(id));
    return 1;
  }
  std::printf("kavro5-board: post %lld deleted\n", static_cast<long long>(id));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  // Every answer is built in fresh buffers on several threads. By default glibc
  // gives that memory back to the system after each request, and each give-back
  // makes every core drop its address cache: a third of a page's cost under load.
  // Keep up to 16 MB in hand and take buffers below 4 MB from the heap.
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  int64_t delete_id = 0;
  const k5::board::Settings settings = ParseSettings(argc, argv, delete_id);
  QCoreApplication app(argc, argv);  // Qt SQL finds its drivers through it

  try {
    // Posts are read as CP932 reports: without the converter every one would be garbled.
    k5::CheckCp932Converter();
    if (delete_id > 0) return DeletePost(settings.db, delete_id);
    k5::board::Store store(settings.db);
    store.SetSearchRows(settings.search_rows);
    k5::board::Board board(settings, store);
    const int port = board.Bind();
    if (port < 0) {
      std::fprintf(stderr, "kavro5-board: cannot listen on %s:%d\n", settings.host.c_str(), settings.port);
      return 1;
    }
    running = &board;
    std::signal(SIGTERM, StopOnSignal);
    std::signal(SIGINT, StopOnSignal);
    const bool v6 = settings.host.find(':') != std::string::npos;
    std::printf("kavro5-board: listening on http://%s%s%s:%d/\n", v6 ? "[" : "", settings.host.c_str(),
                v6 ? "]" : "", port);
    std::fflush(stdout);
    board.Serve();
    running = nullptr;
  } catch (const std::exception& e) {  // the store, or the CP932 check
    std::fprintf(stderr, "kavro5-board: %s\n", e.what());
    return 1;
  }
  return 0;
}
