// Program start: the title, the three windows, then the desktop's message loop
// or (with --run) one whole run on the offscreen platform.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "passes/run_driver.h"
#include "passes/test_window_qt.h"
#include "platform/cp932.h"
#include "platform/cpu.h"
#include "platform/error_box_qt.h"
#include "platform/time_source_qt.h"
#include "report/history.h"
#include "shell/app_setup_qt.h"
#include "shell/board_window_qt.h"
#include "shell/command_line.h"
#include "shell/main_window_qt.h"
#include "shell/program.h"

namespace {

// The text report as the terminal wants it: UTF-8 with LF line ends.
void PrintReport(const std::string& cp932) {
  std::string text = k5::ToUtf8(cp932);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// Headless, standard error carries the run's one error line and nothing else:
// Qt's own notes (no runtime folder, no raise() on this platform) are dropped.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "kavro5: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  k5::Options options;
  try {
    options = k5::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const k5::UsageError& e) {
    std::fprintf(stderr, "kavro5: %s\nTry 'kavro5 --help' for more information.\n", e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(k5::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(k5::VersionText().c_str(), stdout);
    return 0;
  }
  if (options.history) return k5::HistoryCommand(options.json, stdout, stderr);  // no windows

  const bool headless = options.run;
  if (headless) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
  }

  QApplication app(argc, argv);
  k5::SetUpApplication(app);

  k5::Program program;
  k5::QtTimeSource time;
  k5::TscCounter tsc;
  program.time = &time;
  program.tsc = &tsc;

  k5::StderrErrorSink stderr_errors;
  k5::MessageBoxErrorSink box_errors;
  k5::ErrorSink& errors = headless ? static_cast<k5::ErrorSink&>(stderr_errors) : box_errors;

  k5::TForm1 form1(program, errors, /*ask_on_close=*/!headless);  // runs INIT
  k5::TForm2 form2;
  program.test = &form2;
  k5::TForm3 form3;
  form1.SetButton2Handler([&form3] { form3.Button2Click(); });

  if (headless) {
    form1.show();
    if (!k5::Guard(errors, [&program] { k5::Button1Click(program); })) return 1;
    PrintReport(program.state.CLIP_TEXT);
    return 0;
  }

  form1.show();
  return app.exec();
}
