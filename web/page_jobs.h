#pragma once

namespace quavis::web {

// Runs what the page asked of the program while it waits: each catalog file
// picked or dropped onto the page is imported into the home as
// seisin --import does it, its report handed back to the page.
void RunPageJobs();

}  // namespace quavis::web
