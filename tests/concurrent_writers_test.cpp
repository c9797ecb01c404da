// Several programs writing one event file at once take turns under its lock:
// every record each of them reports is on disk, whole, once, and a reader
// or writer that comes while a block is half written waits for the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backends/headless.h"
#include "common/console.h"
#include "common/eventfile.h"
#include "common/file_lock.h"
#include "entry/seisin.h"
#include "tests/event_file_check.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/test_host.h"
#include "tests/wait_until.h"

namespace quavis::testing {
namespace {

// A CSV catalog of events one minute apart from 1 January 1994, each with
// the round's latitude and the writer's magnitude, and the records it gives.
std::string Catalog(int events, int round, const char* magnitude, std::string& expected) {
  std::string csv = "time,latitude,longitude,mag\n";
  char row[96];
  for (int i = 0; i < events; ++i) {
    const int day = 1 + i / 1440, hour = i / 60 % 24, minute = i % 60;
    std::snprintf(row, sizeof row, "1994-01-%02dT%02d:%02d:00Z,%d.25,-117.5,%s\n", day, hour,
                  minute, 33 + round, magnitude);
    csv += row;
    char d[8], t[8];
    std::snprintf(d, sizeof d, "%02d", day);
    std::snprintf(t, sizeof t, "%02d%02d", hour, minute);
    expected += FormatEventRecord({d, t, std::stof(magnitude), -117.5f, 33.25f + round});
  }
  return csv;
}

// The lines of bytes, each with its CR LF; what follows the last is a line too.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    const size_t next = end == std::string::npos ? bytes.size() : end + 2;
    lines.push_back(bytes.substr(at, next - at));
    at = next;
  }
  return lines;
}

// The dialogue's keys for events told apart by their time text.
std::string Dialogue(int events, int round, std::string& expected) {
  std::string keys = "C:\\\\QUAVIS\\\\EQJAN94\\r";
  for (int i = 0; i < events; ++i) {
    const std::string time = "R" + std::to_string(round) + "N" + std::to_string(i);
    keys += "20\\r" + time + "\\r4.5\\r118\\r22\\r9\\r34\\r11\\r0\\r";
    expected += FormatEventRecord({"20", time, 4.5f, -118.38f, 34.183f});
  }
  return keys + "99\\rN";
}

TEST(ConcurrentWriters, TwoImportsAndTheDialogueKeepEveryRecordOfEachOnce) {
  constexpr int kRounds = 3, kImported = 6000, kEntered = 80;
  ScratchDir home, scratch_a, scratch_b, scratch_d;
  std::unordered_map<std::string, int> expected;  // whole record lines, CR LF included
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string records;
    WriteBytes(scratch_a / "a.csv", Catalog(kImported, round, "2.5", records));
    WriteBytes(scratch_b / "b.csv", Catalog(kImported, round, "3.5", records));
    WriteBytes(scratch_d / "keys", Dialogue(kEntered, round, records));
    for (const std::string& line : Lines(records)) ++expected[line];
    CommandResult a, b, d;
    std::thread dialogue([&] {
      d = Seisin({"--headless", "--home", home.path(), "--keys-file", scratch_d / "keys"},
                 scratch_d);
    });
    std::thread first([&] {
      a = Seisin({"--import", scratch_a / "a.csv", "--home", home.path()}, scratch_a);
    });
    std::thread second([&] {
      b = Seisin({"--import", scratch_b / "b.csv", "--home", home.path()}, scratch_b);
    });
    dialogue.join();
    first.join();
    second.join();
    for (const CommandResult* r : {&a, &b}) {
      EXPECT_EQ(r->status, 0) << r->err;
      EXPECT_NE(r->out.find(std::to_string(kImported) + " events imported"), std::string::npos)
          << r->out;
    }
    EXPECT_EQ(d.status, 0) << d.err;

    // Read as the viewer reads, to its end; and line by line, each whole.
    ReadResult last;
    const size_t read = ReadRecords(home / "EQJAN94.DAT", &last).size();
    EXPECT_EQ(last, ReadResult::kEnd);
    EXPECT_FALSE(std::filesystem::exists(home / "EQJAN94.DAT.bad"));
    std::unordered_map<std::string, int> found;
    const std::vector<std::string> lines = Lines(ReadBytes(home / "EQJAN94.DAT"));
    EXPECT_EQ(read, lines.size());
    for (const std::string& line : lines) ++found[line];
    long missing = 0, extra = 0;
    for (const auto& [line, count] : expected) {
      const auto it = found.find(line);
      const int have = it == found.end() ? 0 : it->second;
      if (have < count) missing += count - have;
    }
    for (const auto& [line, count] : found) {
      const auto it = expected.find(line);
      const int want = it == expected.end() ? 0 : it->second;
      if (count > want) extra += count - want;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
    if (missing || extra) break;
  }
}

// The rows of the dialogue's screen that told of a wait, as it showed them.
class WatchedBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Present(const Frame& frame) override {
    for (int row = 1; row <= Frame::kRows; ++row) {
      const std::string_view text = frame.Row(row);
      if (text.starts_with("Waiting")) {
        seen.emplace_back(text.substr(0, text.find_last_not_of(' ') + 1));
        waited = true;
      }
    }
  }
  std::vector<std::string> seen;  // read once the dialogue has ended
  std::atomic<bool> waited{false};
};

// A program that holds the lock in the middle of its block, cut inside a
// number, for longer than a second: an import, the dialogue and a reader
// wait for the rest, the writers say so, and nothing is taken for an
// unreadable end.
TEST(ConcurrentWriters, AHalfWrittenBlockIsWaitedForAndTheWritersSaySo) {
  ScratchDir home, scratch;
  const std::filesystem::path file = home / "EQJAN94.DAT";
  const std::string held = "02,1400, 2 -117  33.5 \r\n";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  FileLock lock = FileLock::Exclusive(fd);
  ASSERT_TRUE(lock.held());
  ASSERT_EQ(::write(fd, held.data(), 18), 18);  // "02,1400, 2 -117  3"

  WriteBytes(scratch / "cat.csv",
             "time,latitude,longitude,mag\n1994-01-05T06:07:00Z,34.5,-116.25,3.25\n");
  CommandResult import;
  std::thread importer([&] {
    import = Seisin({"--import", scratch / "cat.csv", "--home", home.path()}, scratch);
  });
  WatchedBackend backend(R"(C:\\QUAVIS\\EQJAN94\r20\r0815\r4.5\r118\r22\r9\r34\r11\r0\r)");
  TestHost host{home.path()};
  Console con(backend, host);
  std::thread dialogue([&] { RunToEnd([&] { RunSeisin(con); }); });
  ReadResult read_end = ReadResult::kCutShort;
  std::vector<std::string> read;
  std::thread reader([&] { read = ReadRecords(file, &read_end); });

  // Held until both writers have said they wait, however long a loaded
  // machine takes to start them.
  EXPECT_TRUE(WaitUntil([&] {
    return backend.waited && ReadBytes(scratch / "stderr").find("waiting") != std::string::npos;
  })) << "a writer never said it waits";
  ASSERT_EQ(::write(fd, held.data() + 18, held.size() - 18),
            static_cast<ssize_t>(held.size() - 18));
  lock.Release();
  ::close(fd);
  importer.join();
  dialogue.join();
  reader.join();

  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err,
            "seisin: waiting for " + file.string() + ": another program is writing to it\n");
  EXPECT_EQ(backend.seen,
            std::vector<std::string>{
                "Waiting for C:\\QUAVIS\\EQJAN94.DAT: another program is writing to it"});
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.front(), RecordsOf(held).front());
  EXPECT_EQ(read_end, ReadResult::kEnd);

  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.substr(0, held.size()), held);
  std::vector<std::string> records = ReadRecords(file),
                           expected = RecordsOf(
                               held + FormatEventRecord({"05", "0607", 3.25f, -116.25f, 34.5f}) +
                               FormatEventRecord({"20", "0815", 4.5f, -118.38f, 34.183f}));
  std::sort(records.begin(), records.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(records, expected);
  EXPECT_FALSE(std::filesystem::exists(home / "EQJAN94.DAT.bad"));
}

}  // namespace
}  // namespace quavis::testing
