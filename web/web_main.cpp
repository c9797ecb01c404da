// The page's program: the viewer first; EQ and the entry program's last Y
// switch between the two in this one module (web/page_host.h), where the
// native programs replace their process.
#include <memory>
#include <string>

#include "backends/web.h"
#include "common/keyscript.h"
#include "web/page_host.h"
#include "web/web_storage.h"

int main(int argc, char** argv) {
  std::string error;
  auto keys = quavis::ParseKeyScript(argc > 1 ? argv[1] : "", &error);
  if (!keys) {
    quavis::ShowPageNotice("keys in the address: " + error);
    keys.emplace();
  }
  quavis::web::OpenHome();
  quavis::web::PageHost host(quavis::web::kHome);
  std::unique_ptr<quavis::Backend> backend = std::make_unique<quavis::WebBackend>(
      std::move(*keys), [] { quavis::web::SaveChangedFiles(); });
  for (;;) {
    host.Start("quavis", std::move(backend));
    backend = host.ReleaseBackend();
    quavis::ShowPageNotice("The program has ended. Press a key to start the viewer again.");
    while (backend->NextKey(-1).kind != quavis::InputEvent::Kind::kKey) {
    }
    quavis::ShowPageNotice("");
  }
}
