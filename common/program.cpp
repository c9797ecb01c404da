#include "common/program.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "backends/headless.h"
#include "backends/recorder.h"
#include "backends/terminal.h"
#include "backends/window.h"
#include "common/console.h"
#include "common/exec_host.h"
#include "common/screen_dump.h"

namespace quavis {

namespace {

// How a run of the body ended.
struct RunEnd {
  int status = 0;
  std::string start;  // the program to hand over to, if any
};

std::unique_ptr<Backend> OpenBackend(const Options& o, const ProgramInfo& info,
                                     std::string* error) {
  if (o.headless) return std::make_unique<HeadlessBackend>(o.keys);
  if (info.text_program && ::isatty(0) && ::isatty(1)) return MakeTerminalBackend(error);
  SdlOptions sdl;
  sdl.scale = o.scale;
  sdl.fullscreen = o.fullscreen;
  sdl.title = info.name;
  sdl.initial_keys = o.keys;
  return MakeSdlBackend(sdl, error);
}

RunEnd RunBody(Console& console, const std::function<void(Console&)>& body) {
  RunEnd end;
  try {
    body(console);
  } catch (const ProgramEnd& e) {
    end.status = e.status;
  } catch (const ProgramReplace& replace) {
    end.start = replace.program;
  }
  return end;
}

// Writes the --png and --text files; a failure turns a clean status into 2.
int WriteDumps(const Console& console, const Options& o, const std::string& name, int status) {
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
  const OptionsOutcome read =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), info.name, info.help);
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

  std::string error;
  std::unique_ptr<Backend> backend = OpenBackend(o, info, &error);
  if (!backend) {
    std::cerr << info.name << ": " << error << " (use --headless to run without a display)\n";
    return 2;
  }
  RecorderBackend* recorder = nullptr;
  if (!o.record.empty()) {
    auto recording =
        Recording::Start({o.record, o.record_fps, o.record_speed, o.record_loop}, &error);
    if (!recording) {
      std::cerr << info.name << ": " << error << '\n';
      return 2;
    }
    // Progress only where someone watches a run that shows nothing else.
    auto wrapped = std::make_unique<RecorderBackend>(std::move(backend), std::move(recording),
                                                     o.headless && ::isatty(2));
    recorder = wrapped.get();
    backend = std::move(wrapped);
  }
  ExecHost host(o, info.name);
  RunEnd end;
  {
    Console console(*backend, host);
    end = RunBody(console, body);
    if (end.start.empty()) end.status = WriteDumps(console, o, info.name, end.status);
  }
  // The recording ends where this program does; the other one is not recorded.
  if (recorder && !recorder->Finish(&error)) {
    std::cerr << info.name << ": " << error << '\n';
    end.status = end.status ? end.status : 2;
  }
  if (end.start.empty()) return end.status;
  return host.Start(end.start, std::move(backend));
}

}  // namespace quavis
