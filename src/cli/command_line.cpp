/*
 * Turns the words after the program's name into an Options value, and holds the folder steps and
 * fixed texts that go with it. ParseCommandLine reads the words from left to right, with ParseRuns
 * checking a run count and QtOptionLength measuring Qt's options, and tests which options go
 * together once all words are read. The folder functions meet in the process's current folder:
 * ExpandHome resolves a leading ~, EnterFolder moves there, and TakeFolder locks whatever folder
 * is current by then. Wrong usage comes out as UsageError, folder trouble as Error.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"

namespace k5 {

namespace {

int ParseRuns(const std::string& value) {
  // Reached by "--runs=" with nothing behind it and by an empty word after "--runs".
  if (value.empty()) throw UsageError("option '--runs' needs a number");
  // strtol alone would accept leading blanks, a sign and trailing letters, so "+5", " 5" and "5x"
  // are refused here, while "007" passes and gives 7.
  for (char c : value)
    if (c < '0' || c > '9') throw UsageError("invalid number of runs '" + value + "'");
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would be taken for this number's.
  errno = 0;
  long n = std::strtol(value.c_str(), nullptr, 10);
  // ERANGE catches digits too many for a long; "0" gets past the digit check and is refused here.
  // The upper bound also keeps the cast to int exact.
  if (errno == ERANGE || n < 1 || n > 10000)
    throw UsageError("the number of runs must be from 1 to 10000, not '" + value + "'");
  return static_cast<int>(n);
}

// The options every Qt program takes (QGuiApplication, QApplication and the X11
// platform), in the spellings Qt accepts, and whether the next argument is their value.
struct QtOption {
  // Without its dash, as QtOptionLength compares it.
  const char* name;
  // Matters only when there is no '=': "-style Fusion" is two words, "-style=Fusion" one.
  bool takes_value;
};
// A wrong flag here shifts the reading of the rest of the line: were "style" marked false,
// "Fusion" would be refused as an unexpected argument.
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},     {"qwindowicon", true},   {"icon", true},
    {"qwindowtitle", true},    {"title", true},        {"session", true},       {"display", true},
    {"name", true},      {"visual", true},             {"style", true},         {"stylesheet", true},
    {"reverse", false},  {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},     {"qmljsdebugger", false},     {"dialogs", false},      {"fontengine", false},
};

// How many arguments from args[i] on belong to Qt: 0 when args[i] is not Qt's.
size_t QtOptionLength(const std::vector<std::string>& args, size_t i) {
  std::string arg = args[i];
  // Two dashes are cut to one, so both spellings meet the same table entry.
  if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
  if (arg.size() < 2 || arg[0] != '-') return 0;
  const size_t equals = arg.find('=');
  // For "-platform=xcb" the '=' is at 9, so the name is the 8 characters after the dash. Without
  // '=' it is all that follows the dash.
  const std::string name = arg.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
  for (const QtOption& option : kQtOptions) {
    if (name != option.name) continue;
    if (equals != std::string::npos || !option.takes_value) return 1;
    // The next word counts as the value even if it starts with a dash. When the line ends here the
    // answer is 1, so the caller does not step past the end.
    return i + 1 < args.size() ? 2 : 1;
  }
  return 0;
}

}  // namespace

// With home "/home/u", "~/KAVRO5" gives "/home/u/KAVRO5": substr(1) drops the ~ and keeps the
// slash. Other forms, such as "~name/x" or a ~ further in, come back unchanged.
std::string ExpandHome(const std::string& dir, const std::string& home) {
  if (dir == "~") return home;
  if (dir.rfind("~/", 0) == 0) return home + dir.substr(1);
  return dir;
}

// The change holds for the whole process, so relative names used afterwards mean files in `dir`. A
// ~ is not expanded here: ExpandHome has to come first, or a folder really named "~" is looked
// for, or made.
void EnterFolder(const std::string& dir, bool create) {
  if (create) {
    std::error_code error;
    // A folder that exists already is no error. The error_code form is used so that a failure
    // becomes this program's Error and not a filesystem exception.
    std::filesystem::create_directories(dir, error);
    if (error) throw Error("フォルダ " + dir + " を作れません: " + error.message());
  }
  std::error_code error;
  std::filesystem::current_path(std::filesystem::path(std::u8string(dir.begin(), dir.end())), error);
  if (error) throw Error("フォルダ " + dir + " に移れません: " + error.message());
}

// Throws at the first word that fits no branch or lacks its value; a repeated option overwrites
// its earlier value. The order of the branches counts: "--name" is tested before Qt's table, which
// has a "name" too, so "--name" sets the poster's name while "-name" goes to Qt.
Options ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  // Options::runs is 1 by default, so the number alone cannot tell "--runs 1" from no --runs at
  // all.
  bool runs_given = false;
  std::string post_option;  // the last option that only --post takes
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
    } else if (arg == "-C" || arg == "--folder") {
      // An empty folder is refused because an empty Options::folder stands for no -C.
      if (i + 1 >= args.size() || args[i + 1].empty())
        throw UsageError("option '" + arg + "' needs a folder");
      o.folder = args[++i];
    } else if (arg.rfind("--folder=", 0) == 0) {
      o.folder = arg.substr(9);
      if (o.folder.empty()) throw UsageError("option '--folder' needs a folder");
    } else if (arg == "--post") {
      o.post = true;
      // The address is optional: the next word, unless it is another option.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') o.post_url = args[++i];
    } else if (arg == "--name") {
      if (i + 1 >= args.size()) throw UsageError("option '--name' needs a name");
      o.name = args[++i];
      post_option = "--name";
    } else if (arg == "--comment") {
      if (i + 1 >= args.size()) throw UsageError("option '--comment' needs a text");
      o.comment = args[++i];
      // `arg` still refers to the option's own word, although `i` has moved on to the text.
      post_option = arg;
    } else if (arg == "--delete-key") {
      o.delete_key = true;
      post_option = arg;
    } else if (arg == "--show-private") {
      o.show_private = true;
      post_option = arg;
    } else if (const size_t qt = QtOptionLength(args, i); qt > 0) {
      // The loop's ++i makes the last step: for "-style Fusion" the length is 2, so `i` moves by 1
      // here and by 1 there.
      i += qt - 1;  // QApplication applies it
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
  // Help and version win over the combination rules below, so "--run --history --help" still shows
  // the help. An unknown word has already thrown in the loop.
  if (o.help || o.version) return o;
  if (o.run && o.history) throw UsageError("'--run' and '--history' cannot be used together");
  if (o.post && (o.run || o.history))
    throw UsageError("'--post' cannot be used with '--run' or '--history'");
  // --run and --history are ruled out beside --post by now, so there is nothing left for --json to
  // print.
  if (o.post && o.json) throw UsageError("'--json' needs '--run' or '--history'");
  // Checked after the loop so that --post may stand before or after its options. "--name A
  // --comment B" without --post names --comment, the last one seen.
  if (!post_option.empty() && !o.post) throw UsageError("'" + post_option + "' needs '--post'");
  if (!o.run) {
    // These rules also cover --history and --post, as neither can stand with --run here.
    if (runs_given) throw UsageError("'--runs' needs '--run'");
    if (o.quiet) throw UsageError("'--quiet' needs '--run'");
    if (o.uncached) throw UsageError("'--uncached' needs '--run'");
    if (o.json && !o.history) throw UsageError("'--json' needs '--run' or '--history'");
  }
  return o;
}

// Locks ".", so a folder given with -C must be entered before this call. Only held_elsewhere stops
// the program; any other result of Take lets it go on.
void TakeFolder(FolderLock& lock) {
  CheckCp932Converter();
  if (lock.Take(".") != FolderLock::Result::held_elsewhere) return;
  std::error_code error;
  // The error_code form does not throw, so a folder whose path cannot be read still gets the
  // message about the other program, with "." in place of the path.
  const std::string folder = std::filesystem::current_path(error).string();
  throw Error("このフォルダでは別の KAVRO5 が実行中です（フォルダ " +
              ControlsAsUnderscores(error ? std::string(".") : folder) +
              "）。それが終わるのを待つか、別のフォルダで実行してください。");
}

// Written by hand, not built from the parser: an option added to or changed in ParseCommandLine
// needs its line here too.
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
         "  -C, --folder DIR\n"
         "                 work in DIR instead of the current folder, making it first\n"
         "                 if it is missing; a leading ~ stands for the home folder\n"
         "                 (the desktop entry uses ~/KAVRO5)\n"
         "  --post [URL]   post the newest run of KAVRO5.TXT to the results board at\n"
         "                 URL (default: $KAVRO5_BOARD_URL, else the built-in address)\n"
         "                 and print the new post's address\n"
         "  --name NAME    with --post: the name shown with the post\n"
         "  --comment TEXT with --post: a comment shown with the post\n"
         "  --delete-key   with --post: give the post a delete key, read from\n"
         "                 $KAVRO5_DELETE_KEY or else typed at the terminal (not shown)\n"
         "  --show-private with --post: post the values of # Computer Name and\n"
         "                 # Current Dir, which are otherwise replaced by (hidden)\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Each run writes KAVRO5.TXT and KAVRO5.HTM in the current folder, or in DIR\n"
         "of -C (newest run first), and about 900 MB of work files K5I*.BMP there,\n"
         "erased at the end of the run. Started from the applications menu, the\n"
         "program works in the folder KAVRO5 of your home folder.\n"
         "Qt's own options (-platform, -style, -display, ...) are accepted too.\n"
         "Exit status: 0 on success, 1 when a run fails, 2 on a usage error.\n";
}

std::string VersionText() { return std::string("kavro5 ") + KAVRO5_VERSION + "\n"; }

}  // namespace k5
