/*
 * Runs the polling loop: one temporary file takes the body of each fetch, ImportCatalog merges it,
 * and a line goes out when something changed or failed. g_stop is the state shared by the signal
 * handler, the transfer and the pause between polls, so a signal ends whichever of them is
 * running. The flags are reset first, then the handlers go in, and the destructor of StopSignals
 * puts the former handlers back as FollowMain returns.
 */
#include "import/follow.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <thread>

#include "common/eventfile.h"
#include "import/http_fetch.h"
#include "import/import.h"
#include "import/month_files.h"

namespace quavis {

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};

void OnSignal(int signal) {
  // Stored before g_stop, so that whoever sees the stop also finds the signal behind it.
  g_signal = signal;
  g_stop = true;
}

// The handlers are the follower's while it runs.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    // sa_flags stays zero, without SA_RESTART, so a signal makes a blocking call such as a lock
    // wait return EINTR.
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &old_int_);
    ::sigaction(SIGTERM, &action, &old_term_);
  }
  ~StopSignals() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
  }

 private:
  struct sigaction old_int_ {
  }, old_term_{};
};

// "2027-01-05 05:52:10 UTC"
std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

// A file of its own for each answer, in the system's temporary directory.
std::filesystem::path AnswerFile() {
  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / "seisin-follow-XXXXXX").string();
  // mkstemp writes the name it chose over the X's, so pattern is the real path afterwards. The
  // descriptor is not needed, as Fetch opens the file by name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

}  // namespace

std::string FollowChangeLine(const ImportReport& report) {
  std::string line = std::to_string(report.fresh) + " new, " + std::to_string(report.revised) +
                     " revised, " + std::to_string(report.already_there) + " already there:";
  // Turns false with the first month printed, not the first one seen, so a skipped month leaves no
  // stray comma.
  bool first = true;
  for (const auto& [month, change] : report.changes) {
    const std::string counts = MonthChangeText(change);
    if (counts.empty()) continue;
    line += first ? " " : ", ";
    first = false;
    line += MonthFileOf(month) + " (" + counts + ")";
  }
  return line;
}

int FollowMain(const FollowRequest& request, std::ostream& out, std::ostream& err) {
  if (!IsHttpUrl(request.url)) {
    err << "seisin: --follow " << request.url << ": not an http:// or https:// URL\n";
    return 2;
  }
  g_stop = false;
  g_signal = 0;
  const StopSignals signals;
  const std::filesystem::path answer = AnswerFile();
  if (answer.empty()) {
    err << "seisin: " << FileErrorText(errno) << ": a temporary file for the answers\n";
    return 1;
  }
  out << "Following " << request.url << " every " << request.every_seconds << " s into "
      << request.home.string() << " (Ctrl-C ends)" << std::endl;
  const auto waiting = [&err](const std::filesystem::path& file) {
    err << "seisin: waiting for " << file.string() << ": another program is writing to it"
        << std::endl;
  };
  const FetchLimits limits = FetchLimits::FromEnvironment();
  FetchValidators validators;
  bool have_answer = false;
  using Clock = std::chrono::steady_clock;
  // Must be above zero, as the catch-up loop below ends by adding it.
  const auto period = std::chrono::seconds(request.every_seconds);
  auto next = Clock::now();
  while (!g_stop) {
    const FetchResult fetched =
        Fetch(request.url, answer, limits, have_answer ? &validators : nullptr, &g_stop);
    if (fetched.outcome == FetchResult::Outcome::kBody) {
      const ImportResult result =
          ImportCatalog(request.home, answer, request.min_magnitude, waiting);
      std::string error = result.error;
      for (size_t at; (at = error.find(answer.string())) != std::string::npos;) {
        error.replace(at, answer.string().size(), request.url);
      }
      // After a failed import the older validators stay, so the next request can bring this same
      // body again instead of a 304 that would hide the events not merged.
      if (result.failure == ImportResult::Failure::kNone) {
        validators = fetched.validators;
        have_answer = true;
      }
      // A failed import may have committed some months first, so one poll can print both lines.
      if (!result.report.changes.empty()) {
        out << Now() << "  " << FollowChangeLine(result.report) << std::endl;
      }
      if (result.failure != ImportResult::Failure::kNone) {
        out << Now() << "  poll failed: " << error << std::endl;
      }
    } else if (fetched.outcome == FetchResult::Outcome::kFailed) {
      out << Now() << "  poll failed: " << fetched.error << std::endl;
    }
    // The next poll comes as planned, however long this one took.
    next += period;
    // Polls missed meanwhile are dropped: with a period of 60 s and a poll that took 130 s, next
    // goes from 60 over 120 to 180.
    const auto now = Clock::now();
    while (next <= now) next += period;
    while (!g_stop && Clock::now() < next) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(100)));
    }
  }
  ::unlink(answer.c_str());
  out << Now() << "  stopped" << std::endl;
  // 130 is the shell's status for SIGINT, 128 + 2.
  return g_signal == SIGINT ? 130 : 0;
}

}  // namespace quavis
