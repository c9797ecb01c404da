/*
 * Takes one program run from command line to exit status: options are parsed, an optional hook may
 * end the run, then a backend is opened and the body runs on a console over it. The stages before
 * the body can return early with a status of their own. Afterwards the backend is closed, and
 * either the status is returned or the next program is started.
 */
#include "runner/program.h"

#include <csignal>
#include <iostream>
#include <memory>

#include "common/console.h"
#include "image/screen_dump.h"
#include "runner/exec_host.h"

namespace quavis {

namespace {

// Writes the --png and --text files; a failure turns a clean status into 2.
int WriteDumps(const Console& console, const Options& o, const std::string& name, int status) {
  // Both files are attempted even if the first fails, and an earlier non-zero status wins: 1 stays
  // 1 after a failed write, 0 becomes 2.
  std::string error;
  if (!o.png.empty() && !WritePng(console, o.png, &error)) {
    std::cerr << name << ": " << error << '\n';
    status = status ? status : 2;
  }
  if (!o.text.empty() && !WriteText(console, o.text, &error)) {
    std::cerr << name << ": " << error << '\n';
    status = status ? status : 2;
  }
  return status;
}

}  // namespace

int RunMain(int argc, char** argv, const ProgramInfo& info,
            const std::function<void(Console&)>& body) {
  // A file size limit must fail a write (EFBIG, with its message), not end
  // the program halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  const OptionsOutcome read =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), info.name, info.help);
  if (!read.notice.empty()) std::cerr << info.name << ": " << read.notice << '\n';
  if (!read.options) {
    if (read.status == 0) {
      std::cout << read.message << '\n';
    } else {
      std::cerr << info.name << ": " << read.message << '\n';
    }
    return read.status;
  }
  const Options& o = *read.options;
  if (info.before_screen) {
    if (auto status = info.before_screen(o)) return *status;
  }

  Failure failure;
  std::unique_ptr<Backend> backend =
      MakeBackend(o, {info.name, info.text_program, info.open_window}, &failure);
  if (!backend) {
    const bool display = failure.kind == Failure::Kind::kDisplay;
    std::cerr << info.name << ": " << failure.text
              << (display ? " (use --headless to run without a display)" : "") << '\n';
    return 2;
  }
  std::string error;
  ExecHost host(o, info.name);
  // Declared outside the block because the outcome must outlive the console, which is destroyed
  // before the backend it was built on is closed.
  ProgramOutcome end;
  {
    Console console(*backend, host);
    end = RunToEnd([&] { body(console); });
    // Dumps are written only when no other program is to follow, while the console still exists.
    if (end.next.empty()) end.status = WriteDumps(console, o, info.name, end.status);
  }
  if (!backend->Close(&error)) {
    std::cerr << info.name << ": " << error << '\n';
    end.status = end.status ? end.status : 2;
  }
  if (end.next.empty()) return end.status;
  return host.Start(end.next, std::move(backend));
}

}  // namespace quavis
