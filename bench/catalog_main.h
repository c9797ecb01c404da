#pragma once

// The main of a benchmark that takes a catalog: --catalog=FILE, or
// QUAVIS_CATALOG=FILE in the environment; the other arguments go to
// Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quavis {

inline int RunBenchmarksWithCatalog(int argc, char** argv, std::string* catalog) {
  if (const char* env = std::getenv("QUAVIS_CATALOG")) *catalog = env;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--catalog=", 10) == 0) {
      *catalog = argv[i] + 10;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quavis
