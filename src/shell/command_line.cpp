/*
 * Turns the argument list into an Options value and supplies the help and version texts. Parsing
 * only sets flags; acting on them, or on a thrown UsageError, is left to the caller.
 */
#include "shell/command_line.h"

namespace k5 {

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  // Flags accumulate: a repeat changes nothing, and --run with --help sets both. The first
  // unrecognised argument throws, so no partial Options comes back.
  for (const std::string& arg : args) {
    if (arg == "--run") {
      options.run = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version" || arg == "-V") {
      options.version = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" ends here too. The empty test guards arg[0] and sends an empty argument to the
      // other error.
      throw UsageError("unknown option '" + arg + "'");
    } else {
      throw UsageError("unexpected argument '" + arg + "'");
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: kavro5 [OPTION]...\n"
         "KAVRO5 desktop benchmark: times text drawing, single-pixel access, square\n"
         "splitting, rectangle filling and reading screen snapshots back from disk.\n"
         "\n"
         "Without options the program opens its main window; START runs the benchmark.\n"
         "\n"
         "  --run        do one whole run without a display, in the current folder,\n"
         "               and print the run's text report\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Each run writes KAVRO5.TXT and KAVRO5.HTM in the current folder (newest run\n"
         "first) and about 500 MB of work files K5I*.BMP, erased at the end of the run.\n"
         "Exit status: 0 on success, 1 when the run fails, 2 on a usage error.\n";
}

std::string VersionText() { return std::string("kavro5 ") + KAVRO5_VERSION + "\n"; }

}  // namespace k5
