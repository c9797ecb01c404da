#pragma once

// A headless console with the map area set up, for drawing one layer over a
// view without going through the shell.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless.h"
#include "common/console.h"
#include "tests/test_host.h"
#include "viewer/shell/views.h"

namespace quavis::testing {

class LayerTest : public ::testing::Test {
 protected:
  LayerTest() : host(std::filesystem::path(QUAVIS_SOURCE_DIR) / "data"), con(backend, host) {}

  // The map area framed in yellow, and the world window of a view.
  void ShowView(const std::string& code) {
    const View* view = FindView(code);
    ASSERT_NE(view, nullptr) << code;
    ShowWindow(view->window.x1, view->window.y1, view->window.x2, view->window.y2);
  }
  void ShowWindow(float x1, float y1, float x2, float y2) {
    con.SetViewPort(1, 33, 638, 478, 14);
    ASSERT_TRUE(con.SetWorldWindow(x1, y1, x2, y2));
  }

  int At(float x, float y) const {
    const PixelPoint p = con.ToPixel({x, y});
    return con.picture().At(p.x, p.y);
  }
  std::string Text(int row, int column, size_t length) const {
    return con.RowText(row).substr(static_cast<size_t>(column - 1), length);
  }
  // The pixels of the screen, to compare two drawings.
  std::string Pixels() const {
    const auto* data = con.picture().data();
    return std::string(data, data + Console::kWidth * Console::kHeight);
  }
  // How many pixels differ from an earlier picture, from pixel row `from_y` down.
  int ChangedSince(const std::string& before, int from_y = 0) const {
    const std::string now = Pixels();
    int changed = 0;
    for (size_t i = static_cast<size_t>(from_y) * Console::kWidth; i < now.size(); ++i) {
      changed += now[i] != before[i];
    }
    return changed;
  }

  HeadlessBackend backend{""};
  TestHost host;
  Console con;
};

}  // namespace quavis::testing
