#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "common/host.h"

namespace quavis::web {

// The host of the page: there is no exec, so the viewer and the entry
// program take turns in this one module, on one backend, each on a fresh
// screen.
class PageHost final : public Host {
 public:
  // entering runs when the viewer hands over to the entry program, before it
  // starts.
  PageHost(std::filesystem::path home, std::function<void()> entering)
      : home_(std::move(home)), entering_(std::move(entering)) {}

  const std::filesystem::path& Home() const override { return home_; }
  // The two programs' names; any other executable does not exist here.
  std::optional<std::string> Find(std::string_view dos_path, std::string* error) const override;
  // Runs program, then each program it starts, until one ends; returns that
  // one's status. The backend stays with the host (see backend()).
  int Start(const std::string& program, std::unique_ptr<Backend> backend) override;

  Backend& backend() { return *backend_; }
  std::unique_ptr<Backend> ReleaseBackend() { return std::move(backend_); }

 private:
  std::filesystem::path home_;
  std::unique_ptr<Backend> backend_;
  std::function<void()> entering_;
};

}  // namespace quavis::web
