// The key-script parser: any text parses or is refused, and what parses
// encodes back to a script that parses to the same keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto keys = quavis::ParseKeyScript(script, &error);
  if (!keys) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto again = quavis::ParseKeyScript(quavis::EncodeKeyScript(*keys), &error);
  if (!again || again->size() != keys->size()) std::abort();
  for (size_t i = 0; i < keys->size(); ++i) {
    if ((*again)[i].ch != (*keys)[i].ch || (*again)[i].modifier_only != (*keys)[i].modifier_only) {
      std::abort();
    }
  }
  return 0;
}
