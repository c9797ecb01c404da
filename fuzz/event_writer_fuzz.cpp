// Appending to any existing file: every record readable before stays
// readable, in order, the new ones follow it, the bytes before the mended
// tail are unchanged, and what was cut off is in the side file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/eventfile.h"
#include "fuzz/fuzz_scratch.h"

namespace {

using quavis::EventReader;
using quavis::EventRecord;
using quavis::EventWriter;
using quavis::ReadResult;

using quavis::fuzzing::Check;

struct Seen {
  std::string day, time;
  float magnitude, longitude, latitude;
  bool unknown;
  bool operator==(const Seen& o) const {
    return day == o.day && time == o.time && unknown == o.unknown &&
           std::memcmp(&magnitude, &o.magnitude, sizeof(float)) == 0 &&
           std::memcmp(&longitude, &o.longitude, sizeof(float)) == 0 &&
           std::memcmp(&latitude, &o.latitude, sizeof(float)) == 0;
  }
};

std::vector<Seen> ReadAll(const std::filesystem::path& path) {
  std::vector<Seen> out;
  auto reader = EventReader::Open(path, nullptr);
  Check(reader.has_value());
  EventRecord r;
  while (reader->Next(r) == ReadResult::kRecord) {
    out.push_back({std::string(r.day), std::string(r.time), r.magnitude, r.longitude, r.latitude,
                   r.magnitude_unknown});
  }
  return out;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quavis::fuzzing::ClearScratch();
  const auto path = quavis::fuzzing::PutFile("EQ.DAT", data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  const auto sync = size % 2 ? EventWriter::Sync::kOnClose : EventWriter::Sync::kEachRecord;
  {
    auto writer = EventWriter::Open(path, nullptr, sync);
    Check(writer.has_value());
    Check(writer->Write({"01", "1300", 3.5f, -118.38f, 34.183f}, nullptr));
    Check(writer->Write({"?", "?", std::nullopt, -116.5f, 33.25f}, nullptr));
    Check(writer->Close(nullptr));
  }
  // Old bytes kept: the new file starts with the old one up to the cut,
  // and the side file holds what was after it.
  const std::string after = Bytes(path);
  const std::filesystem::path side = path.string() + ".bad";
  std::string cut_off;
  std::error_code ec;
  if (std::filesystem::exists(side, ec)) cut_off = Bytes(side);
  Check(cut_off.size() <= before.size());
  Check(before.compare(before.size() - cut_off.size(), cut_off.size(), cut_off) == 0);
  size_t kept = 0;
  while (kept < before.size() && kept < after.size() && before[kept] == after[kept]) ++kept;

  // Every record readable before the side file's part stays, then the new
  // ones (a last record cut inside its last number reads, and went aside).
  const std::string old = before.substr(0, before.size() - cut_off.size());
  std::vector<Seen> expected = ReadAll(quavis::fuzzing::PutFile(
      "KEPT.DAT", reinterpret_cast<const uint8_t*>(old.data()), old.size()));
  expected.push_back({"01", "1300", 3.5f, -118.38f, 34.183f, false});
  expected.push_back({"?", "?", 0.0f, -116.5f, 33.25f, true});
  Check(ReadAll(path) == expected);
  // Nothing readable goes aside but a last record that may be cut short.
  if (!cut_off.empty()) {
    const std::vector<Seen> all_before = ReadAll(quavis::fuzzing::PutFile(
        "BEFORE.DAT", reinterpret_cast<const uint8_t*>(before.data()), before.size()));
    Check(all_before.size() <= expected.size() - 2 + 1);
  }
  const std::string dropped = before.substr(kept);
  // Only blanks and Ctrl-Z may go without a copy.
  const std::string unsaved =
      dropped.substr(0, dropped.size() - std::min(dropped.size(), cut_off.size()));
  for (char c : unsaved) Check(c == 26 || c == ' ' || c == '\r' || c == '\n');
  return 0;
}
