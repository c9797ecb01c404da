#pragma once

// The host a test's console runs in: a home the test chooses, and the
// programs built beside the tests, which a test finds but never starts.
#include <filesystem>
#include <memory>
#include <string>

#include "runner/exec_host.h"

namespace quavis::testing {

class TestHost final : public Host {
 public:
  explicit TestHost(std::filesystem::path home = ".") : home(std::move(home)) {}

  const std::filesystem::path& Home() const override { return home; }
  std::optional<std::string> Find(std::string_view dos_path, std::string* error) const override {
    return FindExecutable(home, dos_path, error);
  }
  // Sessions catch the hand-over; nothing is started in a test.
  int Start(const std::string&, std::unique_ptr<Backend>) override { return 1; }

  std::filesystem::path home;
};

}  // namespace quavis::testing
