#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace k5 {

namespace {

int ParseRuns(const std::string& value) {
  if (value.empty()) throw UsageError("option '--runs' needs a number");
  for (char c : value)
    if (c < '0' || c > '9') throw UsageError("invalid number of runs '" + value + "'");
  errno = 0;
  long n = std::strtol(value.c_str(), nullptr, 10);
  if (errno == ERANGE || n < 1 || n > 10000)
    throw UsageError("the number of runs must be from 1 to 10000, not '" + value + "'");
  return static_cast<int>(n);
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  bool runs_given = false;
  bool name_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--run") {
      o.run = true;
    } else if (arg == "--runs") {
      if (i + 1 >= args.size()) throw UsageError("option '--runs' needs a number");
      o.runs = ParseRuns(args[++i]);
      runs_given = true;
    } else if (arg.rfind("--runs=", 0) == 0) {
      o.runs = ParseRuns(arg.substr(7));
      runs_given = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
    } else if (arg == "--uncached") {
      o.uncached = true;
    } else if (arg == "--history") {
      o.history = true;
    } else if (arg == "--post") {
      o.post = true;
      // The address is optional: the next word, unless it is another option.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') o.post_url = args[++i];
    } else if (arg == "--name") {
      if (i + 1 >= args.size()) throw UsageError("option '--name' needs a name");
      o.name = args[++i];
      name_given = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version" || arg == "-V") {
      o.version = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      throw UsageError("unexpected argument '" + arg + "'");
    }
  }
  if (o.help || o.version) return o;
  if (o.run && o.history) throw UsageError("'--run' and '--history' cannot be used together");
  if (o.post && (o.run || o.history))
    throw UsageError("'--post' cannot be used with '--run' or '--history'");
  if (o.post && o.json) throw UsageError("'--json' needs '--run' or '--history'");
  if (name_given && !o.post) throw UsageError("'--name' needs '--post'");
  if (!o.run) {
    if (runs_given) throw UsageError("'--runs' needs '--run'");
    if (o.quiet) throw UsageError("'--quiet' needs '--run'");
    if (o.uncached) throw UsageError("'--uncached' needs '--run'");
    if (o.json && !o.history) throw UsageError("'--json' needs '--run' or '--history'");
  }
  return o;
}

std::string UsageText() {
  return "Usage: kavro5 [OPTION]...\n"
         "KAVRO5 desktop benchmark: times text drawing, single-pixel access, square\n"
         "splitting, rectangle filling and reading screen snapshots back from disk.\n"
         "\n"
         "Without options the program opens its main window; START runs the benchmark.\n"
         "\n"
         "  --run          do one whole run without a display, in the current folder,\n"
         "                 and print the run's text report\n"
         "  --runs N       with --run: N runs in a row, then a summary of each pass\n"
         "                 (median, minimum, maximum, coefficient of variation)\n"
         "  --json         with --run or --history: print JSON instead of text\n"
         "  -q, --quiet    with --run: no progress line on standard error\n"
         "  --uncached     with --run: drop each work image from the page cache after\n"
         "                 writing it, so that Pass V reads from the disk\n"
         "  --history      compare the runs kept in KAVRO5.TXT of the current folder\n"
         "  --post [URL]   post the newest run of KAVRO5.TXT to the results board at\n"
         "                 URL (default: $KAVRO5_BOARD_URL, else the built-in address)\n"
         "                 and print the new post's address\n"
         "  --name NAME    with --post: the name shown with the post\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Each run writes KAVRO5.TXT and KAVRO5.HTM in the current folder (newest run\n"
         "first) and about 500 MB of work files K5I*.BMP, erased at the end of the run.\n"
         "Exit status: 0 on success, 1 when a run fails, 2 on a usage error.\n";
}

std::string VersionText() { return std::string("kavro5 ") + KAVRO5_VERSION + "\n"; }

}  // namespace k5
