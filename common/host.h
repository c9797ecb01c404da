#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/backend.h"

namespace quavis {

// Where a program runs: the installation directory that stands for
// C:\QUAVIS\, and how the other program is started. The console asks the
// host whether a program can start; the switch itself comes once the
// current program has unwound.
class Host {
 public:
  virtual ~Host() = default;

  virtual const std::filesystem::path& Home() const = 0;

  // The program the C:\QUAVIS\ name of an executable stands for, ready to
  // start; nothing, with the message in the system's own words, when it
  // cannot be started.
  virtual std::optional<std::string> Find(std::string_view dos_path, std::string* error) const = 0;

  // Starts a program Find gave, on the backend the programs share: replaces
  // the process, or switches in process where there is no exec. Returns the
  // exit status once nothing more runs.
  virtual int Start(const std::string& program, std::unique_ptr<Backend> backend) = 0;
};

}  // namespace quavis
