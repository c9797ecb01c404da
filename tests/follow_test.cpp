// seisin --follow: a feed served by a local test server that changes between
// polls, conditional requests, failed polls gone past, a clean end on
// SIGTERM and SIGINT, and a restart that duplicates nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/http_server.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/wait_until.h"

namespace quavis::testing {
namespace {

std::string Feature(const char* id, long long ms, double mag, long long updated) {
  char text[400];
  std::snprintf(text, sizeof text,
                R"({"type":"Feature","properties":{"mag":%g,"time":%lld,"updated":%lld,)"
                R"("type":"earthquake"},"geometry":{"type":"Point","coordinates":[-117.5,35.7]},)"
                R"("id":"%s"})",
                mag, ms, updated, id);
  return text;
}

std::string Feed(const std::vector<std::string>& features) {
  std::string json = R"({"type":"FeatureCollection","features":[)";
  for (size_t i = 0; i < features.size(); ++i) json += (i ? "," : "") + features[i];
  return json + "]}";
}

// seisin --follow running as a child, its output in files of scratch.
class Follower {
 public:
  Follower(const std::string& url, const ScratchDir& home, const ScratchDir& scratch)
      : out_(scratch / "stdout"), err_(scratch / "stderr") {
    pid_ = SpawnCommand({QUAVIS_BINARY_DIR "/seisin", "--follow", url, "--every", "1", "--home",
                         home.path().string()},
                        scratch.path().string());
  }
  ~Follower() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until the output holds text count times.
  bool WaitFor(const std::string& text, int count = 1) {
    return WaitUntil([&] {
      const std::string out = ReadBytes(out_);
      int found = 0;
      for (size_t at = 0; (at = out.find(text, at)) != std::string::npos; ++at) ++found;
      return found >= count;
    });
  }

  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The exit status once the signal ends it within seconds; -1 if it does not.
  int StopWithin(int signal, double seconds) {
    ::kill(pid_, signal);
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out() const { return ReadBytes(out_); }
  std::string err() const { return ReadBytes(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

class FollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    // A poll that ran out of time would add a line: the programs' own limit.
    ::unsetenv("QUAVIS_HTTP_TIMEOUT");
  }
};

TEST_F(FollowTest, EachChangeIsMergedOnceAndAnUnchangedFeedCostsAConditionalRequest) {
  const std::string a = Feature("ci1", 1562256000000, 4.0, 100);
  const std::string b = Feature("ci2", 1562262648490, 6.4, 100);
  std::atomic<int> polls{0};
  std::atomic<bool> conditional{false};
  HttpServer server([&](const HttpRequest& request) {
    const int poll = ++polls;
    HttpAnswer answer;
    const auto inm = request.headers.find("if-none-match");
    if (poll == 2 && inm != request.headers.end() && inm->second == "\"one\"") {
      conditional = true;
      return HttpAnswer{304, "Not Modified", {{"ETag", "\"one\""}}, ""};
    }
    if (poll <= 2) {
      answer.body = Feed({a});
      answer.headers.push_back({"ETag", "\"one\""});
    } else {
      // ci1 revised, ci2 new.
      answer.body = Feed({Feature("ci1", 1562256000000, 4.3, 200), b});
      answer.headers.push_back({"ETag", "\"two\""});
    }
    return answer;
  });
  ScratchDir home, scratch;
  {
    Follower follower(server.Url("/feed"), home, scratch);
    ASSERT_TRUE(follower.WaitFor("1 new, 0 revised, 0 already there: EQJUL19.DAT (1 new)"))
        << follower.out();
    ASSERT_TRUE(
        follower.WaitFor("1 new, 1 revised, 0 already there: EQJUL19.DAT (1 new, 1 revised)"))
        << follower.out();
    EXPECT_EQ(follower.Stop(SIGTERM), 0);
    EXPECT_TRUE(conditional);
    // One line at the start, one per changing poll, one at the end: the 304 said nothing.
    const std::string out = follower.out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_NE(out.find("stopped"), std::string::npos) << out;
  }
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "04,1600, 4.3 -117.5  35.7 \r\n"
            "04,1750, 6.4 -117.5  35.7 \r\n");
  // Restarted, it finds every event there already.
  {
    Follower follower(server.Url("/feed"), home, scratch);
    ASSERT_TRUE(follower.WaitFor("Following"));
    const int seen = polls;
    ASSERT_TRUE(WaitUntil([&] { return polls >= seen + 2; })) << follower.out();
    EXPECT_EQ(follower.Stop(SIGINT), 130);
    EXPECT_EQ(follower.out().find("new,"), std::string::npos) << follower.out();
  }
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "04,1600, 4.3 -117.5  35.7 \r\n"
            "04,1750, 6.4 -117.5  35.7 \r\n");
}

// A failed poll is one line, and the next comes as planned.
TEST_F(FollowTest, ItOutlivesAServerThatFailsOrIsDown) {
  std::atomic<int> polls{0};
  HttpServer server([&](const HttpRequest&) {
    if (++polls == 1) return HttpAnswer{500, "Internal Server Error", {}, ""};
    HttpAnswer answer;
    answer.body = Feed({Feature("ci1", 1562256000000, 4.0, 100)});
    return answer;
  });
  ScratchDir home, scratch;
  Follower follower(server.Url("/feed"), home, scratch);
  ASSERT_TRUE(follower.WaitFor("1 new, 0 revised")) << follower.out();
  EXPECT_NE(follower.out().find(
                "  poll failed: HTTP 500 Internal Server Error: " + server.Url("/feed") + "\n"),
            std::string::npos)
      << follower.out();
  EXPECT_EQ(follower.Stop(SIGTERM), 0);

  ScratchDir scratch_down;
  const RefusingPort down;
  Follower none(down.Url("/feed"), home, scratch_down);
  ASSERT_TRUE(none.WaitFor("Couldn't connect to server", 2)) << none.out();
  EXPECT_EQ(none.Stop(SIGTERM), 0);
}

// Ctrl-C or SIGTERM while another program holds the month file's lock ends
// the wait at once, and that poll writes nothing; restarted, it imports the
// poll's events once.
TEST_F(FollowTest, ASignalWhileWaitingForAMonthFileEndsItWithoutWriting) {
  HttpServer server([&](const HttpRequest&) {
    HttpAnswer answer;
    answer.body = Feed({Feature("ci1", 1562256000000, 4.0, 100)});
    return answer;
  });
  const std::string typed = "01,0000, 2 -117  34 \r\n";
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 0}}) {
    SCOPED_TRACE(signal);
    ScratchDir home, scratch;
    WriteBytes(home / "EQJUL19.DAT", typed);
    const int held = ::open((home / "EQJUL19.DAT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
      Follower follower(server.Url("/feed"), home, scratch);
      ASSERT_TRUE(WaitUntil([&] {
        return follower.err().find("waiting for") != std::string::npos;
      })) << follower.err();
      EXPECT_EQ(follower.StopWithin(signal, 10), status) << follower.out();
      EXPECT_NE(follower.out().find("stopped while waiting for " + (home / "EQJUL19.DAT").string()),
                std::string::npos)
          << follower.out();
    }
    ::close(held);
    EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"), typed);
    EXPECT_FALSE(std::filesystem::exists(home / "EQJUL19.DAT.ids"));
    Follower again(server.Url("/feed"), home, scratch);
    ASSERT_TRUE(again.WaitFor("1 new, 0 revised")) << again.out();
    EXPECT_EQ(again.Stop(SIGTERM), 0);
    EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"), typed + "04,1600, 4 -117.5  35.7 \r\n");
  }
}

}  // namespace
}  // namespace quavis::testing
