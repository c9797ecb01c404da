// The entry dialogue with arbitrary keys, in a scratch directory: it ends
// only the normal ways, and every event file it wrote reads back whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "backends/headless.h"
#include "common/console.h"
#include "common/eventfile.h"
#include "entry/seisin.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Names typed without C:\QUAVIS\ are relative to the current directory.
  if (::chdir(quavis::fuzzing::ScratchDir().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quavis::fuzzing::ClearScratch();
  // No '/' and no "..": every name stays inside the scratch directory.
  std::vector<quavis::KeyEvent> keys;
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '/') c = '_';
    if (c == '.' && !keys.empty() && keys.back().ch == '.') c = '0';
    keys.push_back({c, data[i] == 0xFF});
  }
  quavis::HeadlessBackend backend(std::move(keys));
  quavis::fuzzing::ScratchHost host;
  quavis::Console con(backend, host);
  quavis::RunToEnd([&] { quavis::RunSeisin(con); });
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(quavis::fuzzing::ScratchDir(), ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".DAT") continue;
    auto reader = quavis::EventReader::Open(entry.path(), nullptr);
    if (!reader) std::abort();
    quavis::EventRecord r;
    quavis::ReadResult last;
    while ((last = reader->Next(r)) == quavis::ReadResult::kRecord) {
    }
    if (last != quavis::ReadResult::kEnd) std::abort();
  }
  return 0;
}
