/*
 * Runs a body and turns its two end exceptions into a returned outcome; any other exception passes
 * through.
 */
#include "common/program_end.h"

namespace quavis {

ProgramOutcome RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return {ProgramOutcome::Kind::kEnded, end.status, {}};
  } catch (const ProgramReplace& replace) {
    return {ProgramOutcome::Kind::kReplaced, 0, replace.program};
  }
  return {};
}

}  // namespace quavis
