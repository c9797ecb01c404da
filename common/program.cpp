/*
 * Carries a program from its command line to its exit status. The arguments become an Options
 * value, a backend is chosen from it, and the caller's body runs on a console over that backend.
 * The body may return or end early by throwing ProgramEnd or ProgramReplace. In the first two
 * cases the requested screen dumps are written and a status is returned; in the last, the process
 * is replaced by the other program, which receives the session's settings as ordinary options.
 */
#include "common/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "backends/headless.h"
#include "backends/terminal.h"
#include "backends/window.h"
#include "common/console.h"
#include "common/dospath.h"
#include "common/keyscript.h"
#include "common/screen_dump.h"

#ifndef QUAVIS_VERSION
#define QUAVIS_VERSION "dev"
#endif

namespace quavis {

namespace {

// Tests a dump path up front, so that a bad one is reported before the session rather than after
// it. Nothing is created or truncated: an existing file is asked for write access, and for a new
// one its directory is asked, which is "." for a bare name such as out.png.
bool Writable(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (std::filesystem::is_directory(p, ec)) {
    *error = "cannot write " + path + ": it is a directory";
    return false;
  }
  if (std::filesystem::exists(p, ec)) {
    if (::access(path.c_str(), W_OK) != 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
  if (!std::filesystem::is_directory(dir, ec)) {
    *error = "cannot write " + path + ": no directory " + dir.string();
    return false;
  }
  if (::access(dir.c_str(), W_OK) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

// Nothing is returned in two cases that exit_now tells apart: true means message is the output
// asked for (help or version), false means it is an error. Options are handled from left to right,
// so --help after a bad option is not reached.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info,
                                    std::string* message, bool* exit_now) {
  Options o;
  *exit_now = false;
  std::string script;
  bool have_home = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inline_value;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first '=' only, so a value may itself contain one: --png=a=b.png gives the
      // value a=b.png.
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    // Takes the part after '=' if there was one, else the next argument. In that case it advances
    // the loop's own i, so an option must call it no more than once.
    auto value = [&](std::string* out) {
      if (inline_value) {
        *out = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *message = arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      *message = info.help;
      *exit_now = true;
      return std::nullopt;
    } else if (arg == "--version") {
      *message = info.name + " " + QUAVIS_VERSION;
      *exit_now = true;
      return std::nullopt;
    } else if (arg == "--home") {
      if (!value(&v)) return std::nullopt;
      std::error_code ec;
      if (!std::filesystem::is_directory(v, ec)) {
        *message = "--home " + v + ": not a directory";
        return std::nullopt;
      }
      o.home = v;
      have_home = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--keys") {
      if (!value(&v)) return std::nullopt;
      // Scripts from --keys and --keys-file are joined in command-line order and parsed once after
      // the loop, so both options can be repeated and mixed.
      script += v;
    } else if (arg == "--keys-file") {
      if (!value(&v)) return std::nullopt;
      std::error_code ec;
      if (std::filesystem::is_directory(v, ec)) {
        *message = "--keys-file " + v + ": it is a directory";
        return std::nullopt;
      }
      std::ifstream f(v, std::ios::binary);
      if (!f) {
        *message = "--keys-file " + v + ": " + std::strerror(errno);
        return std::nullopt;
      }
      std::stringstream ss;
      ss << f.rdbuf();
      std::string content = ss.str();
      // A key file's final line end is the editor's, not a key.
      while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
        content.pop_back();
      }
      script += content;
    } else if (arg == "--png" || arg == "--text") {
      if (!value(&v)) return std::nullopt;
      if (!Writable(v, message)) return std::nullopt;
      (arg == "--png" ? o.png : o.text) = v;
    } else if (arg == "--scale") {
      if (!value(&v)) return std::nullopt;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // *end catches trailing text such as 4x, and a number too large for long is clamped by
      // strtol and then fails the range test.
      if (v.empty() || *end != '\0' || n < 1 || n > 16) {
        *message = "--scale " + v + ": expected a whole number from 1 to 16";
        return std::nullopt;
      }
      o.scale = static_cast<int>(n);
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--export-geojson" && info.export_option) {
      if (!value(&v)) return std::nullopt;
      o.export_geojson = v;
    } else {
      *message = "unknown option " + args[i] + " (see " + info.name + " --help)";
      return std::nullopt;
    }
  }
  std::string error;
  auto keys = ParseKeyScript(script, &error);
  if (!keys) {
    *message = error;
    return std::nullopt;
  }
  o.keys = std::move(*keys);
  // The environment variable is looked at only without --home, so a bad value there cannot stop a
  // run that names its directory.
  if (!have_home) {
    // A mistyped $QUAVIS_HOME would otherwise show up only as missing files.
    const char* env = std::getenv("QUAVIS_HOME");
    std::error_code ec;
    if (env && *env && !std::filesystem::is_directory(env, ec)) {
      *message = std::string("QUAVIS_HOME ") + env + ": not a directory";
      return std::nullopt;
    }
    o.home = DefaultHome(nullptr);
  }
  return o;
}

// Returns 0 for help and version, 2 for bad options, a backend that cannot be made or a failed
// dump after an otherwise successful run, and 1 when the next program cannot be started. Otherwise
// the status comes from before_screen or ProgramEnd, or is 0 when body simply returns.
int RunMain(int argc, char** argv, const ProgramInfo& info,
            const std::function<void(Console&)>& body) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string message;
  bool exit_now = false;
  const auto options = ParseOptions(args, info, &message, &exit_now);
  if (!options) {
    if (exit_now) {
      std::cout << message << '\n';
      return 0;
    }
    std::cerr << info.name << ": " << message << '\n';
    return 2;
  }
  const Options& o = *options;
  // The home directory is set before before_screen and body run, so both find it in place.
  SetHome(o.home);
  // This hook can finish the whole job without a screen: a status from it ends the run before any
  // backend is made.
  if (info.before_screen) {
    if (auto status = info.before_screen(o)) return *status;
  }

  std::unique_ptr<Backend> backend;
  std::string error;
  // Headless wins over everything else. A text program uses the terminal only when both input and
  // output are one; with either redirected it opens a window like the others.
  if (o.headless) {
    backend = std::make_unique<HeadlessBackend>(o.keys);
  } else if (info.text_program && ::isatty(0) && ::isatty(1)) {
    backend = MakeTerminalBackend(&error);
  } else {
    SdlOptions sdl;
    sdl.scale = o.scale;
    sdl.fullscreen = o.fullscreen;
    sdl.title = info.name;
    sdl.initial_keys = o.keys;
    backend = MakeSdlBackend(sdl, &error);
  }
  if (!backend) {
    std::cerr << info.name << ": " << error << " (use --headless to run without a display)\n";
    return 2;
  }

  int status = 0;
  std::string replace_with;
  {
    // The inner block ends the console's life before the backend it refers to is reset below. The
    // dumps read the console, so they have to stay inside.
    Console console(*backend);
    try {
      body(console);
    } catch (const ProgramEnd& end) {
      status = end.status;
    } catch (const ProgramReplace& replace) {
      replace_with = replace.executable;
    }
    // When another program takes over, no dump is written here; the paths are handed on to it
    // instead.
    if (replace_with.empty()) {
      if (!o.png.empty() && !WritePng(console, o.png, &error)) {
        std::cerr << info.name << ": " << error << '\n';
        // A failed dump does not hide a nonzero status from the body: 3 stays 3, while 0 becomes
        // 2.
        status = status ? status : 2;
      }
      if (!o.text.empty() && !WriteText(console, o.text, &error)) {
        std::cerr << info.name << ": " << error << '\n';
        status = status ? status : 2;
      }
    }
  }
  if (replace_with.empty()) return status;

  // The other program takes over the installation, the backend and what is
  // left of the key script; no shell is involved.
  std::vector<std::string> next = {replace_with, "--home", o.home.string()};
  if (o.headless) next.push_back("--headless");
  // Has to be read before backend.reset() below, which destroys the backend that holds the unused
  // keys.
  const std::string rest = backend->RemainingScript();
  if (!rest.empty()) {
    next.push_back("--keys");
    next.push_back(rest);
  }
  if (!o.png.empty()) next.insert(next.end(), {"--png", o.png});
  if (!o.text.empty()) next.insert(next.end(), {"--text", o.text});
  if (o.scale != 2) next.insert(next.end(), {"--scale", std::to_string(o.scale)});
  if (o.fullscreen) next.push_back("--fullscreen");
  // execv runs no destructors when it succeeds, so the backend is torn down by hand first.
  backend.reset();
  // argv for execv: the pointers lead into the strings of next, which must not change from here
  // on, and a null pointer ends the list.
  std::vector<char*> cargv;
  for (auto& s : next) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  // Buffered stdio output would be lost when the process image is replaced.
  std::fflush(nullptr);
  ::execv(replace_with.c_str(), cargv.data());
  // Reached only if execv failed, since it does not return on success. The backend is already
  // gone, so there is no session to go back to.
  std::cerr << info.name << ": cannot start " << replace_with << ": " << std::strerror(errno)
            << '\n';
  return 1;
}

}  // namespace quavis
