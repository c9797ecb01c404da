// Months read ahead on threads: the same records in the same order as a
// plain read, never more than the look-ahead held.
#include "viewer/events/month_prefetch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// One file's outcome in plain values, so that a direct read and a prefetched month can be compared
// field by field. When the file did not open, the other two fields keep their defaults.
struct Read {
  bool opened = false;
  bool cut_short = false;
  std::vector<std::string> records;  // day|time|magnitude|longitude|latitude|unknown
};

// The returned string owns its text, so the caller may reuse the record at once. std::to_string
// writes six decimals, so a magnitude of 3.5 compares as "3.500000".
std::string Describe(const EventRecord& r) {
  return std::string(r.day) + "|" + std::string(r.time) + "|" + std::to_string(r.magnitude) + "|" +
         std::to_string(r.longitude) + "|" + std::to_string(r.latitude) + "|" +
         (r.magnitude_unknown ? "?" : "");
}

// What the reader gives, record by record.
Read ReadDirectly(const fs::path& file) {
  Read out;
  auto reader = EventReader::Open(file, nullptr);
  if (!reader) return out;
  out.opened = true;
  EventRecord r;
  for (;;) {
    // One record is refilled on each turn, hence the copy made by Describe before the next call.
    // The first result other than kRecord ends the read, and only kCutShort is remembered.
    const ReadResult res = reader->Next(r);
    if (res != ReadResult::kRecord) {
      out.cut_short = res == ReadResult::kCutShort;
      return out;
    }
    out.records.push_back(Describe(r));
  }
}

Read FromMonth(const ParsedMonth& m) {
  Read out{m.opened, m.cut_short, {}};
  for (size_t i = 0; i < m.size(); ++i) out.records.push_back(Describe(m[i]));
  return out;
}

TEST(MonthPrefetch, GivesEveryFileAsAPlainReadDoesInOrder) {
  ScratchDir dir;
  std::vector<fs::path> files;
  std::string big;
  // A month long enough to keep a thread busy while others finish. For i = 12 the line is
  // "02,1012, 5.5 -118.12  34.2 ".
  for (int i = 0; i < 3000; ++i) {
    big += "0" + std::to_string(i % 10) + "," + std::to_string(1000 + i) + ", " +
           std::to_string(i % 7) + ".5 -118." + std::to_string(i) + "  34.2 \r\n";
  }
  const std::vector<std::string> contents = {
      "01,1300, 3.5 -118.38  34.183 \r\n02,0101, ? -117  35 \r\n",
      "",
      big,
      "\r\n\r\n05,2359, 1 -119 36 \r\n\r\n",
      "07,0707, 2.5 -118",  // cut short
      "08,\"a, b\", 4 -116 33 \x1A junk",
  };
  // Twelve files go twice through the six contents. File 4 is never written, so the cut-short
  // content, also at place 4, is read from file 10 alone.
  for (size_t i = 0; i < 12; ++i) {
    const fs::path f = dir / ("EQ" + std::to_string(i) + ".DAT");
    if (i != 4) WriteBytes(f, contents[i % contents.size()]);  // the fifth one is missing
    files.push_back(f);
  }
  for (unsigned threads : {1u, 2u, 5u}) {
    // The look-ahead runs from fewer months than there are threads to 20, more than the twelve
    // files.
    for (size_t look_ahead : {1u, 3u, 20u}) {
      MonthPrefetch ahead(files, threads, look_ahead);
      for (size_t i = 0; i < files.size(); ++i) {
        const auto month = ahead.Take(i);
        const Read want = ReadDirectly(files[i]);
        const Read got = FromMonth(*month);
        EXPECT_EQ(got.opened, want.opened) << i;
        EXPECT_EQ(got.cut_short, want.cut_short) << i;
        EXPECT_EQ(got.records, want.records) << i << " threads " << threads;
        if (!want.opened) {
          EXPECT_EQ(month->error, "File not found") << i;
        }
      }
    }
  }
}

TEST(MonthPrefetch, ReadsNoFurtherAheadThanAsked) {
  ScratchDir dir;
  std::vector<fs::path> files;
  for (int i = 0; i < 10; ++i) {
    files.push_back(dir / ("EQ" + std::to_string(i) + ".DAT"));
    WriteBytes(files.back(), "01,1300, 3.5 -118.38  34.183 \r\n");
  }
  // With more threads than look-ahead, the limit must come from the look-ahead and not from a lack
  // of threads.
  MonthPrefetch ahead(files, 4, 2);
  // Months 0 and 1 may be read already; month 5 not before four are taken.
  fs::remove(files[5]);
  for (size_t i = 0; i < files.size(); ++i) {
    // Had month 5 been read before its file was removed, it would come back opened and fail here.
    EXPECT_EQ(ahead.Take(i)->opened, i != 5) << i;
  }
}

TEST(MonthPrefetch, StopsWhenPlaybackEndsEarly) {
  ScratchDir dir;
  // All forty paths name the same file, so one write serves them all.
  std::vector<fs::path> files(40, dir / "EQ.DAT");
  WriteBytes(files[0], "01,1300, 3.5 -118.38  34.183 \r\n");
  MonthPrefetch ahead(files, 3, 4);
  EXPECT_EQ(ahead.Take(0)->size(), 1u);
  // Leaving the scope with 39 months untaken must not wait for them.
}

}  // namespace
}  // namespace quavis::testing
