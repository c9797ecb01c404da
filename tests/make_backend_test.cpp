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

// The script must parse, since the value is taken without a look at the error.
Options WithKeys(const char* script) {
  Options o;
  std::string error;
  o.keys = ParseKeyScript(script, &error).value();
  return o;
}

TEST(MakeBackend, HeadlessTakesTheKeysAndIsScripted) {
  Options o = WithKeys("AC\\r");
  o.headless = true;
  Failure failure;
  const auto backend = MakeBackend(o, {"quavis", false, FakeWindow}, &failure);
  ASSERT_TRUE(backend) << failure.text;
  EXPECT_TRUE(backend->Scripted());
  EXPECT_EQ(EncodeKeyScript(backend->RemainingKeys()), "AC\\r");
}

TEST(MakeBackend, TheWindowGetsTheTitleScaleAndKeysAndItsErrorComesBack) {
  Options o = WithKeys("Q");
  o.scale = 3;
  o.fullscreen = true;
  Failure failure;
  EXPECT_FALSE(MakeBackend(o, {"seisin", false, FakeWindow}, &failure));
  EXPECT_EQ(failure.kind, Failure::Kind::kDisplay);
  EXPECT_EQ(failure.text, "no window here");
  EXPECT_EQ(g_asked.title, "seisin");
  EXPECT_EQ(g_asked.scale, 3);
  EXPECT_TRUE(g_asked.fullscreen);
  EXPECT_EQ(EncodeKeyScript(g_asked.initial_keys), "Q");

  EXPECT_FALSE(MakeBackend(o, {"seisin", false, nullptr}, &failure));
  EXPECT_EQ(failure.kind, Failure::Kind::kDisplay);
  EXPECT_EQ(failure.text.rfind("cannot open a window", 0), 0u) << failure.text;
}

// A recording that cannot start is no want of a display, whatever its
// message says.
TEST(MakeBackend, ARecordingThatCannotStartIsARecordFailure) {
  Options o = WithKeys("Q");
  o.headless = true;
  for (const char* target : {"/no/such/dir/run.gif", "run.unknown"}) {
    o.record = target;
    Failure failure;
    EXPECT_FALSE(MakeBackend(o, {"quavis", false, FakeWindow}, &failure)) << target;
    EXPECT_EQ(failure.kind, Failure::Kind::kRecord) << failure.text;
    EXPECT_NE(failure.text.find(target), std::string::npos) << failure.text;
  }
}

}  // namespace
}  // namespace quavis
