// The event-file reader on any bytes, checked against the same reader with
// a 3-byte buffer: what it reads must not depend on how the file is buffered.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/eventfile.h"
#include "fuzz/fuzz_scratch.h"

namespace {

using quavis::EventReader;
using quavis::EventRecord;
using quavis::ReadResult;

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using quavis::fuzzing::Check;

void CompareRecords(const std::filesystem::path& path) {
  auto wide = EventReader::Open(path, nullptr);
  auto narrow = EventReader::Open(path, nullptr, 3);
  Check(wide && narrow);
  EventRecord a, b;
  for (;;) {
    const ReadResult ra = wide->Next(a);
    const ReadResult rb = narrow->Next(b);
    Check(ra == rb);
    Check(wide->offset() == narrow->offset());
    if (ra != ReadResult::kRecord) break;
    Check(a.day == b.day && a.time == b.time && a.magnitude_unknown == b.magnitude_unknown);
    Check(SameFloat(a.magnitude, b.magnitude) && SameFloat(a.longitude, b.longitude) &&
          SameFloat(a.latitude, b.latitude));
  }
}

// The town file's way of reading: number pairs item by item.
void CompareNumbers(const std::filesystem::path& path) {
  auto wide = EventReader::Open(path, nullptr);
  auto narrow = EventReader::Open(path, nullptr, 3);
  Check(wide && narrow);
  for (;;) {
    const bool end = wide->AtEnd();
    Check(end == narrow->AtEnd());
    if (end) break;
    float x = 0, y = 0;
    const bool ok = wide->ReadNumber(x);
    Check(ok == narrow->ReadNumber(y) && SameFloat(x, y));
    if (!ok) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = quavis::fuzzing::PutFile("EQ.DAT", data, size);
  CompareRecords(path);
  CompareNumbers(path);
  return 0;
}
