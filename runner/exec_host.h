#pragma once

#include <string>

#include "common/host.h"
#include "runner/options.h"

namespace quavis {

// The executable a C:\QUAVIS\ name stands for, the DOS program names
// standing for the sibling executables of this one; nothing, with the
// message in the system's own words, when it cannot be started.
std::optional<std::string> FindExecutable(const std::filesystem::path& home,
                                          std::string_view dos_path, std::string* error);

// The host of a program run from the command line: the programs are sibling
// executables, and starting one replaces the process with it (execv, no
// shell), handing on the options and what is left of the key script.
class ExecHost final : public Host {
 public:
  // options: this program's, handed on; name: this program's, for messages.
  ExecHost(Options options, std::string name)
      : options_(std::move(options)), name_(std::move(name)) {}

  const std::filesystem::path& Home() const override { return options_.home; }
  std::optional<std::string> Find(std::string_view dos_path, std::string* error) const override;
  int Start(const std::string& program, std::unique_ptr<Backend> backend) override;

 private:
  Options options_;
  std::string name_;
};

}  // namespace quavis
