// What no catalog file can do to the import: take memory without bound, be
// reported as something it is not, or read differently by key order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/eventfile.h"
#include "import/import.h"
#include "tests/child_process.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's own maps need no limit on memory
#else
constexpr bool kSanitized = false;
#endif

struct Limited {
  int status = -1;
  long peak_kib = 0;  // the most memory the program held
  std::string out, err;
};

// Runs seisin with args under a limit on its address space (none under the
// sanitizer), output in scratch.
Limited RunUnderMemoryLimit(std::vector<std::string> args, const ScratchDir& scratch,
                            rlim_t bytes) {
  args.insert(args.begin(), QUAVIS_BINARY_DIR "/seisin");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const struct rlimit limit = {bytes, bytes};
    if (!kSanitized) ::setrlimit(RLIMIT_AS, &limit);
    ExecProgram(args, scratch.path().string());
  }
  Limited r;
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_kib = usage.ru_maxrss;
  }
  r.out = ReadBytes(scratch / "stdout");
  r.err = ReadBytes(scratch / "stderr");
  return r;
}

const std::string kXmlEvent =
    "<event><origin><time><value>1999-10-16T09:46:00Z</value></time><latitude><value>34.5"
    "</value></latitude><longitude><value>-116.3</value></longitude></origin><magnitude><mag>"
    "<value>3</value></mag></magnitude></event>\n";

// 24 MiB of nesting, closed or left open, would take the parser over a
// gigabyte; past a depth no QuakeML reaches the file breaks there, in a
// few megabytes, after the events before it.
TEST(CatalogBounds, NestingDeeperThanQuakeMlBreaksTheFileInLittleMemory) {
  constexpr size_t kLevels = 4 << 20;
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "left open");
    ScratchDir home;
    {
      std::ofstream xml(home / "cat.xml", std::ios::binary);
      xml << "<quakeml><eventParameters>\n" << kXmlEvent;
      for (size_t i = 0; i < kLevels; ++i) xml << "<a>";
      for (size_t i = 0; closed && i < kLevels; ++i) xml << "</a>";
      xml << "</eventParameters></quakeml>\n";
    }
    const Limited r = RunUnderMemoryLimit(
        {"--import", (home / "cat.xml").string(), "--home", home.path().string()}, home,
        rlim_t{256} << 20);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "seisin: " + (home / "cat.xml").string() +
                         ": line 3: elements nested more than 64 deep\n");
    EXPECT_NE(r.out.find("1 event imported (1 new"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), "16,0946, 3 -116.3  34.5 \r\n");
    if (!kSanitized) {
      EXPECT_LT(r.peak_kib, 32 << 10);
    }
  }
}

// GeoJSON is read whole: a file past the stated size is refused unread, and
// one that memory cannot hold says so, in one line each.
TEST(CatalogBounds, GeoJsonPastTheBoundOrTheMemoryIsRefusedInOneLine) {
  const struct Case {
    const char* name;
    off_t size;
    rlim_t memory;
    std::string says;
  } cases[] = {
      {"257 MiB", off_t{257} << 20, rlim_t{1} << 40,
       "GeoJSON of 257 MiB; it is read whole, so at most 256 MiB (QuakeML and CSV have no "
       "bound)"},
      {"more than memory", off_t{200} << 20, rlim_t{128} << 20,
       "not enough memory to read it (200 MiB of GeoJSON)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (kSanitized && c.memory < (rlim_t{1} << 40)) continue;  // no limit under the sanitizer
    ScratchDir home;
    const std::string head = R"({"type":"FeatureCollection","features":[)";
    WriteBytes(home / "big.geojson", head);
    ASSERT_EQ(::truncate((home / "big.geojson").c_str(), c.size), 0);  // blanks to no disk
    const Limited r = RunUnderMemoryLimit(
        {"--import", (home / "big.geojson").string(), "--home", home.path().string()}, home,
        c.memory);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "seisin: " + (home / "big.geojson").string() + ": " + c.says + "\n");
  }
}

// A key given twice counts as the last one given, whatever order the keys
// come in.
TEST(CatalogBounds, AGeoJsonKeyGivenTwiceIsTheLastOne) {
  const std::string point = R"("geometry":{"type":"Point","coordinates":[-116.3,34.5]})";
  const std::string time = R"("time":940067160000)";
  const struct Case {
    const char* name;
    std::string feature;
  } cases[] = {
      {"mag twice, then time", R"({"properties":{"mag":2,"mag":5,)" + time + "}," + point + "}"},
      {"time between", R"({"properties":{"mag":2,)" + time + R"(,"mag":5},)" + point + "}"},
      {"time first", R"({"properties":{)" + time + R"(,"mag":2,"mag":5},)" + point + "}"},
      {"geometry twice", R"({"geometry":{"type":"Point","coordinates":[-118,36]},)" + point +
                             R"(,"properties":{"mag":5,)" + time + "}}"},
      {"coordinates twice",
       R"({"geometry":{"coordinates":[-118,36],"type":"Point","coordinates":[-116.3,34.5]},)"
       R"("properties":{"mag":5,)" +
           time + "}}"},
      {"properties twice",
       R"({"properties":{"mag":2,"time":0},)" + point + R"(,"properties":{"mag":5,)" + time + "}}"},
      {"type twice", R"({"type":"FeatureCollection","type":"Feature","properties":)"
                     R"({"mag":5,"type":"quarry blast","type":"earthquake",)" +
                         time + "}," + point + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir home;
    const bool bare = c.feature.starts_with(R"({"type")");
    WriteBytes(home / "cat.geojson",
               bare ? c.feature : R"({"type":"FeatureCollection","features":[)" + c.feature + "]}");
    const auto result = ImportCatalog(home.path(), home / "cat.geojson", std::nullopt);
    ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), "16,0946, 5 -116.3  34.5 \r\n");
  }
}

// A catalog that is text of another kind is called what it is, not a CSV
// without its columns; CR CR LF line ends read as CR LF does.
TEST(CatalogBounds, WhatATextCatalogIsIsSaidAndOddLineEndsRead) {
  const std::string rows =
      "time,latitude,longitude,mag,type\n1999-10-16T09:46:00Z,34.5,-116.3,3,earthquake\n";
  std::string utf16 = "\xFF\xFE";
  for (const char c : rows) utf16 += std::string{c, '\0'};
  std::string cr_only = rows, cr_cr_lf;
  std::replace(cr_only.begin(), cr_only.end(), '\n', '\r');
  for (const char c : rows) cr_cr_lf += c == '\n' ? std::string("\r\r\n") : std::string{c};
  std::string long_cr_only = "time,latitude,longitude,mag\r";
  while (long_cr_only.size() < 70000) long_cr_only += "1999-10-16T09:46:00Z,34.5,-116.3,3\r";
  const struct Case {
    const char* name;
    std::string bytes;
    std::string says;  // empty: it imports
  } cases[] = {
      {"UTF-16", utf16, "UTF-16 text; save it as UTF-8"},
      {"UTF-16 without its mark", utf16.substr(2), "UTF-16 text; save it as UTF-8"},
      {"CR alone", cr_only, "lines that end in CR alone; save it with LF or CR LF line ends"},
      {"CR alone past a line's bound", long_cr_only,
       "lines that end in CR alone; save it with LF or CR LF line ends"},
      {"CR CR LF", cr_cr_lf, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir home;
    WriteBytes(home / "cat.csv", c.bytes);
    const auto result = ImportCatalog(home.path(), home / "cat.csv", std::nullopt);
    if (c.says.empty()) {
      ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
      EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), "16,0946, 3 -116.3  34.5 \r\n");
      continue;
    }
    EXPECT_EQ(result.failure, ImportResult::Failure::kNotACatalog);
    EXPECT_NE(result.error.find(": not a catalog (" + c.says + "); expected "), std::string::npos)
        << result.error;
  }
}

// Time zones reach from -12:00 to +14:00: an offset past 14:00 either way
// is no time, and its event is unreadable.
TEST(CatalogBounds, AnOffsetPastFourteenHoursIsUnreadable) {
  ScratchDir home;
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,mag\n"
             "1999-10-16T23:46:00+14:00,34.5,-116.3,3\n"
             "1999-10-16T09:46:00-14:00,34.5,-116.3,4\n"
             "1999-10-16T09:46:00+99:99,34.5,-116.3,5\n"
             "1999-10-16T09:46:00-14:01,34.5,-116.3,5\n"
             "1999-10-16T09:46:00+1460,34.5,-116.3,5\n"
             "1999-10-16T09:46:00+12:60,34.5,-116.3,5\n");
  const auto result = ImportCatalog(home.path(), home / "cat.csv", std::nullopt);
  ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  EXPECT_EQ(result.report.of(Skip::kUnreadable).numbers, (std::vector<long>{4, 5, 6, 7}));
  EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"),
            "16,0946, 3 -116.3  34.5 \r\n16,2346, 4 -116.3  34.5 \r\n");
}

}  // namespace
}  // namespace quavis::testing
