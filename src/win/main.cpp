// Program start: the title, the three windows, then the message loop or (with
// --run) whole runs on windows that are never shown. Started from a console,
// the program writes to it and its exit status is the run's.
// The registry layout first: its root-key names are macros of the Win32 headers.
#include "win/system_source.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <cstdio>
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
#include "platform/cpu.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"
#include "platform/guard.h"
#include "platform/time_source.h"
#include "platform/win/wide.h"
#include "platform/cp932.h"
#include "win/app_setup.h"
#include "win/board_post.h"
#include "win/board_window.h"
#include "win/clipboard.h"
#include "win/error_box.h"
#include "win/main_window.h"
#include "win/test_window.h"

namespace {

// A GUI program gets no console of its own. When standard output and error
// were not handed over (redirected), the starting console is taken instead.
void AttachToStartingConsole() {
  auto handed_over = [](DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  };
  if (handed_over(STD_OUTPUT_HANDLE) && handed_over(STD_ERROR_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!handed_over(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
  if (!handed_over(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
  SetConsoleOutputCP(CP_UTF8);  // the reports go out as UTF-8
}

std::vector<std::string> Arguments() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(k5::Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  AttachToStartingConsole();
  _setmode(_fileno(stdout), _O_BINARY);  // LF stays LF, as on Linux
  _setmode(_fileno(stderr), _O_BINARY);

  k5::StartUp start = k5::StartProgram(Arguments(), stdout, stderr);
  if (start.exit_status) return *start.exit_status;
  const k5::Options& options = start.options;
  const std::string& folder = start.folder;
  if (options.post) {
    k5::WinPostTransport transport;
    return k5::PostCommand(options, folder, k5::BoardUrl(), transport, stdout, stderr);
  }

  const bool headless = options.run;
  k5::SetUpApplication(instance);

  k5::Program program;
  k5::SystemTimeSource time;  // the user's regional formats come from the system
  k5::TscCounter tsc;
  program.time = &time;
  program.tsc = &tsc;
  k5::WinSystemSource headless_system;
  k5::DesktopSystemSource desktop_system;
  program.system = headless ? static_cast<k5::SystemSource*>(&headless_system) : &desktop_system;

  k5::StderrErrorSink stderr_errors;
  k5::MessageBoxErrorSink box_errors;
  k5::ErrorSink& errors = headless ? static_cast<k5::ErrorSink&>(stderr_errors) : box_errors;

  k5::FolderLock folder_lock;
  if (!k5::TakeWorkFolder(start.folder, folder_lock, errors, "kavro5: interrupted\n")) return 1;

  k5::TForm1 form1(program, errors, /*ask_on_close=*/!headless);  // runs INIT
  k5::TForm2 form2(/*visible=*/!headless);
  program.test = &form2;
  k5::TForm3 form3;
  // One task-bar button for the program: the other windows are the main window's own.
  form1.Own(form2.hwnd());
  form1.Own(form3.hwnd());
  form1.SetButton2Handler([&form3] { form3.Button2Click(); });

  if (headless) {
    program.uncached = options.uncached;
    std::unique_ptr<k5::ProgressLine> progress;
    if (!options.quiet && _isatty(_fileno(stderr))) {
      progress = std::make_unique<k5::ProgressLine>(form2, stderr);
      program.test = progress.get();
      stderr_errors.SetBeforePrint([&progress] { progress->Finish(); });
    }
    return k5::RunHeadless(
        program, options, [&] { return k5::Guard(errors, [&program] { k5::Button1Click(program); }); },
        stdout, [&] {
          if (progress) progress->Finish();
        });
  }

  k5::WinClipboard clipboard(form1.hwnd());  // the desktop only: a headless run has no clipboard
  program.clipboard = &clipboard;
  box_errors = k5::MessageBoxErrorSink(form1.hwnd());
  form1.Show();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(form1.hwnd(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}
