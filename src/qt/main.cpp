// Program start: the title, the three windows, then the desktop's message loop
// or (with --run) one whole run on the offscreen platform.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/headless.h"
#include "cli/progress.h"
#include "cli/start_up.h"
#include "cli/stderr_errors.h"
#include "core/program.h"
#include "core/work_images.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "platform/cp932_wide.h"
#include "platform/cpu.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"
#include "platform/guard.h"
#include "qt/app_setup.h"
#include "qt/board_post.h"
#include "qt/board_window.h"
#include "qt/clipboard.h"
#include "qt/error_box.h"
#include "qt/main_window.h"
#include "qt/system_source.h"
#include "qt/test_window.h"
#include "qt/time_source.h"

namespace {

// Headless, standard error carries the run's one error line and nothing else:
// Qt's own notes (no runtime folder, no raise() on this platform) are dropped.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "kavro5: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  k5::StartUp start = k5::StartProgram(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
  if (start.exit_status) return *start.exit_status;
  const k5::Options& options = start.options;
  const std::string& folder = start.folder;
  if (options.post) {
    QCoreApplication app(argc, argv);  // the network needs an event loop, no display
    k5::QtPostTransport transport;
    return k5::PostCommand(options, folder, k5::BoardUrl().toStdString(), transport, stdout, stderr);
  }

  const bool headless = options.run;
  if (headless) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
  }

  k5::PrepareBoardBrowser();
  QApplication app(argc, argv);
  k5::SetUpApplication(app);
  k5::PrepareCp932ToUtf16();  // once, before any run's Pass I

  k5::Program program;
  k5::QtTimeSource time;
  k5::TscCounter tsc;
  program.time = &time;
  program.tsc = &tsc;
  k5::QtSystemSource system;
  program.system = &system;

  k5::StderrErrorSink stderr_errors;
  k5::MessageBoxErrorSink box_errors;
  k5::ErrorSink& errors = headless ? static_cast<k5::ErrorSink&>(stderr_errors) : box_errors;

  k5::FolderLock folder_lock;
  if (!k5::TakeWorkFolder(folder, folder_lock, errors,
                          headless && !options.quiet && isatty(STDERR_FILENO)
                              ? "\nkavro5: interrupted\n"  // below the progress line
                              : "kavro5: interrupted\n"))
    return 1;

  k5::TForm1 form1(program, errors, /*ask_on_close=*/!headless);  // runs INIT
  k5::TForm2 form2(&form1);
  program.test = &form2;
  k5::TForm3 form3;
  form1.SetButton2Handler([&form3] { form3.Button2Click(); });

  if (headless) {
    program.uncached = options.uncached;
    // A progress line only where someone watches it.
    std::unique_ptr<k5::ProgressLine> progress;
    if (!options.quiet && isatty(STDERR_FILENO)) {
      progress = std::make_unique<k5::ProgressLine>(form2, stderr);
      program.test = progress.get();
      stderr_errors.SetBeforePrint([&progress] { progress->Finish(); });
    }
    form1.show();
    return k5::RunHeadless(
        program, options, [&] { return k5::Guard(errors, [&program] { k5::Button1Click(program); }); },
        stdout, [&] {
          if (progress) progress->Finish();
        });
  }

  k5::QtClipboard clipboard;  // the desktop only: a headless run has no clipboard
  program.clipboard = &clipboard;
  form1.show();
  return app.exec();
}
