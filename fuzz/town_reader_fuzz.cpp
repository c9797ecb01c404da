// The town file, any bytes, drawn over the map window by the real layer.
#include <cstdint>

#include "backends/headless.h"
#include "common/console.h"
#include "fuzz/fuzz_scratch.h"
#include "viewer/layers/towns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quavis::fuzzing::PutFile("CALTOWNS.DAT", data, size);
  quavis::HeadlessBackend backend(std::vector<quavis::KeyEvent>{});
  quavis::fuzzing::ScratchHost host;
  quavis::Console con(backend, host);
  con.SetViewPort(0, 32, 639, 479);
  con.SetWorldWindow(-124.5f, 32.5f, -114.1f, 42.1f);
  quavis::Towns(con);
  return 0;
}
