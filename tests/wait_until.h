#pragma once

// Waits for what another thread or process makes true.
#include <chrono>
#include <thread>

namespace quavis::testing {

// Whether done() holds within seconds, asked every 10 ms. The limit only
// ends a test whose condition never comes; a passing test never waits it out.
template <typename Done>
bool WaitUntil(Done done, double seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace quavis::testing
