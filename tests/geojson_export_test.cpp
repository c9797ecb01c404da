// The GeoJSON export of the built-in tables.
#include "viewer/shell/geojson_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "viewer/shell/state_outline.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

class ExportDir : public ::testing::Test {
 protected:
  ScratchDir scratch;
  // Bound to the path held by scratch, so it must stay declared after it: members are initialised
  // in the order of their declaration.
  const fs::path& dir = scratch.path();
};

// The colour comes from the table and applies to all its segments, while the index restarts at 1
// in each table. A comma follows every feature but the last, also across tables, and whole numbers
// such as -120 are printed without a decimal point.
TEST(GeoJson, SegmentsBecomeTwoPointLineStringsInTableOrder) {
  const Segment a[] = {{-124.207f, 41.996f, -124.211f, 41.96f}};
  const Segment b[] = {{-120, 39, -120, 42}, {1.5f, -0.25f, 2, 3}};
  const NamedTable tables[] = {{"First", a, 3}, {"Second", b, 7}};
  std::ostringstream out;
  WriteSegmentFeatureCollection(out, tables);
  EXPECT_EQ(out.str(),
            "{\"type\": \"FeatureCollection\", \"features\": [\n"
            "{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\", \"coordinates\": "
            "[[-124.207, 41.996], [-124.211, 41.96]]}, \"properties\": {\"table\": \"First\", "
            "\"index\": 1, \"colour\": 3}},\n"
            "{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\", \"coordinates\": "
            "[[-120, 39], [-120, 42]]}, \"properties\": {\"table\": \"Second\", \"index\": 1, "
            "\"colour\": 7}},\n"
            "{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\", \"coordinates\": "
            "[[1.5, -0.25], [2, 3]]}, \"properties\": {\"table\": \"Second\", \"index\": 2, "
            "\"colour\": 7}}\n"
            "]}\n");
}

// Here each row brings its own colour, so two features of one table can differ.
TEST(GeoJson, ColouredSegmentsCarryTheirOwnColourAndEmptyTablesGiveAnEmptyCollection) {
  const ColouredSegment faults[] = {{-118, 34, -117.5f, 34.25f, 4},
                                    {-117.5f, 34.25f, -117, 34.5f, 2}};
  const NamedColouredTable tables[] = {{"FaultLines1A", faults}};
  std::ostringstream out;
  WriteSegmentFeatureCollection(out, tables);
  EXPECT_NE(out.str().find("\"table\": \"FaultLines1A\", \"index\": 1, \"colour\": 4"),
            std::string::npos);
  EXPECT_NE(out.str().find("\"table\": \"FaultLines1A\", \"index\": 2, \"colour\": 2"),
            std::string::npos);

  std::ostringstream empty;
  // The written-out span type tells which kind of table is meant, as an empty list has no elements
  // to show it.
  WriteSegmentFeatureCollection(empty, std::span<const NamedTable>{});
  EXPECT_EQ(empty.str(), "{\"type\": \"FeatureCollection\", \"features\": [\n]}\n");
}

TEST(GeoJson, StringsAreEscaped) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  // Quote and backslash get a backslash, a line feed its short form, and another control character
  // four hex digits.
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  // Prints the short decimal that stands for the float, not the longer digits it gets when widened
  // to double.
  EXPECT_EQ(JsonNumber(32.531f), "32.531");
  EXPECT_EQ(JsonNumber(-114.14f), "-114.14");
  EXPECT_EQ(JsonNumber(42), "42");
}

TEST_F(ExportDir, OutlineHoldsEverySegmentInDrawingOrder) {
  std::string error;
  ASSERT_TRUE(ExportGeoJson(dir, &error)) << error;
  const std::string text = ReadBytes(dir / "outline.geojson");

  const std::regex feature(
      "\\[\\[([-0-9.e]+), ([-0-9.e]+)\\], \\[([-0-9.e]+), ([-0-9.e]+)\\]\\]\\}, "
      "\"properties\": \\{\"table\": \"(\\w+)\", \"index\": (\\d+), \"colour\": (\\d+)\\}");
  const SegmentTable pieces[] = {kStateOutline1, kStateOutline2, kStateOutline3, kStateOutline4,
                                 kStateOutline5};
  auto it = std::sregex_iterator(text.begin(), text.end(), feature);
  size_t features = 0;
  for (int p = 0; p < 5; ++p) {
    for (size_t i = 0; i < pieces[p].size(); ++i, ++it, ++features) {
      // Must stop the test before the iterator is read past the last match.
      ASSERT_NE(it, std::sregex_iterator()) << "feature " << features;
      const std::smatch& m = *it;
      EXPECT_EQ(m[5], "StateOutline" + std::to_string(p + 1));
      EXPECT_EQ(std::stoul(m[6]), i + 1);
      // Every outline segment has the same colour, whichever of the five pieces it comes from.
      EXPECT_EQ(m[7], "3");
      const Segment& s = pieces[p][i];
      EXPECT_EQ(std::stof(m[1]), s.x1);
      EXPECT_EQ(std::stof(m[2]), s.y1);
      EXPECT_EQ(std::stof(m[3]), s.x2);
      EXPECT_EQ(std::stof(m[4]), s.y2);
    }
  }
  EXPECT_EQ(it, std::sregex_iterator());
  // Together with the exhausted iterator above, this fixes the total over all five pieces.
  EXPECT_EQ(features, 1308u);
}

TEST_F(ExportDir, UnwritableDirectoryIsReported) {
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement. A plain file now stands where the
  // export needs a directory, which fails whatever rights the user has.
  std::ofstream(dir / "file") << "x";
  std::string error;
  EXPECT_FALSE(ExportGeoJson(dir / "file" / "sub", &error));
  // The message has to name the path that could not be used.
  EXPECT_NE(error.find("file"), std::string::npos) << error;
}

}  // namespace
}  // namespace quavis::testing
