#pragma once

// The promise an event file keeps after any write, failed or not: every
// record readable before is read back, in order, then every record reported
// written, and no byte of the old file changed except its mended tail (what
// was cut off is blanks, Ctrl-Z, or kept in the side file NAME.bad).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/eventfile.h"
#include "tests/scratch_dir.h"

namespace quavis::testing {

// Each record as one line of text, "day|time|magnitude|longitude|latitude".
inline std::vector<std::string> ReadRecords(const std::filesystem::path& path,
                                            ReadResult* last = nullptr) {
  std::vector<std::string> out;
  std::string error;
  auto reader = EventReader::Open(path, &error);
  if (!reader) {
    ADD_FAILURE() << path << ": " << error;
    return out;
  }
  EventRecord r;
  ReadResult result;
  while ((result = reader->Next(r)) == ReadResult::kRecord) {
    out.push_back(std::string(r.day) + "|" + std::string(r.time) + "|" +
                  (r.magnitude_unknown ? std::string("?") : std::to_string(r.magnitude)) + "|" +
                  std::to_string(r.longitude) + "|" + std::to_string(r.latitude));
  }
  if (last) *last = result;
  return out;
}

inline std::vector<std::string> RecordsOf(std::string_view bytes) {
  ScratchDir dir;
  WriteBytes(dir / "OLD.DAT", bytes);
  return ReadRecords(dir / "OLD.DAT");
}

inline std::vector<std::string> RecordsOf(const std::vector<EventOut>& events) {
  std::string bytes;
  for (const EventOut& e : events) bytes += FormatEventRecord(e);
  return RecordsOf(bytes);
}

inline void ExpectOldKeptAndAllReadable(const std::filesystem::path& path, std::string_view old,
                                        const std::vector<EventOut>& written) {
  std::filesystem::path side = path;
  side += ".bad";
  const std::string kept_aside = std::filesystem::exists(side) ? ReadBytes(side) : "";
  ASSERT_GE(old.size(), kept_aside.size());
  ASSERT_EQ(old.substr(old.size() - kept_aside.size()), kept_aside) << "the side file";
  // A last record cut inside its last number reads, but went aside with the rest of the end.
  const std::string_view kept = old.substr(0, old.size() - kept_aside.size());
  std::vector<std::string> expected = RecordsOf(kept);
  for (const std::string& r : RecordsOf(written)) expected.push_back(r);
  ReadResult last;
  EXPECT_EQ(ReadRecords(path, &last), expected) << path;
  EXPECT_EQ(last, ReadResult::kEnd) << path;

  const std::string now = ReadBytes(path);
  size_t same = 0;
  while (same < kept.size() && same < now.size() && kept[same] == now[same]) ++same;
  const std::string_view gone = kept.substr(same);
  EXPECT_EQ(gone.find_first_not_of(std::string_view(" \r\n\x1a")), std::string_view::npos)
      << "bytes lost: " << gone;
}

}  // namespace quavis::testing
