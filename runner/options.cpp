/*
 * Reads the command line into Options and writes Options back as a command line for the program
 * that takes over. The table kFlags drives it all: ReadArguments looks up each argument there and
 * calls its read function, HandOnArguments calls the hand_on functions, and OptionTexts returns
 * the help texts. The read functions share one Reading, where they leave values, the message of a
 * failure and what the checks across options need. Those checks, the parsing of the key script and
 * the choice of a default home wait until every argument is read.
 */
#include "runner/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/decimal.h"
#include "common/failure.h"
#include "common/keyscript.h"
#include "common/user_folder.h"
#include "common/writable.h"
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
  // program and help view the arguments of ParseOptions, so a Reading must not outlive that call.
  std::string_view program;
  std::string_view help;
  std::string message;
  // Tells the two reasons for a false result apart: --help and --version end with status 0, a
  // mistake with 2.
  bool exit_now = false;
  std::string_view record_setting;  // the first --record-... given
  std::string_view screen_option;   // the first option of a run with a screen
  std::string_view import_setting;  // the first setting of an import
  // The value alone could not tell "--every 60" from the default of 60.
  bool every_given = false;
};

// The dumps are made beside their name and renamed over it.
bool Writable(const std::string& path, std::string* error) {
  const auto failure = CheckWritable(path, WriteBy::kRename);
  if (failure) *error = failure->text;
  return !failure;
}

// Returning false stops the reading, so arguments after --help are not looked at, while a mistake
// before it is still reported.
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
  // Appended, not replaced: "--keys ab --keys-file F --keys c" types ab, the content of F and then
  // c. The notation is parsed later, over the joined text.
  r.script += v;
  return true;
}

bool KeysFile(Reading& r, const std::string& v) {
  std::error_code ec;
  // Opening a directory as a stream can succeed and only the reading fail, so it is told apart
  // here.
  if (std::filesystem::is_directory(v, ec)) {
    r.message = "--keys-file " + v + ": it is a directory";
    return false;
  }
  std::ifstream f(v, std::ios::binary);
  if (!f) {
    r.message = "--keys-file " + v + ": " + ErrnoText(errno);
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

// An option whose value is kept as given.
template <auto kField>
bool Set(Reading& r, const std::string& v) {
  // kField is a pointer to a member, such as &Options::png, which makes each use a plain function
  // that fits Flag::read. A repeated option keeps its last value.
  r.options.*kField = v;
  return true;
}

// The name of a dump written at the end.
template <auto kField>
bool Dump(Reading& r, const std::string& v) {
  // Checked while the command line is read, so that a bad name does not cost a whole run before it
  // is noticed.
  if (!Writable(v, &r.message)) return false;
  return Set<kField>(r, v);
}

bool Scale(Reading& r, const std::string& v) {
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // The end pointer catches trailing text such as "2x". A number too large for long comes back as
  // the largest long and fails the range test.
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

// A number from lo to hi (whole when asked); false with a message naming
// the option otherwise.
bool Number(Reading& r, std::string_view option, const std::string& v, double lo, double hi,
            bool whole, double* out) {
  char* end = nullptr;
  const double n = std::strtod(v.c_str(), &end);
  // The range test is negated because NaN fails both comparisons and must be refused too. An empty
  // value would read as 0, which --record-loop accepts, so it is tested by itself. With whole set,
  // 2.5 is refused since its floor is 2.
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
  // Only the verdict is used here; Recording::Start works the format out again from the name.
  if (!CheckRecordTarget(v, &r.message)) return false;
  r.options.record = v;
  return true;
}

bool RecordFps(Reading& r, const std::string& v) {
  return Number(r, "--record-fps", v, 1, 50, true, &r.options.record_fps);
}

bool RecordSpeed(Reading& r, const std::string& v) {
  return Number(r, "--record-speed", v, 0.001, 100000, false, &r.options.record_speed);
}

bool RecordLoop(Reading& r, const std::string& v) {
  double n;
  // The limit follows from the GIF field, which counts the repeats after the first play in 16
  // bits: 65536 plays are stored as 65535 repeats.
  if (!Number(r, "--record-loop", v, 0, 65536, true, &n)) return false;
  r.options.record_loop = static_cast<int>(n);
  return true;
}

bool Every(Reading& r, const std::string& v) {
  double n;
  if (!Number(r, "--every", v, 1, 86400, true, &n)) return false;
  r.options.every = static_cast<int>(n);
  r.every_given = true;
  return true;
}

bool MinMag(Reading& r, const std::string& v) {
  // An empty result means the text was not a finite number. As the field is then empty, the
  // message has to come from v.
  r.options.min_magnitude = ParseFinite<float>(v);
  if (!r.options.min_magnitude) {
    r.message = "--min-mag " + v + ": not a number";
    return false;
  }
  return true;
}

void HandOnHome(const Options& o, std::vector<std::string>& args) {
  // Handed on without a condition: ParseOptions has filled home by then, and the other program
  // must work in the same directory even if it was chosen by default.
  args.insert(args.end(), {"--home", o.home.string()});
}
void HandOnHeadless(const Options& o, std::vector<std::string>& args) {
  if (o.headless) args.push_back("--headless");
}
void HandOnKeys(const Options& o, std::vector<std::string>& args) {
  // ExecHost::Start has put the remaining keys here, from --keys and --keys-file alike. They go on
  // as one --keys text, which is why --keys-file has no hand_on of its own.
  if (!o.keys.empty()) args.insert(args.end(), {"--keys", EncodeKeyScript(o.keys)});
}
void HandOnPng(const Options& o, std::vector<std::string>& args) {
  if (!o.png.empty()) args.insert(args.end(), {"--png", o.png});
}
void HandOnText(const Options& o, std::vector<std::string>& args) {
  if (!o.text.empty()) args.insert(args.end(), {"--text", o.text});
}
void HandOnScale(const Options& o, std::vector<std::string>& args) {
  // The 2 is the default that the help text states; if the default changes, this must change with
  // it, or a chosen scale of 2 would be lost on the way.
  if (o.scale != 2) args.insert(args.end(), {"--scale", std::to_string(o.scale)});
}
void HandOnFullscreen(const Options& o, std::vector<std::string>& args) {
  if (o.fullscreen) args.push_back("--fullscreen");
}

// One command-line option: a new option is one row, its text included.
struct Flag {
  OptionText doc;            // --help, the man pages and the completion show it
  std::string_view program;  // the one program that takes it; empty: both
  // The kind of run the option belongs to. ReadArguments refuses kScreen options beside an import,
  // and kImport settings without one; kAny goes with both.
  OptionRun run;
  // Sets the option; false with r.message (or r.exit_now) set otherwise.
  bool (*read)(Reading& r, const std::string& value);
  // Puts the option on the command line of the program handed over to;
  // null when it stays with this program.
  void (*hand_on)(const Options& o, std::vector<std::string>& args);
};

// The order of the rows is the order of the help texts and of the arguments handed on. A row for
// one program only must leave hand_on null, since the other program would refuse the option as
// unknown.
constexpr Flag kFlags[] = {
    {{"--home", "", "DIR",
      "the installation directory that stands for C:\\QUAVIS\\ (default: $QUAVIS_HOME, else "
      "your data folder $XDG_DATA_HOME/quavis, ~/.local/share/quavis, filled from the installed "
      "data on first use)"},
     "",
     OptionRun::kAny,
     Home,
     HandOnHome},
    {{"--headless", "", "",
      "no window or terminal: keys come from --keys and --keys-file; when the program waits for "
      "a key and the script is used up, it writes --png and --text and ends with status 0"},
     "",
     OptionRun::kScreen,
     Headless,
     HandOnHeadless},
    {{"--keys", "", "TEXT",
      "keys to type first (repeatable): characters stand for themselves; \\r Enter, \\e Esc, "
      "\\b Backspace, \\t Tab, \\\\ a backslash, \\{ a brace; {alt} and {shift} a lone press of "
      "that key, {key} a key without a character (an arrow, a function key)"},
     "",
     OptionRun::kScreen,
     Keys,
     HandOnKeys},
    {{"--keys-file", "", "FILE", "keys to type, from a file, in the notation of --keys"},
     "",
     OptionRun::kScreen,
     KeysFile,
     nullptr},
    {{"--png", "", "FILE",
      "write the screen as an indexed PNG (palette index = colour number) at the end"},
     "",
     OptionRun::kScreen,
     Dump<&Options::png>,
     HandOnPng},
    {{"--text", "", "FILE", "write the 80x30 text grid (30 lines of 80 characters) at the end"},
     "",
     OptionRun::kScreen,
     Dump<&Options::text>,
     HandOnText},
    {{"--scale", "", "N", "window scale, a whole number from 1 to 16 (default 2)"},
     "",
     OptionRun::kScreen,
     Scale,
     HandOnScale},
    {{"--fullscreen", "", "", "start the window in full screen (F11 toggles)"},
     "",
     OptionRun::kScreen,
     Fullscreen,
     HandOnFullscreen},
    {{"--export-geojson", "", "DIR",
      "write the built-in map tables (outline, county lines, faults, views) as GeoJSON into DIR "
      "and exit"},
     "quavis",
     OptionRun::kScreen,
     Set<&Options::export_geojson>,
     nullptr},
    // A recording ends where the viewer does; the other program is not recorded.
    {{"--record", "", "FILE",
      "record the run as FILE.gif, FILE.mp4 or FILE.webm (the last two need ffmpeg), or as "
      "numbered PNG files in DIR/ (a name ending in a slash); frames are timed by the "
      "program's clock"},
     "quavis",
     OptionRun::kScreen,
     Record,
     nullptr},
    {{"--record-fps", "", "N",
      "frames a second of the recording, 1 to 50 (default 10; needs --record)"},
     "quavis",
     OptionRun::kScreen,
     RecordFps,
     nullptr},
    {{"--record-speed", "", "X",
      "X seconds of the run make one second of the recording (default 1; 60 turns a minute "
      "into a second; needs --record)"},
     "quavis",
     OptionRun::kScreen,
     RecordSpeed,
     nullptr},
    {{"--record-loop", "", "N",
      "times the recorded GIF plays, 0 for ever (default 0; needs --record)"},
     "quavis",
     OptionRun::kScreen,
     RecordLoop,
     nullptr},
    {{"--import", "", "FILE",
      "merge every event of the catalog FILE, or of what an http:// or https:// URL answers, "
      "into the month files of the installation directory, EQ<MON><YY>.DAT, for every month "
      "the catalog holds; no screen"},
     "seisin",
     OptionRun::kImport,
     Set<&Options::import>,
     nullptr},
    {{"--follow", "", "URL",
      "poll the catalog URL at once and then every SECONDS, merging each answer as --import "
      "does, until Ctrl-C or SIGTERM; a line for each poll that changed something"},
     "seisin",
     OptionRun::kImport,
     Set<&Options::follow>,
     nullptr},
    {{"--every", "", "SECONDS", "seconds between polls, 1 to 86400 (default 60; needs --follow)"},
     "seisin",
     OptionRun::kImport,
     Every,
     nullptr},
    {{"--min-mag", "", "M", "leave out events below magnitude M (needs --import or --follow)"},
     "seisin",
     OptionRun::kImport,
     MinMag,
     nullptr},
    {{"--help", "-h", "", "show this help and exit"}, "", OptionRun::kAny, Help, nullptr},
    {{"--version", "", "", "show the program's version and exit"},
     "",
     OptionRun::kAny,
     Version,
     nullptr},
};

bool Takes(const Flag& flag, std::string_view program) {
  return flag.program.empty() || flag.program == program;
}

const Flag* FindFlag(std::string_view name, std::string_view program) {
  for (const Flag& flag : kFlags) {
    if ((flag.doc.name == name || flag.doc.alias == name) && Takes(flag, program)) return &flag;
  }
  return nullptr;
}

// The notice is kept apart from the error because it can go with a success. Success is judged by
// the path alone: an empty home is the failure.
bool DefaultHomeInto(Reading& r, std::string* notice) {
  HomeChoice choice = DefaultHome();
  r.message = std::move(choice.error);
  *notice = std::move(choice.notice);
  r.options.home = std::move(choice.home);
  return !r.options.home.empty();
}

// Reads every argument; false with r.message (or r.exit_now) set otherwise.
bool ReadArguments(Reading& r, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name.rfind("--", 0) == 0) {
      // Split at the first equals sign, so "--png=a=b" names the file "a=b". The value is taken
      // before name is cut, as it comes from the same string.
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
    // An option that takes a value uses up the next argument whatever it looks like: "--keys
    // --home" types the text "--home".
    if (!flag->doc.value.empty() && !value) {
      if (i + 1 >= args.size()) {
        r.message = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!flag->read(r, value.value_or(""))) return false;
    // These three notes keep the first name of their kind for the messages below.
    if (flag->run == OptionRun::kScreen && r.screen_option.empty())
      r.screen_option = flag->doc.name;
    // --import and --follow are what makes a run an import, so they do not count as settings that
    // need one.
    if (flag->run == OptionRun::kImport && flag->doc.name != "--import" &&
        flag->doc.name != "--follow" && r.import_setting.empty()) {
      r.import_setting = flag->doc.name;
    }
    if (flag->doc.name.starts_with("--record-") && r.record_setting.empty())
      r.record_setting = flag->doc.name;
  }
  // An import has no screen: an option of one is a mistake, as is a setting
  // of an import that is not made.
  if ((r.options.import || r.options.follow) && !r.screen_option.empty()) {
    r.message = std::string(r.screen_option) + " does not go with " +
                (r.options.import ? "--import" : "--follow");
    return false;
  }
  if (r.options.import && r.options.follow) {
    r.message = "--follow does not go with --import";
    return false;
  }
  // Needs a check of its own: with "--import FILE --every 5" the next one would find an import and
  // let it pass.
  if (r.every_given && !r.options.follow) {
    r.message = "--every needs --follow URL";
    return false;
  }
  if (!r.import_setting.empty() && !r.options.import && !r.options.follow) {
    r.message = std::string(r.import_setting) + " needs --import FILE or --follow URL";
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
    // Parsed once for the whole script, after the loop, so a mistake in any option is reported
    // before a mistake in the keys.
    if (auto keys = ParseKeyScript(r.script, &error)) {
      r.options.keys = std::move(*keys);
    } else {
      r.message = error;
      ok = false;
    }
  }
  // Runs last because the default folder may be filled on first use, which a refused command line
  // or a plain --help should not cause.
  if (ok && r.options.home.empty()) ok = DefaultHomeInto(r, &outcome.notice);
  outcome.message = r.message;
  if (ok) {
    outcome.options = std::move(r.options);
  } else {
    // Set only when the program is not to go on; otherwise the outcome carries the options.
    outcome.status = r.exit_now ? 0 : 2;
  }
  return outcome;
}

std::vector<std::string> HandOnArguments(const Options& o) {
  std::vector<std::string> args;
  for (const Flag& flag : kFlags) {
    // A null hand_on keeps the option with this program, as for --record and --import.
    if (flag.hand_on) flag.hand_on(o, args);
  }
  return args;
}

std::vector<OptionText> OptionTexts(std::string_view program, OptionRun run) {
  std::vector<OptionText> texts;
  for (const Flag& flag : kFlags) {
    // Asking for kScreen also lists the kAny options such as --home and --help. Asking for kImport
    // lists only the import's own, so a help text made of both groups shows no option twice.
    const bool in_run = run == OptionRun::kAny || flag.run == run ||
                        (run == OptionRun::kScreen && flag.run == OptionRun::kAny);
    if (Takes(flag, program) && in_run) texts.push_back(flag.doc);
  }
  return texts;
}

}  // namespace quavis
