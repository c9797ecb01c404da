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

// The main of a benchmark with one option of its own, `flag` (such as
// "--home="), whose value goes to *value; the other arguments go to Google
// Benchmark.
inline int RunBenchmarksWithOption(int argc, char** argv, const char* flag, std::string* value) {
  const size_t flag_size = std::strlen(flag);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, flag_size) == 0) {
      *value = argv[i] + flag_size;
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

inline int RunBenchmarksWithCatalog(int argc, char** argv, std::string* catalog) {
  if (const char* env = std::getenv("QUAVIS_CATALOG")) *catalog = env;
  return RunBenchmarksWithOption(argc, argv, "--catalog=", catalog);
}

}  // namespace quavis
