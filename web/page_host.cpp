/*
 * Maps DOS program names to the two programs built into this module and runs them in turn on one
 * backend. Start loops as long as a program ends by being replaced, building a new Console for
 * each turn, and returns the status of the first that ends otherwise.
 */
#include "web/page_host.h"

#include <algorithm>
#include <cctype>

#include "common/console.h"
#include "common/dospath.h"
#include "entry/seisin.h"
#include "viewer/shell/shell.h"

namespace quavis::web {

std::optional<std::string> PageHost::Find(std::string_view dos_path, std::string* error) const {
  std::string leaf = ResolveDosPath(home_, dos_path).filename().string();
  std::transform(leaf.begin(), leaf.end(), leaf.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (leaf == "QUAVIS.EXE") return "quavis";
  if (leaf == "SEISIN.EXE") return "seisin";
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // named.
  if (error)
    *error = "File not found: " + std::string(dos_path.substr(dos_path.find_last_of("\\/") + 1));
  return std::nullopt;
}

int PageHost::Start(const std::string& program, std::unique_ptr<Backend> backend) {
  backend_ = std::move(backend);
  std::string next = program;
  for (;;) {
    Console console(*backend_, *this);
    const ProgramOutcome end = RunToEnd([&] {
      if (next == "seisin") {
        RunSeisin(console);
      } else {
        ShellState state;
        RunViewer(console, state);
      }
    });
    if (end.kind != ProgramOutcome::Kind::kReplaced) return end.status;
    next = end.next;
    if (next == "seisin" && entering_) entering_();
  }
}

}  // namespace quavis::web
