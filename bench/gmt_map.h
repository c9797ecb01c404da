#pragma once

// The yardstick of the map benchmarks: GMT 6 (Debian package gmt) drawing
// the same region and the same events to a PNG, its coast and borders from
// its own low-resolution shorelines, each event a circle of its class's
// size. Nothing when gmt is not installed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/eventfile.h"

namespace quavis {

inline std::optional<std::filesystem::path> FindGmt() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path gmt = std::filesystem::path(dir) / "gmt";
    if (::access(gmt.c_str(), X_OK) == 0) return gmt;
  }
  return std::nullopt;
}

// The command that draws the events of `months` (event files) into a PNG
// in dir, or nothing without gmt.
inline std::optional<std::vector<std::string>> GmtMapCommand(
    const std::filesystem::path& dir, const std::vector<std::filesystem::path>& months) {
  const auto gmt = FindGmt();
  if (!gmt) return std::nullopt;
  std::filesystem::create_directories(dir);
  const std::filesystem::path events = dir / "events.txt";
  std::ofstream out(events);
  // The viewer's class radii in degrees; the map is 16 cm over 12 degrees.
  constexpr float kRadii[] = {0.005f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f};
  for (const auto& month : months) {
    auto reader = EventReader::Open(month, nullptr);
    if (!reader) continue;
    for (EventRecord r; reader->Next(r) == ReadResult::kRecord;) {
      const int k = r.magnitude < 2 ? 0 : r.magnitude >= 9 ? 8 : static_cast<int>(r.magnitude) - 1;
      out << r.longitude << ' ' << r.latitude << ' ' << 2 * kRadii[k] * 16 / 12 << '\n';
    }
  }
  out.close();
  const std::filesystem::path script = dir / "map.sh";
  std::ofstream(script) << "cd \"$1\" && \"$2\" begin map png &&"
                        << " \"$2\" coast -R-125/-113/31/43 -JM16c -W0.5p -N1/0.5p -N2/0.25p -Dl"
                        << " && \"$2\" plot events.txt -Sc -W0.25p,red && \"$2\" end\n";
  return std::vector<std::string>{"/bin/sh", script.string(), dir.string(), gmt->string()};
}

}  // namespace quavis
