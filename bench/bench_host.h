#pragma once

// The host a benchmark's console runs in: the command line's, with a home.
#include <filesystem>

#include "runner/exec_host.h"

namespace quavis {

inline ExecHost HostAt(const std::filesystem::path& home) {
  Options options;
  options.home = home;
  return ExecHost(std::move(options), "quavis");
}

}  // namespace quavis
