// Whole screens of the headless viewer against the checked-in references of
// tests/reference/, pixel for pixel. On a difference the actual, expected and
// difference pictures go to the build folder and the failure names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/palette.h"
#include "image/png.h"
#include "tests/png_decode.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// One line of screens.txt. An empty name marks a line without a tab; keys then holds the whole
// line, for the failure message.
struct Screen {
  std::string name;
  std::string keys;  // the --keys notation
};

// For gtest's listing, in place of the struct's bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

fs::path ReferenceDir() { return SourceDir() / "tests" / "reference"; }

// The list is read at registration, so a line that does not parse is a test
// of its own that fails, not a silently shorter list.
std::vector<Screen> ReadScreens() {
  // Called while the tests are registered and again by the last test. If the list cannot be opened
  // the result is empty, which the last test catches by asking for at least five names.
  std::vector<Screen> screens;
  std::ifstream list(ReferenceDir() / "screens.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      screens.push_back({"", line});
      continue;
    }
    // The first tab divides the line, so a further one would belong to the keys.
    screens.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return screens;
}

// False if the encoder gave no bytes or the stream failed. An older file at path is replaced.
bool WritePng(const fs::path& path, const std::vector<uint8_t>& pixels, int width, int height,
              std::span<const uint32_t> palette) {
  const EncodedFile png = EncodeIndexedPng(pixels.data(), width, height, palette);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.bytes.get()), static_cast<std::streamsize>(png.size));
  return out.good() && png.size > 0;
}

// The actual screen dimmed to a quarter, with every pixel that differs in
// full white: the differences stand out and the map shows where they are.
bool WriteDifference(const fs::path& path, const DecodedPng& actual, const DecodedPng& expected) {
  std::vector<uint32_t> palette;
  for (uint32_t rgb : kPalette) {
    // Shifting the whole word moves the low bits of a channel into the one below, and the mask
    // removes them: 0x00AA00 becomes 0x002A80, then 0x002A00.
    palette.push_back(((rgb >> 2) & 0x3F3F3F));
  }
  // The first index after the screen's own colours, so no dimmed pixel can have it; the white is
  // appended at that place.
  const uint8_t marked = static_cast<uint8_t>(palette.size());
  palette.push_back(0xFFFFFF);
  std::vector<uint8_t> pixels(actual.pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A pixel past the end of the expected picture counts as different, and is not read there.
    const bool same = i < expected.pixels.size() && expected.pixels[i] == actual.pixels[i];
    pixels[i] = same ? static_cast<uint8_t>(actual.pixels[i] & 15) : marked;
  }
  return WritePng(path, pixels, static_cast<int>(actual.width), static_cast<int>(actual.height),
                  palette);
}

struct ReferenceScreen : ::testing::TestWithParam<Screen> {};

TEST_P(ReferenceScreen, MatchesPixelForPixel) {
  const Screen& screen = GetParam();
  // Comes first, because the paths below are made from the name.
  ASSERT_FALSE(screen.name.empty())
      << "screens.txt: no tab between name and keys in '" << screen.keys << "'";
  const fs::path out_dir = BinaryDir() / "reference-screens";
  fs::create_directories(out_dir);
  const fs::path actual_path = out_dir / (screen.name + ".actual.png");
  const fs::path expected_path = out_dir / (screen.name + ".expected.png");
  const fs::path diff_path = out_dir / (screen.name + ".diff.png");
  std::error_code ec;
  // Pictures of an earlier run must go, or a run that writes none would be compared by its old
  // one. The error code keeps a missing file from throwing.
  for (const fs::path& p : {actual_path, expected_path, diff_path}) fs::remove(p, ec);

  ScratchDir scratch;
  const CommandResult run =
      RunCommand({(BinaryDir() / "quavis").string(), "--home", (SourceDir() / "data").string(),
                  "--headless", "--keys", screen.keys, "--png", actual_path.string()},
                 scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;

  const fs::path reference = ReferenceDir() / (screen.name + ".png");
  // Read after the viewer has run, so that with no reference yet the actual screen is already
  // there for the message to point to.
  const DecodedPng expected = DecodePng(reference.string());
  ASSERT_TRUE(expected.ok) << expected.error
                           << " (make it with tools/remake_reference_screens.sh; actual screen: "
                           << actual_path.string() << ")";
  const DecodedPng actual = DecodePng(actual_path.string());
  ASSERT_TRUE(actual.ok) << actual.error;
  // Both sizes are checked against width times height before the comparison, and one factor is
  // widened to size_t so that the product is not formed in 32 bits.
  ASSERT_EQ(actual.pixels.size(), size_t{actual.width} * actual.height) << "not 8-bit indexed";
  ASSERT_EQ(expected.pixels.size(), size_t{expected.width} * expected.height)
      << reference.string() << " is not 8-bit indexed";

  size_t differing = 0, first = 0;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    if (i < expected.pixels.size() && actual.pixels[i] == expected.pixels[i]) continue;
    // The old count is tested, so first is set once, at the first difference.
    if (differing++ == 0) first = i;
  }
  // Needed beside the pixel count: a reference that goes on below an identical upper part gives no
  // difference in the loop, and neither would equal pixels in rows of another length.
  const bool same_shape = actual.width == expected.width && actual.height == expected.height;
  if (same_shape && differing == 0 && actual.palette == expected.palette) {
    // A match leaves nothing, so the folder holds pictures of failures.
    fs::remove(actual_path, ec);
    return;
  }
  // A copy that fails sets ec and does not throw, so the report below still appears.
  fs::copy_file(reference, expected_path, fs::copy_options::overwrite_existing, ec);
  const bool diff_written = same_shape && WriteDifference(diff_path, actual, expected);
  std::ostringstream what;
  if (!same_shape) {
    what << actual.width << "x" << actual.height << " where the reference is " << expected.width
         << "x" << expected.height;
  } else if (differing == 0) {
    what << "the same pixels with another palette";
  } else {
    // At a width of 640, index 1930 is column 10 of row 3. The colours are printed through int, as
    // a uint8_t would come out as a character.
    const uint32_t x = static_cast<uint32_t>(first % actual.width);
    const uint32_t y = static_cast<uint32_t>(first / actual.width);
    what << differing << " pixels differ, the first at (" << x << ", " << y << "): colour "
         << int{actual.pixels[first]} << " where the reference has " << int{expected.pixels[first]};
  }
  ADD_FAILURE() << "screen '" << screen.name << "' (keys '" << screen.keys << "'): " << what.str()
                << "\n  actual:     " << actual_path.string()
                << "\n  expected:   " << expected_path.string() << "\n  difference: "
                << (diff_written ? diff_path.string() : std::string("(not made: sizes differ)"))
                << "\nA change that is meant: tools/remake_reference_screens.sh, and a commit "
                   "that says why.";
}

INSTANTIATE_TEST_SUITE_P(Screens, ReferenceScreen, ::testing::ValuesIn(ReadScreens()),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           // gtest takes letters, digits and underscores in a test name, so other
                           // characters become underscores. A line without a name is called by its
                           // place among the entries read, counted from 0, not by its line in the
                           // file.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name.empty() ? "line_" + std::to_string(info.index) : name;
                         });

// A picture in the folder that no line makes would never be compared.
TEST(ReferenceScreens, EveryPictureHasItsLineAndNamesAreUnique) {
  std::set<std::string> listed;
  for (const Screen& s : ReadScreens()) {
    // insert reports false for a name already there. Two lines of one name would write to the same
    // files and share one reference.
    EXPECT_TRUE(listed.insert(s.name).second) << "listed twice: " << s.name;
  }
  EXPECT_GE(listed.size(), 5u);
  for (const auto& entry : fs::directory_iterator(ReferenceDir())) {
    if (entry.path().extension() != ".png") continue;
    // The name without .png must be in the list. The other direction, a line without its picture,
    // fails in MatchesPixelForPixel.
    EXPECT_TRUE(listed.count(entry.path().stem().string()))
        << entry.path().filename().string() << " is in no line of screens.txt";
  }
}

}  // namespace
}  // namespace quavis::testing
