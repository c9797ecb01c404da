/*
 * Takes catalog jobs from the page one at a time until it has none left. Each job runs to its end
 * and its changed files are stored before its status and report go back to the page.
 */
#include "web/page_jobs.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "import/follow.h"
#include "import/import.h"
#include "web/web_storage.h"

namespace quavis::web {

namespace {

// The string is allocated on the heap and the caller must free it; 0 means no job is waiting.
EM_JS(char*, PageNextJob, (), {
  const path = quavisPage.nextJob();
  return path ? allocateUTF8(path) : 0;
});

EM_JS(void, PageJobDone, (int status, const char* report),
      { quavisPage.jobDone(status, UTF8ToString(report)); });

}  // namespace

void RunPageJobs() {
  while (char* job = PageNextJob()) {
    std::string what = job;
    std::free(job);
    // "KIND:MIN-MAG:PATH", MIN-MAG empty for none.
    const size_t colon = what.find(':'), second = what.find(':', colon + 1);
    // Only the first two colons separate fields, so the path may contain more.
    const std::string kind = what.substr(0, colon), path = what.substr(second + 1);
    std::optional<float> min_magnitude;
    // In "follow:2.5:/a" the colons are at 6 and 10, so three characters from 7 are read as 2.5;
    // in "follow::/a" they are adjacent and no minimum is set.
    if (second > colon + 1) min_magnitude = std::stof(what.substr(colon + 1, second - colon - 1));
    std::string report;
    int status = 0;
    if (kind == "follow") {
      // One poll's answer, merged as seisin --follow merges it.
      const ImportResult result = ImportCatalog(kHome, path, min_magnitude);
      if (!result.report.changes.empty()) report = FollowChangeLine(result.report) + "\n";
      if (result.failure != ImportResult::Failure::kNone) {
        report += "poll failed: " + result.error + "\n";
        status = 1;
      }
    } else {
      ImportRequest request;
      request.home = kHome;
      request.file = path;
      request.min_magnitude = min_magnitude;
      std::ostringstream out, err;
      status = ImportMain(request, out, err);
      report = err.str() + out.str();
    }
    // The page names the file itself; the module's path of it says nothing.
    for (size_t at; (at = report.find(path)) != std::string::npos;) {
      report.replace(at, path.size(), "the file");
    }
    SaveChangedFiles();
    PageJobDone(status, report.c_str());
  }
}

}  // namespace quavis::web
