// The number-reply parser: any reply is a number or refused, and the
// programs' own print form of a number is always taken back as one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/numform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto value = quavis::ParseNumberReply(reply);
  if (!value || !std::isfinite(*value)) return 0;
  const auto again = quavis::ParseNumberReply(quavis::FormatNumber(*value));
  if (!again) std::abort();
  // Seven printed digits: the value comes back within rounding.
  if (std::abs(*again - *value) > std::abs(*value) * 1e-6f + 1e-37f) std::abort();
  return 0;
}
