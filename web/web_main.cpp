// The page's program: the viewer first; EQ and the entry program's last Y
// switch between the two in this one module (web/page_host.h), where the
// native programs replace their process.
#include <memory>
#include <string>

#include "backends/web.h"
#include "common/keyscript.h"
#include "web/page_host.h"
#include "web/page_jobs.h"
#include "web/web_storage.h"

int main(int argc, char** argv) {
  std::string error;
  auto keys = quavis::ParseKeyScript(argc > 1 ? argv[1] : "", &error);
  if (!keys) {
    quavis::ShowPageNotice("keys in the address: " + error);
    keys.emplace();
  }
  quavis::web::OpenHome();
  auto web = std::make_unique<quavis::WebBackend>(std::move(*keys),
                                                  [] { quavis::web::SaveChangedFiles(); });
  // A link may open a view or start a playback, but it cannot write into
  // the files kept in this browser: the entry program takes only the keys a
  // person types.
  web->OnPageJob(quavis::web::RunPageJobs);
  quavis::WebBackend& page = *web;
  quavis::web::PageHost host(quavis::web::kHome, [&page] {
    if (page.DropScript())
      quavis::ShowPageNotice(
          "The keys in the address stop here: the entry program takes only the keys you type.");
  });
  std::unique_ptr<quavis::Backend> backend = std::move(web);
  for (;;) {
    host.Start("quavis", std::move(backend));
    backend = host.ReleaseBackend();
    quavis::ShowPageNotice("The program has ended. Press a key to start the viewer again.");
    while (backend->NextKey(-1).kind != quavis::InputEvent::Kind::kKey) {
    }
    quavis::ShowPageNotice("");
  }
}
