// The viewer's output files on a full disk or past a file size limit: none
// is left cut under its real name, a file it would have replaced stays as it
// was, no NAME.partial stays behind, and the message names the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/png_decode.h"
#include "tests/scratch_dir.h"
#include "tests/small_disk.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

// The viewer headless over the Landers view with June 1992 played at speed
// 1 (a few seconds of frames), files limited to limit bytes.
Outcome Quavis(std::vector<std::string> args, const ScratchDir& scratch,
               rlim_t limit = RLIM_INFINITY) {
  args.insert(args.begin(), {QUAVIS_BINARY_DIR "/quavis", "--headless", "--home",
                             QUAVIS_SOURCE_DIR "/data", "--keys", "LNE1JUN92\\r"});
  Outcome r;
  r.status = RunInChild(
      [&]() -> int {
        if (limit != RLIM_INFINITY) LimitFileSize(limit);
        ExecProgram(args, scratch.path().string());
      },
      60);
  r.err = ReadBytes(scratch / "stderr");
  return r;
}

// Every file of dir and what it holds, by name.
using FileList = std::vector<std::pair<std::string, std::string>>;
FileList Files(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    files.emplace_back(e.path().filename().string(), ReadBytes(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WholeOutputs, PastAFileSizeLimitNothingIsLeftCutAndTheOldFileStays) {
  ScratchDir whole;
  ASSERT_EQ(Quavis({"--png", (whole / "map.png").string(), "--text", (whole / "map.txt").string(),
                    "--record", (whole / "frames/").string()},
                   whole)
                .status,
            0);
  ASSERT_EQ(Quavis({"--record", (whole / "run.gif").string()}, whole).status, 0);
  ASSERT_EQ(Quavis({"--export-geojson", (whole / "tables").string()}, whole).status, 0);

  const struct Case {
    const char* name;
    std::vector<std::string> args;  // DIR stands for the scratch directory
    const char* file;               // the output, in DIR
    rlim_t limit;
  } cases[] = {
      {"--png", {"--png", "DIR/map.png"}, "map.png", 4096},
      {"--text", {"--text", "DIR/map.txt"}, "map.txt", 1024},
      {"--record GIF", {"--record", "DIR/run.gif"}, "run.gif", 20000},
      {"--export-geojson", {"--export-geojson", "DIR/tables"}, "tables/outline.geojson", 100000},
      {"--record DIR/", {"--record", "DIR/frames/"}, "frames/000000.png", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a.starts_with("DIR/")) a = (scratch / a.substr(4)).string();
    }
    const fs::path file = scratch / c.file;
    if (fs::path(c.file).has_parent_path()) {
      fs::create_directories(file.parent_path());
    } else {
      WriteBytes(file, "the old file");
    }
    const Outcome r = Quavis(args, scratch, c.limit);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(": cannot write " + file.string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ile too large"), std::string::npos) << r.err;
    if (!fs::path(c.file).has_parent_path()) {
      EXPECT_TRUE(ReadBytes(file) == "the old file") << "written over";
    }
    // What was written is whole: each file equals the unlimited run's.
    const fs::path dir = file.parent_path();
    const auto written = Files(dir);
    const auto full = Files(whole.path() / fs::relative(dir, scratch.path()));
    for (const auto& [name, bytes] : written) {
      EXPECT_FALSE(name.ends_with(".partial")) << name;
      if (name == "stdout" || name == "stderr" || name == fs::path(c.file).filename()) continue;
      const auto same =
          std::find_if(full.begin(), full.end(), [&](const auto& f) { return f.first == name; });
      ASSERT_NE(same, full.end()) << name;
      EXPECT_TRUE(bytes == same->second) << name << " is cut: " << bytes.size() << " bytes";
    }
  }
}

// On a disk that fills on the way, the files before are whole (PNG frames
// that decode, the first of the tables) and the one that did not fit is not
// there at all.
TEST(WholeOutputs, OnAFullDiskTheReasonIsNamedAndWhatIsLeftIsWhole) {
  ScratchDir scratch;
  {
    SmallDisk disk("size=64k");
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();
    const Outcome r = Quavis({"--record", (disk / "frames/").string()}, scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    const auto frames = Files(disk / "frames");  // a handful fit
    ASSERT_FALSE(frames.empty());
    for (const auto& [name, bytes] : frames) {
      EXPECT_FALSE(name.ends_with(".partial")) << name;
      EXPECT_TRUE(DecodePng((disk / "frames" / name).string()).ok) << name << " is not whole";
    }
  }
  {
    SmallDisk disk("size=320k");  // the outline fits, the county lines do not
    ASSERT_TRUE(disk.ok());
    const Outcome r = Quavis({"--export-geojson", (disk / "tables").string()}, scratch);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "quavis: cannot write " + (disk / "tables" / "counties.geojson").string() +
                         ": No space left on device\n");
    ScratchDir whole;
    ASSERT_EQ(Quavis({"--export-geojson", (whole / "tables").string()}, whole).status, 0);
    const FileList outline = {{"outline.geojson", ReadBytes(whole / "tables" / "outline.geojson")}};
    EXPECT_TRUE(Files(disk / "tables") == outline) << "not just the whole outline";
  }
  {
    SmallDisk disk;
    ASSERT_TRUE(disk.ok());
    WriteBytes(disk / "map.png", "the old file");
    disk.Fill();
    const Outcome r = Quavis({"--png", (disk / "map.png").string()}, scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quavis: cannot write " + (disk / "map.png").string() +
                         ": No space left on device\n");
    EXPECT_TRUE(ReadBytes(disk / "map.png") == "the old file") << "written over";
    EXPECT_FALSE(fs::exists(disk / "map.png.partial"));
  }
}

}  // namespace
}  // namespace quavis::testing
