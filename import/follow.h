#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace quavis {

struct ImportReport;

// The line a poll that changed something prints, after its time:
// "3 new, 1 revised, 0 already there: EQJAN27.DAT (2 new, 1 revised), ...".
std::string FollowChangeLine(const ImportReport& report);

// What seisin --follow URL [--every SECONDS] [--min-mag M] [--home DIR] asks for.
struct FollowRequest {
  std::filesystem::path home;
  std::string url;
  int every_seconds = 60;
  std::optional<float> min_magnitude;
};

// Polls the URL at once and then every every_seconds, on a fixed plan,
// merging each answer into the month files as an import does; a request
// after the first is conditional (ETag, Last-Modified), so an unchanged
// feed costs one small answer. Prints a line for each poll that changed
// something and for each that failed, and goes on after a failure. SIGINT
// or SIGTERM ends it after the write in progress, or at once while it waits
// for another program's lock on a month file (that poll writes nothing):
// status 130 after SIGINT, else 0.
int FollowMain(const FollowRequest& request, std::ostream& out, std::ostream& err);

}  // namespace quavis
