#include "web/page_jobs.h"

#include <emscripten.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "import/import.h"
#include "web/web_storage.h"

namespace quavis::web {

namespace {

EM_JS(char*, PageNextJob, (), {
  const path = quavisPage.nextJob();
  return path ? allocateUTF8(path) : 0;
});

EM_JS(void, PageJobDone, (int status, const char* report),
      { quavisPage.jobDone(status, UTF8ToString(report)); });

}  // namespace

void RunPageJobs() {
  while (char* job = PageNextJob()) {
    ImportRequest request;
    request.home = kHome;
    request.file = job;
    std::free(job);
    std::ostringstream out, err;
    const int status = ImportMain(request, out, err);
    // The page names the file itself; the module's path of it says nothing.
    std::string report = err.str() + out.str();
    for (size_t at; (at = report.find(request.file)) != std::string::npos;) {
      report.replace(at, request.file.size(), "the file");
    }
    SaveChangedFiles();
    PageJobDone(status, report.c_str());
  }
}

}  // namespace quavis::web
