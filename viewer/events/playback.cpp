// EQREAD: playback of the monthly event files over the map.
#include "viewer/events/playback.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "common/month_table.h"
#include "common/numform.h"
#include "viewer/events/live_month.h"
#include "viewer/events/month_prefetch.h"
#include "viewer/events/status_line.h"
#include "viewer/file_report.h"

namespace quavis {

namespace {

struct ClassStyle {
  const char* legend;
  int column;
  int colour;
  float radius;
};

constexpr std::array<ClassStyle, 9> kClasses{{
    {"1.0-1.9", 1, kLightGrey, 0.005f},
    {"2.0-2.9", 9, kBrown, 0.01f},
    {"3.0-3.9", 17, kLightBlue, 0.02f},
    {"4.0-4.9", 25, kLightGreen, 0.03f},
    {"5.0-5.9", 34, kLightCyan, 0.04f},
    {"6.0-6.9", 43, kLightMagenta, 0.05f},
    {"7.0-7.9", 52, kYellow, 0.06f},
    {"8.0-8.9", 61, kWhite, 0.07f},
    {"9.0-9.9+", 70, kRed, 0.08f},
}};

// Classes 6 to 8 ring out before they settle.
struct RingStyle {
  int colour;
  std::array<float, 4> radii;
};

constexpr std::array<RingStyle, 3> kRings{{
    {kLightMagenta, {0.08f, 0.10f, 0.12f, 0.14f}},
    {kYellow, {0.09f, 0.11f, 0.13f, 0.15f}},
    {kWhite, {0.11f, 0.14f, 0.16f, 0.18f}},
}};

constexpr float kCentreRadius = 0.001f;
constexpr int kNonstop = -1;  // the wait of speed F

constexpr const char* kSpeedQuestion =
    "ENTER 1-5 (SECONDS) 0 FOR KEY CONTROL.(USE ALT. KEY),(F) FOR NONSTOP";
constexpr const char* kMonthQuestion = "WHAT MONTH & YEAR ? EXAMPLE JAN94 OR ALL:";
constexpr int kAnswerColumn = 70;
constexpr std::string_view kDosHome = "C:\\QUAVIS\\";

// The gaps between the stated bounds go to the class below; magnitudes
// under 1 (and a "?" read as 0) to class 1, everything from 9 up to class 9.
int ClassOf(float magnitude) {
  if (!(magnitude >= 2)) return 1;
  if (magnitude >= 9) return 9;
  return static_cast<int>(magnitude);
}

void ShowLegend(Console& con) {
  con.PrintText(std::string(static_cast<size_t>(std::max(0, 81 - con.CursorColumn())), ' '), false);
  con.LocateCursor(2, 1);
  con.PrintText(std::string(79, ' '), false);
  // Each text ends its line, so the cursor leaves row 2 and the next
  // EraseToCursor spares the legend.
  for (const ClassStyle& c : kClasses) {
    con.LocateCursor(2, c.column);
    con.SetTextColour(c.colour);
    con.PrintText(c.legend, true);
  }
  con.SetTextColour(kCyan);
}

// The wait after each event: seconds, 0 for a key, or kNonstop.
int AskSpeed(Console& con) {
  std::string question = kSpeedQuestion;
  question.resize(79, ' ');
  for (;;) {
    con.EraseToCursor();
    con.LocateCursor(1, 1);
    con.PrintText(question, false);
    con.LocateCursor(1, kAnswerColumn);
    const char key = con.ReadKeys(1)[0];
    if (key >= '0' && key <= '5') return key - '0';
    if (key == 'F' || key == 'f') return kNonstop;
    con.Beep();
  }
}

// What the month question chose: ALL, LIVE, or one month's file and caption.
struct MonthToPlay {
  bool all = false;
  std::string file;  // C:\QUAVIS\EQJAN94.DAT
  std::string caption;
  bool live = false;
};

// A month the table does not list plays when its file is there: the
// months a user imported beyond January 1992 to January 1996.
std::optional<MonthToPlay> ChooseMonth(const std::filesystem::path& home, std::string_view reply) {
  if (IsLiveReply(reply)) {
    MonthToPlay live;
    live.live = true;
    return live;
  }
  if (const auto choice = ParseMonthChoice(reply)) {
    if (choice->all) return MonthToPlay{true, {}, {}};
    const Month& month = MonthTable()[static_cast<size_t>(choice->index)];
    return MonthToPlay{false, std::string(month.file), std::string(month.caption_alone)};
  }
  const auto code = ParseMonthCode(reply);
  if (!code) return std::nullopt;
  std::string file = std::string(kDosHome) + MonthFileName(*code);
  std::error_code ec;
  if (!std::filesystem::exists(ResolveDosPath(home, file), ec)) return std::nullopt;
  return MonthToPlay{false, std::move(file), MonthCaption(*code)};
}

// A refused reply gets the question again over the old line, not blanked.
MonthToPlay AskMonth(Console& con, std::string& reply) {
  con.EraseToCursor();
  for (;;) {
    con.LocateCursor(1, 1);
    con.PrintText(kMonthQuestion, false);
    con.LocateCursor(1, kAnswerColumn);
    reply = con.InputLine();
    if (auto chosen = ChooseMonth(con.home(), reply)) return std::move(*chosen);
    // The screen only beeps; a script is told which file was missing.
    if (const auto code = ParseMonthCode(reply)) {
      con.TellError("File not found: " + MonthFileName(*code));
    }
    con.Beep();
  }
}

void Report(Console& con, std::string_view what, std::string_view file) {
  ReportFileError(con, what, file.substr(file.find_last_of('\\') + 1));
}

void Effects(Console& con, int magnitude_class, Point at) {
  if (magnitude_class == 5) {
    con.Beep();
    con.Pause(1);
    con.Beep();
    return;
  }
  if (magnitude_class < 6 || magnitude_class > 8) return;
  const RingStyle& ring = kRings[static_cast<size_t>(magnitude_class - 6)];
  for (float radius : ring.radii) {
    con.Beep();
    con.DrawCircle(at, radius, ring.colour);
    con.Pause(1);
  }
  // Redrawn in black, the rings leave their trace over the map.
  for (size_t i = 0; i < ring.radii.size(); ++i) {
    con.Beep();
    con.DrawCircle(at, ring.radii[i], kBlack);
    if (i + 1 < ring.radii.size()) con.Pause(1);
  }
}

// The pixel radii of the class circles and the centre mark, worked out once
// for a month: the view does not change while it plays.
struct CircleRadii {
  std::array<std::optional<long>, kClasses.size()> classes;
  std::optional<long> centre;
};

CircleRadii RadiiOf(const Console& con) {
  CircleRadii radii;
  for (size_t k = 0; k < kClasses.size(); ++k) {
    radii.classes[k] = con.CirclePixels(kClasses[k].radius);
  }
  radii.centre = con.CirclePixels(kCentreRadius);
  return radii;
}

void ShowEvent(Console& con, const ParsedMonth& events, size_t i, bool mapped,
               DeferredStatus& status, const CircleRadii& radii) {
  const int magnitude_class = events.MagnitudeUnknown(i) ? 1 : ClassOf(events.Magnitude(i));
  const size_t k = static_cast<size_t>(magnitude_class - 1);
  const auto at = [&] {
    const EventRecord e = events[i];
    return Point{e.longitude, e.latitude};
  };
  const PixelPoint centre = mapped ? events.Pixel(i) : con.ToPixel(at());
  if (radii.classes[k]) con.DrawCircleAt(centre, *radii.classes[k], kClasses[k].colour);
  if (radii.centre) con.DrawCircleAt(centre, *radii.centre, kClasses[k].colour);
  status.Show(i);
  if (magnitude_class >= 5) Effects(con, magnitude_class, at());
}

void WaitAfterEvent(Console& con, int wait) {
  if (wait == kNonstop) {
    con.Tick();
  } else {
    con.Pause(wait);
  }
}

// How much of the playback is done, by bytes of the month files.
struct Progress {
  double before = 0;  // bytes of the months played
  double total = 0;
};

double FileSize(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<double>(size);
}

void PlayMonth(Console& con, std::string_view file, const ParsedMonth& events,
               std::string_view caption, int wait, Progress& progress, double bytes) {
  if (!events.opened) {
    Report(con, events.error, file);
    progress.before += bytes;
    return;
  }
  con.EraseToCursor();
  const CircleRadii radii = RadiiOf(con);
  const bool mapped = events.pixel_map() == con.pixel_map();
  DeferredStatus status(con, events, caption);
  for (size_t i = 0; i < events.size(); ++i) {
    ShowEvent(con, events, i, mapped, status, radii);
    if (progress.total > 0) {
      con.ReportProgress((progress.before +
                          bytes * static_cast<double>(i + 1) / static_cast<double>(events.size())) /
                         progress.total);
    }
    WaitAfterEvent(con, wait);
  }
  progress.before += bytes;
  if (events.cut_short) Report(con, "Input past end of file", file);
}

// Months read ahead on up to these many threads (no more than the cores the
// process may use; beyond that, more only get in each other's way) while
// the one before plays, and held at most this many at a time besides the
// one playing, and no more than about this many bytes of their files (with
// the month playing, sixteen times the 1992-1996 catalog stays under 64 MiB).
constexpr unsigned kMostReadThreads = 6;
constexpr size_t kLookAhead = 8;
constexpr double kBytesAhead = 4 << 20;

}  // namespace

void DrawMonthEvents(Console& con, const ParsedMonth& events, std::string_view caption,
                     const std::vector<size_t>& which, int wait) {
  const CircleRadii radii = RadiiOf(con);
  const bool mapped = events.pixel_map() == con.pixel_map();
  DeferredStatus status(con, events, caption);
  for (const size_t i : which) {
    ShowEvent(con, events, i, mapped, status, radii);
    WaitAfterEvent(con, wait);
  }
}

void PlotEvents(Console& con, std::string& reply) {
  ShowLegend(con);
  const int wait = AskSpeed(con);
  const MonthToPlay chosen = AskMonth(con, reply);
  if (chosen.live) {
    PlayLive(con, wait);
    return;
  }
  Progress progress;
  if (!chosen.all) {
    const auto file = ResolveDosPath(con.home(), chosen.file);
    progress.total = FileSize(file);
    const PixelMap map = con.pixel_map();
    PlayMonth(con, chosen.file, *ParseMonth(file, &map), chosen.caption, wait, progress,
              progress.total);
    return;
  }
  const auto months = MonthTable();
  std::vector<std::filesystem::path> files;
  std::vector<double> sizes;
  for (const Month& month : months) {
    files.push_back(ResolveDosPath(con.home(), month.file));
    sizes.push_back(FileSize(files.back()));
    progress.total += sizes.back();
  }
  MonthPrefetch ahead(std::move(files), std::min(kMostReadThreads, UsableCores()), kLookAhead,
                      sizes, kBytesAhead, con.pixel_map());
  for (size_t i = 0; i < months.size(); ++i) {
    PlayMonth(con, months[i].file, *ahead.Take(i), months[i].caption, wait, progress, sizes[i]);
  }
}

}  // namespace quavis
