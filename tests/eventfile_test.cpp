/*
 * Checks the event file format from both sides. Writer tests compare the bytes on disk with
 * literal strings, so a change of spacing, sign or line end fails even if a reader would still
 * accept it. Reader tests feed hand-written bytes through ReadAll and compare the items and the
 * way the file ended. Two round trips then join the sides: what EventWriter stores must come back
 * from EventReader as the same floats. Files live in a ScratchDir made inside the test, so no case
 * sees another's records.
 */
#include "common/eventfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// Runs one whole open, write and close, then returns everything in the file, including bytes that
// were there before. Reading after Close lets the caller judge the finished file.
std::string WriteOne(const std::filesystem::path& path, const EventOut& event) {
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(path, &failure);
  EXPECT_TRUE(writer) << failure.text;
  EXPECT_TRUE(writer->Write(event, &error)) << error;
  EXPECT_TRUE(writer->Close(&error)) << error;
  return ReadBytes(path);
}

TEST(EventWriterTest, WritesTheRecordLayout) {
  struct Case {
    EventOut event;
    std::string line;
  };
  // A number is written with a sign place before it, blank or minus, and a blank after it. So 0
  // followed by 118.5 shows two blanks between them, but 118.5 followed by -.05 shows one. A
  // fraction has no zero before its point, and a missing magnitude becomes a question mark in the
  // same place.
  const Case cases[] = {
      {{"01", "1300", 3.5f, -118.38f, 34.183f}, "01,1300, 3.5 -118.38  34.183 \r\n"},
      {{"?", "?", 3.5f, -118.38f, 34.0f}, "?,?, 3.5 -118.38  34 \r\n"},
      {{"01", "1300", std::nullopt, -118.38f, 34.183f}, "01,1300, ? -118.38  34.183 \r\n"},
      {{"7", "0005", 0.0f, 118.5f, -0.05f}, "7,0005, 0  118.5 -.05 \r\n"},
  };
  for (const Case& c : cases) {
    // A new directory per case matters because the writer appends: in a shared one, the second
    // case would also find the first case's line.
    ScratchDir dir;
    EXPECT_EQ(WriteOne(dir / "EQ.DAT", c.event), c.line);
    // The formatter must give the same bytes as the writer, since other tests build their expected
    // files from it.
    EXPECT_EQ(FormatEventRecord(c.event), c.line);
  }
  // The worked example: 29 characters before CR LF.
  EXPECT_EQ(cases[0].line.size(), 29u + 2u);
}

TEST(EventWriterTest, AppendsAfterOldRecordsAndMendsTheirEnd) {
  const std::string record = "02,0930, 4 -117.5  33.25 \r\n";
  const EventOut event{"02", "0930", 4.0f, -117.5f, 33.25f};
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string old = "01,1300, 3.5 -118.38  34.183 ";
  // Whatever the old end looks like, the new record must start on its own line. A Ctrl-Z has to go
  // because readers stop at it and would never reach the record behind it; a lone CR gets just its
  // LF, not a second CR LF.
  const Case cases[] = {
      {"", record},
      {old + "\r\n", old + "\r\n" + record},
      {old, old + "\r\n" + record},               // last line without CR LF
      {old + "\r", old + "\r\n" + record},        // cut between CR and LF
      {old + "\r\n\x1a", old + "\r\n" + record},  // a DOS end-of-file mark
      {old + "\x1a\x1a", old + "\r\n" + record},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteBytes(dir / "EQ.DAT", c.before);
    EXPECT_EQ(WriteOne(dir / "EQ.DAT", event), c.after) << "before: " << c.before;
  }
}

TEST(EventWriterTest, OpeningWithoutWritingLeavesTheFileAlone) {
  ScratchDir dir;
  // This end lacks its CR LF and carries a Ctrl-Z, so a mend made on opening would show in the
  // bytes.
  WriteBytes(dir / "EQ.DAT", "01,1300, 3.5 -118.38  34.183 \x1a");
  {
    Failure failure;
    auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
    ASSERT_TRUE(writer) << failure.text;
  }
  // The writer went out of scope without Close, so its destruction must not touch the file either.
  // The mend belongs to the first write.
  EXPECT_EQ(ReadBytes(dir / "EQ.DAT"), "01,1300, 3.5 -118.38  34.183 \x1a");
}

TEST(EventWriterTest, ReportsWhyAFileCannotBeOpened) {
  ScratchDir dir;
  Failure failure;
  EXPECT_FALSE(EventWriter::Open(dir / "missing" / "EQ.DAT", &failure));
  EXPECT_EQ(failure.text, "Path not found");
  EXPECT_EQ(failure.errno_value, ENOENT) << "what the system said, for a caller to act on";
  EXPECT_FALSE(EventWriter::Open(dir.path(), &failure));
  EXPECT_EQ(failure.text, "Path/File access error");
}

// What a reader produced from one file: the records, then how it ended.
struct Read {
  // The vectors run in parallel: index i in each belongs to the i-th record.
  std::vector<std::string> days, times;
  std::vector<float> magnitudes, longitudes, latitudes;
  std::vector<bool> unknown;
  // Starts as a value ReadAll can't end with, since its loop runs on while it gets kRecord.
  ReadResult last = ReadResult::kRecord;
};

Read ReadAll(const std::filesystem::path& path) {
  std::string error;
  auto reader = EventReader::Open(path, &error);
  EXPECT_TRUE(reader) << error;
  Read out;
  EventRecord r;
  // The result is stored within the condition so that the one which ends the loop, kEnd or
  // kCutShort, is kept for the caller.
  while ((out.last = reader->Next(r)) == ReadResult::kRecord) {
    out.days.emplace_back(r.day);
    out.times.emplace_back(r.time);
    out.magnitudes.push_back(r.magnitude);
    out.longitudes.push_back(r.longitude);
    out.latitudes.push_back(r.latitude);
    out.unknown.push_back(r.magnitude_unknown);
  }
  return out;
}

TEST(EventReaderTest, ReadsTheWrittenRecordBackExactly) {
  ScratchDir dir;
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(dir / "EQ.DAT", &failure);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Write({"01", "1300", 3.5f, -118.38f, 34.183f}, &error));
  ASSERT_TRUE(writer->Write({"?", "?", std::nullopt, -116.437f, 34.2f}, &error));
  writer->Close(&error);

  const Read r = ReadAll(dir / "EQ.DAT");
  EXPECT_EQ(r.last, ReadResult::kEnd);
  EXPECT_EQ(r.days, (std::vector<std::string>{"01", "?"}));
  EXPECT_EQ(r.times, (std::vector<std::string>{"1300", "?"}));
  // An unknown magnitude reads as 0, the same as a real 0; the flag checked below is what tells
  // them apart.
  EXPECT_EQ(r.magnitudes, (std::vector<float>{3.5f, 0.0f}));
  EXPECT_EQ(r.longitudes, (std::vector<float>{-118.38f, -116.437f}));
  EXPECT_EQ(r.latitudes, (std::vector<float>{34.183f, 34.2f}));
  EXPECT_EQ(r.unknown, (std::vector<bool>{false, true}));
}

TEST(EventReaderTest, FollowsTheItemRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> days, times;
    std::vector<float> magnitudes, latitudes;
    ReadResult last;
  };
  const std::string rec = "01,1300, 3.5 -118.38  34.183 \r\n";
  // A record counts once its fifth item is read, even if the file ends right there: "02,1400, 2
  // -117  33" is delivered and the file ends with kEnd. With "02,1400, 2 -117" the latitude is
  // missing, so nothing of that record is delivered and the result is kCutShort. Longitudes are
  // not compared in this table.
  const Case cases[] = {
      {"empty file", "", {}, {}, {}, {}, ReadResult::kEnd},
      {"two records",
       rec + "02,1400, 2 -117  33 \r\n",
       {"01", "02"},
       {"1300", "1400"},
       {3.5f, 2.0f},
       {34.183f, 33.0f},
       ReadResult::kEnd},
      {"quoted text with a comma",
       "\"1, 2\",\"13,00\" , 3.5 -118.38  34.183 \r\n",
       {"1, 2"},
       {"13,00"},
       {3.5f},
       {34.183f},
       ReadResult::kEnd},
      {"spaces around text dropped",
       "  01  ,  13 00 , 3.5 -1 2\r\n",
       {"01"},
       {"13 00"},
       {3.5f},
       {2.0f},
       ReadResult::kEnd},
      {"Ctrl-Z ends the file",
       rec + "\x1a" + "02,1400, 2 -117  33 \r\n",
       {"01"},
       {"1300"},
       {3.5f},
       {34.183f},
       ReadResult::kEnd},
      {"Ctrl-Z inside a record",
       "01,1300, 3.5 -118.38\x1a  34 \r\n",
       {},
       {},
       {},
       {},
       ReadResult::kCutShort},
      {"last line without CR LF",
       rec + "02,1400, 2 -117  33",
       {"01", "02"},
       {"1300", "1400"},
       {3.5f, 2.0f},
       {34.183f, 33.0f},
       ReadResult::kEnd},
      {"empty lines between records",
       "\r\n" + rec + "\r\n \r\n\r\n" + rec + "\r\n\r\n",
       {"01", "01"},
       {"1300", "1300"},
       {3.5f, 3.5f},
       {34.183f, 34.183f},
       ReadResult::kEnd},
      {"line feeds alone",
       "01,1300, 3.5 -118.38  34.183 \n\n02,1400, 2 -117  33 \n",
       {"01", "02"},
       {"1300", "1400"},
       {3.5f, 2.0f},
       {34.183f, 33.0f},
       ReadResult::kEnd},
      {"record cut short",
       rec + "02,1400, 2 -117",
       {"01"},
       {"1300"},
       {3.5f},
       {34.183f},
       ReadResult::kCutShort},
      {"text in a number field reads 0",
       "01,1300, abc -118.38  x34 \r\n",
       {"01"},
       {"1300"},
       {0.0f},
       {0.0f},
       ReadResult::kEnd},
      {"characters after a number ignored",
       "01,1300,3.5x,-118.38,34.183abc\r\n",
       {"01"},
       {"1300"},
       {3.5f},
       {34.183f},
       ReadResult::kEnd},
      {"signs, points and exponents",
       "a,b, +.5 -118 1E-08 \r\nc,d, -.05 0 1.5e3 \r\n",
       {"a", "c"},
       {"b", "d"},
       {0.5f, -0.05f},
       {1e-8f, 1500.0f},
       ReadResult::kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBytes(dir / "EQ.DAT", c.bytes);
    const Read r = ReadAll(dir / "EQ.DAT");
    EXPECT_EQ(r.days, c.days);
    EXPECT_EQ(r.times, c.times);
    EXPECT_EQ(r.magnitudes, c.magnitudes);
    EXPECT_EQ(r.latitudes, c.latitudes);
    EXPECT_EQ(r.last, c.last);
  }
}

// Values whose seven printed digits read back as the same float.
float Longitude(int i) { return static_cast<float>(-(120000 + i % 997) / 1000.0); }
// Runs from 35.000 down to 34.010. The cycles of 991 and 997 share no factor, so no pair of
// coordinates repeats within the 20000 records.
float Latitude(int i) { return static_cast<float>((35000 - i % 991) / 1000.0); }

TEST(EventReaderTest, ReadsLongFilesAcrossItsBuffer) {
  ScratchDir dir;
  std::string error;
  Failure failure;
  auto writer = EventWriter::Open(dir / "EQ.DAT", &failure, EventWriter::Sync::kOnClose);
  ASSERT_TRUE(writer);
  constexpr int kCount = 20000;  // several buffers' worth
  for (int i = 0; i < kCount; ++i) {
    // The time is the record's serial number, so a lost, doubled or misplaced record shows at once
    // when read back.
    const std::string day = std::to_string(i % 31 + 1), time = std::to_string(i);
    ASSERT_TRUE(writer->Write({day, time, (i % 90) / 10.0f, Longitude(i), Latitude(i)}, &error));
  }
  writer->Close(&error);
  auto reader = EventReader::Open(dir / "EQ.DAT", &error);
  ASSERT_TRUE(reader);
  EventRecord r;
  int n = 0;
  for (; reader->Next(r) == ReadResult::kRecord; ++n) {
    ASSERT_EQ(r.time, std::to_string(n));
    // Exact comparison works because both sides compute the same expression, here a step of 0.1
    // from 0 to 8.9.
    ASSERT_EQ(r.magnitude, (n % 90) / 10.0f);
    ASSERT_EQ(r.longitude, Longitude(n)) << n;
    ASSERT_EQ(r.latitude, Latitude(n)) << n;
  }
  EXPECT_EQ(n, kCount);
  // After the last record the offset must equal the file size, so bytes are neither skipped nor
  // counted twice when the buffer is refilled.
  EXPECT_EQ(reader->offset(), std::filesystem::file_size(dir / "EQ.DAT"));
}

TEST(EventReaderTest, ReadsNumberPairsItemByItem) {
  ScratchDir dir;
  // The empty line must not yield a number, and the last longitude has neither a partner nor a
  // line end.
  WriteBytes(dir / "TOWNS.DAT", "-118.243,34.052\r\n\r\n-117.161,32.716\r\n-121.5");
  std::string error;
  auto reader = EventReader::Open(dir / "TOWNS.DAT", &error);
  ASSERT_TRUE(reader);
  std::vector<float> values;
  float v;
  while (!reader->AtEnd()) {
    ASSERT_TRUE(reader->ReadNumber(v));
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<float>{-118.243f, 34.052f, -117.161f, 32.716f, -121.5f}));
  EXPECT_FALSE(reader->ReadNumber(v));  // the pair's second item would start at the end
}

TEST(EventReaderTest, MissingFileIsReported) {
  ScratchDir dir;
  std::string error;
  // Unlike the writer, which creates a file that isn't there, the reader fails.
  EXPECT_FALSE(EventReader::Open(dir / "EQMAR92.DAT", &error));
  EXPECT_EQ(error, "File not found");
}

}  // namespace
}  // namespace quavis
