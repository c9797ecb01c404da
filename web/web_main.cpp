// The page's program: the viewer first; EQ and the entry program's last Y
// switch between the two in this one module, where the native programs
// replace their process.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "backends/web.h"
#include "common/console.h"
#include "common/dospath.h"
#include "common/keyscript.h"
#include "entry/seisin.h"
#include "viewer/shell/shell.h"
#include "web/web_storage.h"

namespace {

using quavis::Console;

// Console::RunProgram starts a sibling of the running executable, which the
// page's file system places at its root; these stand for the two programs.
void PlaceSiblings() {
  for (const char* name : {"/quavis", "/seisin"}) {
    std::ofstream(name) << "in this page\n";
    ::chmod(name, 0755);
  }
}

std::string ProgramName(const std::string& executable) {
  std::string leaf = executable.substr(executable.find_last_of('/') + 1);
  std::transform(leaf.begin(), leaf.end(), leaf.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return leaf;
}

// Runs one program on a fresh screen; returns the one to switch to, or
// nothing once it has ended.
std::string RunProgram(quavis::Backend& backend, const std::string& name) {
  Console console(backend);
  try {
    if (name == "seisin") {
      quavis::RunSeisin(console);
    } else {
      quavis::ShellState state;
      quavis::RunViewer(console, state);
    }
  } catch (const quavis::ProgramEnd&) {
  } catch (const quavis::ProgramReplace& replace) {
    return ProgramName(replace.executable);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto keys = quavis::ParseKeyScript(argc > 1 ? argv[1] : "", &error);
  if (!keys) {
    quavis::ShowPageNotice("keys in the address: " + error);
    keys.emplace();
  }
  quavis::web::OpenHome();
  quavis::SetHome(quavis::web::kHome);
  PlaceSiblings();
  quavis::WebBackend backend(std::move(*keys), [] { quavis::web::SaveChangedFiles(); });
  std::string program = "quavis";
  for (;;) {
    program = RunProgram(backend, program);
    if (program.empty()) {
      quavis::ShowPageNotice("The program has ended. Press a key to start the viewer again.");
      while (!backend.NextKey(-1)) {
      }
      quavis::ShowPageNotice("");
      program = "quavis";
    }
  }
}
