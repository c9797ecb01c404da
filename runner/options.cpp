#include "runner/options.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/decimal.h"
#include "common/dospath.h"
#include "common/keyscript.h"
#include "record/recording.h"

#ifndef QUAVIS_VERSION
#define QUAVIS_VERSION "dev"
#endif

namespace quavis {

namespace {

// The command line as it is read: the options so far and the key script
// gathered from every --keys and --keys-file.
struct Reading {
  Options options;
  std::string script;
  std::string_view program;
  std::string_view help;
  std::string message;
  bool exit_now = false;
  std::string_view record_setting;  // the first --record-... given
  std::string_view screen_option;   // the first option of a run with a screen
  std::string_view import_setting;  // the first setting of an import
};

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

bool Help(Reading& r, const std::string&) {
  r.message = r.help;
  r.exit_now = true;
  return false;
}

bool Version(Reading& r, const std::string&) {
  r.message = std::string(r.program) + " " + QUAVIS_VERSION;
  r.exit_now = true;
  return false;
}

bool Home(Reading& r, const std::string& v) {
  std::error_code ec;
  if (!std::filesystem::is_directory(v, ec)) {
    r.message = "--home " + v + ": not a directory";
    return false;
  }
  r.options.home = v;
  return true;
}

bool Headless(Reading& r, const std::string&) {
  r.options.headless = true;
  return true;
}

bool Keys(Reading& r, const std::string& v) {
  r.script += v;
  return true;
}

bool KeysFile(Reading& r, const std::string& v) {
  std::error_code ec;
  if (std::filesystem::is_directory(v, ec)) {
    r.message = "--keys-file " + v + ": it is a directory";
    return false;
  }
  std::ifstream f(v, std::ios::binary);
  if (!f) {
    r.message = "--keys-file " + v + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  std::string content = ss.str();
  // A key file's final line end is the editor's, not a key.
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
    content.pop_back();
  }
  r.script += content;
  return true;
}

bool Png(Reading& r, const std::string& v) {
  if (!Writable(v, &r.message)) return false;
  r.options.png = v;
  return true;
}

bool Text(Reading& r, const std::string& v) {
  if (!Writable(v, &r.message)) return false;
  r.options.text = v;
  return true;
}

bool Scale(Reading& r, const std::string& v) {
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || n < 1 || n > 16) {
    r.message = "--scale " + v + ": expected a whole number from 1 to 16";
    return false;
  }
  r.options.scale = static_cast<int>(n);
  return true;
}

bool Fullscreen(Reading& r, const std::string&) {
  r.options.fullscreen = true;
  return true;
}

bool ExportGeoJsonDir(Reading& r, const std::string& v) {
  r.options.export_geojson = v;
  return true;
}

// A number from lo to hi (whole when asked); false with a message naming
// the option otherwise.
bool Number(Reading& r, std::string_view option, const std::string& v, double lo, double hi,
            bool whole, double* out) {
  char* end = nullptr;
  const double n = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !(n >= lo && n <= hi) || (whole && n != std::floor(n))) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", lo, hi);
    r.message = std::string(option) + " " + v + ": expected a " + (whole ? "whole " : "") +
                "number from " + range;
    return false;
  }
  *out = n;
  return true;
}

bool Record(Reading& r, const std::string& v) {
  if (!CheckRecordTarget(v, &r.message)) return false;
  r.options.record = v;
  return true;
}

bool RecordFps(Reading& r, const std::string& v) {
  if (r.record_setting.empty()) r.record_setting = "--record-fps";
  return Number(r, "--record-fps", v, 1, 50, true, &r.options.record_fps);
}

bool RecordSpeed(Reading& r, const std::string& v) {
  if (r.record_setting.empty()) r.record_setting = "--record-speed";
  return Number(r, "--record-speed", v, 0.001, 100000, false, &r.options.record_speed);
}

bool RecordLoop(Reading& r, const std::string& v) {
  if (r.record_setting.empty()) r.record_setting = "--record-loop";
  double n;
  if (!Number(r, "--record-loop", v, 0, 65536, true, &n)) return false;
  r.options.record_loop = static_cast<int>(n);
  return true;
}

bool Import(Reading& r, const std::string& v) {
  r.options.import = v;
  return true;
}

bool MinMag(Reading& r, const std::string& v) {
  r.options.min_magnitude = ParseFinite<float>(v);
  if (!r.options.min_magnitude) {
    r.message = "--min-mag " + v + ": not a number";
    return false;
  }
  return true;
}

void HandOnHome(const Options& o, std::vector<std::string>& args) {
  args.insert(args.end(), {"--home", o.home.string()});
}
void HandOnHeadless(const Options& o, std::vector<std::string>& args) {
  if (o.headless) args.push_back("--headless");
}
void HandOnKeys(const Options& o, std::vector<std::string>& args) {
  if (!o.keys.empty()) args.insert(args.end(), {"--keys", EncodeKeyScript(o.keys)});
}
void HandOnPng(const Options& o, std::vector<std::string>& args) {
  if (!o.png.empty()) args.insert(args.end(), {"--png", o.png});
}
void HandOnText(const Options& o, std::vector<std::string>& args) {
  if (!o.text.empty()) args.insert(args.end(), {"--text", o.text});
}
void HandOnScale(const Options& o, std::vector<std::string>& args) {
  if (o.scale != 2) args.insert(args.end(), {"--scale", std::to_string(o.scale)});
}
void HandOnFullscreen(const Options& o, std::vector<std::string>& args) {
  if (o.fullscreen) args.push_back("--fullscreen");
}

// Which runs an option belongs to: a program's screen, seisin's import, or
// either.
enum class Run { kScreen, kImport, kAny };

// One command-line option: a new option is one row.
struct Flag {
  std::string_view name;
  bool takes_value;
  std::string_view program;  // the one program that takes it; empty: both
  Run run;
  // Sets the option; false with r.message (or r.exit_now) set otherwise.
  bool (*read)(Reading& r, const std::string& value);
  // Puts the option on the command line of the program handed over to;
  // null when it stays with this program.
  void (*hand_on)(const Options& o, std::vector<std::string>& args);
};

constexpr Flag kFlags[] = {
    {"--help", false, "", Run::kAny, Help, nullptr},
    {"-h", false, "", Run::kAny, Help, nullptr},
    {"--version", false, "", Run::kAny, Version, nullptr},
    {"--home", true, "", Run::kAny, Home, HandOnHome},
    {"--headless", false, "", Run::kScreen, Headless, HandOnHeadless},
    {"--keys", true, "", Run::kScreen, Keys, HandOnKeys},
    {"--keys-file", true, "", Run::kScreen, KeysFile, nullptr},
    {"--png", true, "", Run::kScreen, Png, HandOnPng},
    {"--text", true, "", Run::kScreen, Text, HandOnText},
    {"--scale", true, "", Run::kScreen, Scale, HandOnScale},
    {"--fullscreen", false, "", Run::kScreen, Fullscreen, HandOnFullscreen},
    {"--export-geojson", true, "quavis", Run::kScreen, ExportGeoJsonDir, nullptr},
    // A recording ends where the viewer does; the other program is not recorded.
    {"--record", true, "quavis", Run::kScreen, Record, nullptr},
    {"--record-fps", true, "quavis", Run::kScreen, RecordFps, nullptr},
    {"--record-speed", true, "quavis", Run::kScreen, RecordSpeed, nullptr},
    {"--record-loop", true, "quavis", Run::kScreen, RecordLoop, nullptr},
    {"--import", true, "seisin", Run::kImport, Import, nullptr},
    {"--min-mag", true, "seisin", Run::kImport, MinMag, nullptr},
};

const Flag* FindFlag(std::string_view name, std::string_view program) {
  for (const Flag& flag : kFlags) {
    if (flag.name == name && (flag.program.empty() || flag.program == program)) return &flag;
  }
  return nullptr;
}

// A mistyped $QUAVIS_HOME would otherwise show up only as missing files.
bool DefaultHomeInto(Reading& r) {
  const char* env = std::getenv("QUAVIS_HOME");
  std::error_code ec;
  if (env && *env && !std::filesystem::is_directory(env, ec)) {
    r.message = std::string("QUAVIS_HOME ") + env + ": not a directory";
    return false;
  }
  r.options.home = DefaultHome(nullptr);
  return true;
}

// Reads every argument; false with r.message (or r.exit_now) set otherwise.
bool ReadArguments(Reading& r, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name.rfind("--", 0) == 0) {
      if (const auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    const Flag* flag = FindFlag(name, r.program);
    if (flag == nullptr) {
      r.message = "unknown option " + args[i] + " (see " + std::string(r.program) + " --help)";
      return false;
    }
    if (flag->takes_value && !value) {
      if (i + 1 >= args.size()) {
        r.message = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!flag->read(r, value.value_or(""))) return false;
    if (flag->run == Run::kScreen && r.screen_option.empty()) r.screen_option = flag->name;
    if (flag->run == Run::kImport && flag->name != "--import" && r.import_setting.empty()) {
      r.import_setting = flag->name;
    }
  }
  // An import has no screen: an option of one is a mistake, as is a setting
  // of an import that is not made.
  if (r.options.import && !r.screen_option.empty()) {
    r.message = std::string(r.screen_option) + " does not go with --import";
    return false;
  }
  if (!r.import_setting.empty() && !r.options.import) {
    r.message = std::string(r.import_setting) + " needs --import FILE";
    return false;
  }
  // A setting of a recording that is not made is a mistake, not a no-op.
  if (!r.record_setting.empty() && r.options.record.empty()) {
    r.message = std::string(r.record_setting) + " needs --record FILE";
    return false;
  }
  return true;
}

}  // namespace

OptionsOutcome ParseOptions(const std::vector<std::string>& args, std::string_view program,
                            std::string_view help) {
  Reading r;
  r.program = program;
  r.help = help;
  OptionsOutcome outcome;
  bool ok = ReadArguments(r, args);
  if (ok) {
    std::string error;
    if (auto keys = ParseKeyScript(r.script, &error)) {
      r.options.keys = std::move(*keys);
    } else {
      r.message = error;
      ok = false;
    }
  }
  if (ok && r.options.home.empty()) ok = DefaultHomeInto(r);
  outcome.message = r.message;
  if (ok) {
    outcome.options = std::move(r.options);
  } else {
    outcome.status = r.exit_now ? 0 : 2;
  }
  return outcome;
}

std::vector<std::string> HandOnArguments(const Options& o) {
  std::vector<std::string> args;
  for (const Flag& flag : kFlags) {
    if (flag.hand_on) flag.hand_on(o, args);
  }
  return args;
}

}  // namespace quavis
