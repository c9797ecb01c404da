#pragma once

// Runs the real viewer on the headless backend with a key script.
#include <filesystem>
#include <string>
#include <string_view>

#include "backends/headless.h"
#include "common/console.h"
#include "tests/test_host.h"
#include "viewer/shell/shell.h"

namespace quavis::testing {

inline std::filesystem::path SourceDir() { return QUAVIS_SOURCE_DIR; }
inline std::filesystem::path BinaryDir() { return QUAVIS_BINARY_DIR; }

struct Session {
  HeadlessBackend backend;
  TestHost host;
  Console con;
  ShellState state;
  int status = -1;
  std::string replaced_by;  // the executable the viewer handed over to

  explicit Session(std::string_view keys, const std::filesystem::path& home = SourceDir() / "data")
      : backend(keys), host(home), con(backend, host) {}

  // Runs the viewer until the script is used up or the program ends.
  Session& Run() {
    const ProgramOutcome end = RunToEnd([&] { RunViewer(con, state); });
    if (end.kind == ProgramOutcome::Kind::kEnded) status = end.status;
    replaced_by = end.next;
    return *this;
  }

  // The colour of the pixel a world point falls on, in the current window.
  int At(float x, float y) const {
    const PixelPoint p = con.ToPixel({x, y});
    return con.picture().At(p.x, p.y);
  }
  int Pixel(int x, int y) const { return con.picture().At(x, y); }
  std::string Row(int row) const { return con.RowText(row); }
  // The text at a cell, as long as the expected one.
  std::string Text(int row, int column, size_t length) const {
    return con.RowText(row).substr(static_cast<size_t>(column - 1), length);
  }
};

}  // namespace quavis::testing
