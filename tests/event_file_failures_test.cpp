// Event files under a hostile user: full disks, file size limits, odd
// tails, FIFOs and devices. After each case every record reported written
// reads back, in order, after the old ones, and the old bytes stay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/eventfile.h"
#include "tests/child_process.h"
#include "tests/event_file_check.h"
#include "tests/scratch_dir.h"
#include "tests/small_disk.h"

namespace quavis::testing {
namespace {

const EventOut kFirst{"02", "0930", 4.0f, -117.5f, 33.25f};
const EventOut kSecond{"03", "1015", 2.5f, -116.25f, 34.5f};
const std::string kOld = "01,1300, 3.5 -118.38  34.183 \r\n";

// Old records of exactly size bytes whose last line has no CR LF: spaces
// before the first item are skipped by the reader, so they pad.
std::string OldFileWithoutLineEnd(size_t size) {
  const std::string last = "01,1300, 3.5 -118.38  34.183 ";
  std::string bytes = kOld + kOld;
  bytes.insert(0, size - bytes.size() - last.size(), ' ');
  return bytes + last;
}

// The file holds old, the CR LF its last line was owed, then event alone,
// and every record reads back.
void ExpectMendedThenAppended(const std::filesystem::path& path, const std::string& old,
                              const EventOut& event) {
  EXPECT_EQ(ReadBytes(path), old + "\r\n" + FormatEventRecord(event));
  ExpectOldKeptAndAllReadable(path, old, {event});
}

TEST(EventFileFailures, MendStaysOwedAfterADiskFullWrite) {
  SmallDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();
  // Ends at a page boundary, so the first new byte needs a free block.
  const std::string old = OldFileWithoutLineEnd(4096);
  WriteBytes(disk / "EQ.DAT", old);
  disk.Fill();
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(disk / "EQ.DAT", &failure);
  ASSERT_TRUE(writer) << failure.text;
  EXPECT_FALSE(writer->Write(kFirst, &error));
  EXPECT_EQ(error, "Disk full");
  EXPECT_EQ(ReadBytes(disk / "EQ.DAT"), old) << "a failed write leaves the file as it was";
  disk.Free();
  ASSERT_TRUE(writer->Write(kSecond, &error)) << error;
  ASSERT_TRUE(writer->Close(&error)) << error;
  ExpectMendedThenAppended(disk / "EQ.DAT", old, kSecond);
}

TEST(EventFileFailures, SizeLimitFailsTheWriteLikeAFullDiskAndKeepsTheMendOwed) {
  ScratchDir dir;
  const std::string old = OldFileWithoutLineEnd(4000);
  WriteBytes(dir / "EQ.DAT", old);
  // 1: the process was ended; 2, 3: a write went wrong.
  const int status = RunInChild([&] {
    LimitFileSize(4020);  // the mend and the first record do not fit
    std::string error;
    Failure failure;
    auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
    if (!writer || writer->Write(kFirst, &error) || error != "Disk full") return 2;
    LimitFileSize(RLIM_INFINITY);
    return writer->Write(kSecond, &error) && writer->Close(&error) ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "128 + 25: ended by SIGXFSZ";
  ExpectMendedThenAppended(dir / "EQ.DAT", old, kSecond);
}

TEST(EventFileFailures, SeisinUnderASizeLimitSaysDiskFullAndTakesTheNextEvent) {
  ScratchDir home;
  const std::string old = OldFileWithoutLineEnd(4000);
  WriteBytes(home / "EQTEST.DAT", old);
  // The first event fits under the limit, the second does not, the third
  // is refused the same way: the file keeps only what was reported saved.
  const std::string event = "02\r0930\r4\r117\r30\r0\r33\r15\r0\r";
  const std::string keys = "C:\\\\QUAVIS\\\\EQTEST\r" + event + event + event;
  const int status = RunInChild(
      [&]() -> int {
        LimitFileSize(4050);
        ExecProgram({QUAVIS_BINARY_DIR "/seisin", "--headless", "--home", home.path().string(),
                     "--keys", keys, "--text", (home / "screen.txt").string()},
                    home.path().string());
      },
      60);
  EXPECT_EQ(status, 0) << ReadBytes(home / "stderr");
  const std::string screen = ReadBytes(home / "screen.txt");
  EXPECT_NE(screen.find("Disk full: the event was not saved"), std::string::npos) << screen;
  ExpectMendedThenAppended(home / "EQTEST.DAT", old, kFirst);
}

// A month file is replaced whole or not at all: the month that does not fit
// stays as it was, the import stops there and counts the months before it.
TEST(EventFileFailures, ImportUnderASizeLimitStopsWithTheCountOfWhatItWrote) {
  ScratchDir home;
  const std::string old = OldFileWithoutLineEnd(4000);
  WriteBytes(home / "EQFEB94.DAT", old);
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,mag\n"
             "1994-02-17T12:30:00Z,34.25,-118.5,6.5\n"
             "1994-02-17T12:31:00Z,34.5,-118.25,3.5\n"
             "1994-01-01T00:10:00Z,33.25,-117.5,2.5\n");
  const int status = RunInChild(
      [&]() -> int {
        LimitFileSize(4050);
        ExecProgram({QUAVIS_BINARY_DIR "/seisin", "--import", (home / "cat.csv").string(), "--home",
                     home.path().string()},
                    home.path().string());
      },
      60);
  EXPECT_EQ(status, 1);
  const std::string out = ReadBytes(home / "stdout"), err = ReadBytes(home / "stderr");
  EXPECT_NE(out.find("1 event imported (1 new, 0 revised)"), std::string::npos) << out;
  EXPECT_NE(out.find("  EQJAN94.DAT   1 new\n"), std::string::npos) << out;
  EXPECT_EQ(err, "seisin: Disk full: " + (home / "EQFEB94.DAT").string() +
                     "; the import stopped there\n");
  EXPECT_EQ(ReadBytes(home / "EQFEB94.DAT"), old);
  EXPECT_FALSE(std::filesystem::exists(home / "EQFEB94.DAT.new"));
  EXPECT_FALSE(std::filesystem::exists(home / "EQFEB94.DAT.ids"));
  ExpectOldKeptAndAllReadable(home / "EQJAN94.DAT", "", {{"01", "0010", 2.5f, -117.5f, 33.25f}});
}

// Each screen dump under a size limit fails with its own line and status 2,
// in both programs, and the program still ends normally.
TEST(EventFileFailures, ScreenDumpsUnderASizeLimitFailWithAMessage) {
  for (const char* program : {"quavis", "seisin"}) {
    for (const char* dump : {"--png", "--text"}) {
      SCOPED_TRACE(std::string(program) + " " + dump);
      ScratchDir dir;
      const std::string out = (dir / "dump").string();
      const int status = RunInChild(
          [&]() -> int {
            LimitFileSize(1000);  // smaller than either dump
            ExecProgram({std::string(QUAVIS_BINARY_DIR "/") + program, "--headless", "--home",
                         QUAVIS_SOURCE_DIR "/data", "--keys", "AC", dump, out},
                        dir.path().string());
          },
          60);
      const std::string err = ReadBytes(dir / "stderr");
      EXPECT_EQ(status, 2) << "128 + 25: ended by SIGXFSZ; " << err;
      EXPECT_NE(err.find(std::string(program) + ": cannot write " + out + ": "), std::string::npos)
          << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

// A month that does not fit whole stops the import, whatever the catalog's
// format, and leaves nothing of itself.
TEST(EventFileFailures, ImportOfEveryFormatStopsAtAMonthThatDoesNotFit) {
  constexpr int kEvents = 6000;  // more than the size limit's worth of records

  std::string csv = "time,latitude,longitude,mag\n";
  std::string xml = "<?xml version=\"1.0\"?>\n<quakeml><eventParameters>\n";
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  for (int i = 0; i < kEvents; ++i) {
    const int day = 16 + i / 1440, hour = i / 60 % 24, minute = i % 60;
    char iso[32];
    std::snprintf(iso, sizeof iso, "1999-10-%02dT%02d:%02d:00Z", day, hour, minute);
    csv += std::string(iso) + ",34.5,-116.25,3\n";
    xml += std::string("<event><origin><time><value>") + iso +
           "</value></time><latitude><value>34.5</value></latitude><longitude><value>-116.25"
           "</value></longitude></origin><magnitude><mag><value>3</value></mag></magnitude>"
           "</event>\n";
    json += "{\"type\":\"Feature\",\"properties\":{\"mag\":3,\"time\":" +
            std::to_string((940032000LL + i * 60LL) * 1000) +
            "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-116.25,34.5]}},\n";
  }
  // One more event, in November: never reached.
  csv += "1999-11-02T00:00:00Z,34.5,-116.25,3\n";
  xml +=
      "<event><origin><time><value>1999-11-02T00:00:00Z</value></time><latitude><value>34.5"
      "</value></latitude><longitude><value>-116.25</value></longitude></origin></event>\n"
      "</eventParameters></quakeml>\n";
  json +=
      "{\"type\":\"Feature\",\"properties\":{\"mag\":3,\"time\":941500800000},"
      "\"geometry\":{\"type\":\"Point\",\"coordinates\":[-116.25,34.5]}}]}\n";
  for (const auto& [name, catalog] :
       {std::pair{"cat.csv", csv}, {"cat.xml", xml}, {"cat.json", json}}) {
    SCOPED_TRACE(name);
    ScratchDir home;
    WriteBytes(home / name, catalog);
    const int status = RunInChild(
        [&]() -> int {
          LimitFileSize(100000);
          ExecProgram({QUAVIS_BINARY_DIR "/seisin", "--import", (home / name).string(), "--home",
                       home.path().string()},
                      home.path().string());
        },
        60);
    EXPECT_EQ(status, 1);
    const std::string out = ReadBytes(home / "stdout"), err = ReadBytes(home / "stderr");
    EXPECT_NE(
        err.find("Disk full: " + (home / "EQOCT99.DAT").string() + "; the import stopped there\n"),
        std::string::npos)
        << err;
    EXPECT_NE(out.find("0 events imported ("), std::string::npos) << out;
    // The month did not fit whole, so it is not there at all.
    EXPECT_FALSE(std::filesystem::exists(home / "EQOCT99.DAT"));
    EXPECT_FALSE(std::filesystem::exists(home / "EQOCT99.DAT.new"));
    EXPECT_FALSE(std::filesystem::exists(home / "EQNOV99.DAT"));
  }
}

TEST(EventFileFailures, NewRecordsGoWhereTheReaderStopsAndUnreadableTailsAreKept) {
  const std::string ctrl_z_600(600, '\x1a');
  const struct Case {
    const char* name;
    std::string old;
    std::string side_file;  // what NAME.bad holds afterwards
  } cases[] = {
      {"600 Ctrl-Z", kOld + ctrl_z_600, ""},
      {"Ctrl-Z then blanks", kOld + "\x1a\x1a \r\n\x1a  ", ""},
      {"last line without its blank, then Ctrl-Z", "01,1300, 3.5 -118.38  34.183\x1a\x1a",
       "01,1300, 3.5 -118.38  34.183\x1a\x1a"},
      {"cut inside the last number", kOld + "02,1400, 2 -117  34.5", "02,1400, 2 -117  34.5"},
      {"cut inside the last number after empty lines", kOld + "\r\n\r\n02,1400, 2 -117  34.5",
       "\r\n\r\n02,1400, 2 -117  34.5"},
      {"records after a Ctrl-Z", kOld + "\x1a" + kOld, "\x1a" + kOld},
      {"last record cut short", kOld + "02,1400, 2 -117", "02,1400, 2 -117"},
      {"cut short after a CR", kOld + "02,1400\r", "02,1400\r"},
      {"a quote that runs to the end", kOld + "\"05,1200, 3 -118 34\r\n",
       "\"05,1200, 3 -118 34\r\n"},
      {"nothing readable", "\x1a\x01garbage", "\x1a\x01garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBytes(dir / "EQ.DAT", c.old);
    std::string error;
    Failure failure;
    auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
    ASSERT_TRUE(writer) << failure.text;
    EXPECT_EQ(writer->ends_unreadable(), !c.side_file.empty());
    ASSERT_TRUE(writer->Write(kFirst, &error)) << error;
    ASSERT_TRUE(writer->Write(kSecond, &error)) << error;
    ASSERT_TRUE(writer->Close(&error)) << error;
    ExpectOldKeptAndAllReadable(dir / "EQ.DAT", c.old, {kFirst, kSecond});
    EXPECT_EQ(std::filesystem::exists(dir / "EQ.DAT.bad"), !c.side_file.empty());
    if (!c.side_file.empty()) {
      EXPECT_EQ(ReadBytes(dir / "EQ.DAT.bad"), c.side_file);
    }
  }
}

// Imports that fail again and again keep the unreadable end aside once, say
// where, and leave no empty month file of their own behind.
TEST(EventFileFailures, RepeatedFailedImportsKeepTheTailOnceAndLeaveNoEmptyFile) {
  ScratchDir home;
  const std::string old = OldFileWithoutLineEnd(4000) + "\r\n02,1400, 2";
  WriteBytes(home / "EQJAN94.DAT", old);
  // February's records take more than the size limit below.
  std::string csv = "time,latitude,longitude,mag\n1994-01-17T12:30:00Z,34.25,-118.5,6.5\n";
  std::vector<std::string> times;
  for (int minute = 10; minute < 50; ++minute) {
    csv += "1994-02-01T00:" + std::to_string(minute) + ":00Z,33.25,-117.5,2.5\n";
    times.push_back("00" + std::to_string(minute));
  }
  std::vector<EventOut> february;
  for (const std::string& time : times) february.push_back({"01", time, 2.5f, -117.5f, 33.25f});
  WriteBytes(home / "cat.csv", csv);
  const auto import = [&](rlim_t limit) {
    return RunInChild(
        [&]() -> int {
          LimitFileSize(limit);
          ExecProgram({QUAVIS_BINARY_DIR "/seisin", "--import", (home / "cat.csv").string(),
                       "--home", home.path().string()},
                      home.path().string());
        },
        60);
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The tail and the report fit, the records fit in neither month's file.
    EXPECT_EQ(import(1000), 1) << ReadBytes(home / "stderr");
    const std::string out = ReadBytes(home / "stdout");
    EXPECT_NE(out.find("0 events imported ("), std::string::npos) << out;
    EXPECT_NE(out.find("kept in " + (home / "EQJAN94.DAT.bad").string()), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT"), old);
    EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT.bad"), "02,1400, 2");
    EXPECT_FALSE(std::filesystem::exists(home / "EQFEB94.DAT")) << "created, and left empty";
  }
  EXPECT_EQ(import(RLIM_INFINITY), 0) << ReadBytes(home / "stderr");
  EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT.bad"), "02,1400, 2");
  ExpectOldKeptAndAllReadable(home / "EQJAN94.DAT", old, {{"17", "1230", 6.5f, -118.5f, 34.25f}});
  ExpectOldKeptAndAllReadable(home / "EQFEB94.DAT", "", february);
}

TEST(EventFileFailures, RecordsAnotherProgramAppendedMeanwhileStay) {
  ScratchDir dir;
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
  ASSERT_TRUE(writer) << failure.text;
  ASSERT_TRUE(writer->Write(kFirst, &error)) << error;
  // Another program appends a record without its line end.
  const std::string other = "01,1300, 3.5 -118.38  34.183 ";
  std::ofstream(dir / "EQ.DAT", std::ios::binary | std::ios::app) << other;
  const std::string before = ReadBytes(dir / "EQ.DAT");
  ASSERT_TRUE(writer->Write(kSecond, &error)) << error;
  ASSERT_TRUE(writer->Close(&error)) << error;
  ExpectMendedThenAppended(dir / "EQ.DAT", before, kSecond);
}

TEST(EventFileFailures, WriterRefusesTextThatWouldChangeHowLaterItemsRead) {
  ScratchDir dir;
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
  ASSERT_TRUE(writer);
  for (const char* day : {"\"05", "0\"5", "1,2", "a\r\nb", "\x1a"}) {
    EXPECT_FALSE(writer->Write({day, "1300", 3.5f, -118, 34}, &error)) << day;
    EXPECT_EQ(error, "Illegal function call");
    EXPECT_FALSE(writer->Write({"01", day, 3.5f, -118, 34}, &error)) << day;
  }
  EXPECT_TRUE(writer->Close(&error));
  EXPECT_EQ(ReadBytes(dir / "EQ.DAT"), "");
}

TEST(EventFileFailures, ReadersTakeOnlyRegularFilesAndNeverWait) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "FIFO.DAT").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "ZERO.DAT");
  for (const char* name : {"FIFO.DAT", "ZERO.DAT"}) {
    const int status = RunInChild(
        [&] {
          std::string error;
          const bool opened = EventReader::Open(dir / name, &error).has_value();
          return !opened && error == "Not a file" ? 0 : 1;
        },
        5);
    EXPECT_EQ(status, 0) << name << (status == kTimedOut ? ": hung" : ": opened");
  }
  Failure failure;
  EXPECT_FALSE(EventWriter::Open(dir / "FIFO.DAT", &failure));
  EXPECT_EQ(failure.text, "Path/File access error");
}

TEST(EventFileFailures, ANumberItemReadsTheSameWhereverTheBufferEnds) {
  // The first 255 characters of an item decide its value.
  const struct {
    std::string item;
    float value;
  } items[] = {{std::string(69, '0') + "5", 5}, {std::string(300, '0') + "5", 0}};
  for (const auto& item : items) {
    for (size_t pad : {0ul, 65536ul - 20, 65536ul - 40, 65536ul - 60}) {
      ScratchDir dir;
      WriteBytes(dir / "EQ.DAT", std::string(pad, ' ') + "01,1300," + item.item + " -118 34\r\n");
      auto reader = EventReader::Open(dir / "EQ.DAT", nullptr);
      ASSERT_TRUE(reader);
      EventRecord r;
      ASSERT_EQ(reader->Next(r), ReadResult::kRecord);
      EXPECT_EQ(r.magnitude, item.value) << item.item.size() << " characters after " << pad;
      EXPECT_EQ(r.latitude, 34);
    }
  }
}

}  // namespace
}  // namespace quavis::testing
