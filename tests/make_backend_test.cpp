// The one place a backend is chosen.
#include "runner/make_backend.h"

#include <gtest/gtest.h>

#include "common/keyscript.h"

namespace quavis {
namespace {

WindowOptions g_asked;  // what the last window was opened with

std::unique_ptr<Backend> FakeWindow(const WindowOptions& options, std::string* error) {
  g_asked = options;
  *error = "no window here";
  return nullptr;
}

Options WithKeys(const char* script) {
  Options o;
  std::string error;
  o.keys = ParseKeyScript(script, &error).value();
  return o;
}

TEST(MakeBackend, HeadlessTakesTheKeysAndIsScripted) {
  Options o = WithKeys("AC\\r");
  o.headless = true;
  std::string error;
  const auto backend = MakeBackend(o, {"quavis", false, FakeWindow}, &error);
  ASSERT_TRUE(backend) << error;
  EXPECT_TRUE(backend->Scripted());
  EXPECT_EQ(EncodeKeyScript(backend->RemainingKeys()), "AC\\r");
}

TEST(MakeBackend, TheWindowGetsTheTitleScaleAndKeysAndItsErrorComesBack) {
  Options o = WithKeys("Q");
  o.scale = 3;
  o.fullscreen = true;
  std::string error;
  EXPECT_FALSE(MakeBackend(o, {"seisin", false, FakeWindow}, &error));
  EXPECT_EQ(error, "no window here");
  EXPECT_EQ(g_asked.title, "seisin");
  EXPECT_EQ(g_asked.scale, 3);
  EXPECT_TRUE(g_asked.fullscreen);
  EXPECT_EQ(EncodeKeyScript(g_asked.initial_keys), "Q");

  EXPECT_FALSE(MakeBackend(o, {"seisin", false, nullptr}, &error));
  EXPECT_EQ(error.rfind("cannot open a window", 0), 0u) << error;
}

}  // namespace
}  // namespace quavis
