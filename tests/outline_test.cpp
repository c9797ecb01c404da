// The built-in state outline: counts, joins, extents, rings and the seeds'
// side of the coast, checked on the tables the viewer draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "viewer/shell/base_map.h"
#include "viewer/shell/state_outline.h"

namespace quavis::testing {
namespace {

// The order matters: joined end to end, the pieces carry the mainland ring from one to the next.
const std::array<SegmentTable, 5> kPieces = {kStateOutline1, kStateOutline2, kStateOutline3,
                                             kStateOutline4, kStateOutline5};
constexpr size_t kIslandSegments = 246;  // the ten island rings at the head of piece 1
constexpr Point kOregonCorner = {-124.207f, 41.996f};
// In degrees, the longest any segment may be unless it is one of the named border rows.
constexpr float kMaxSegment = 0.22f;

// Exact on purpose: ends that meet must be the same floats, since even a tiny gap in the outline
// would break the ring.
bool Same(Point p, Point q) { return p.x == q.x && p.y == q.y; }
Point Start(const Segment& s) { return {s.x1, s.y1}; }
Point End(const Segment& s) { return {s.x2, s.y2}; }
// Widened to double before subtracting, so that the difference of two close floats is not rounded
// again.
double Length(const Segment& s) { return std::hypot(double{s.x2} - s.x1, double{s.y2} - s.y1); }

std::vector<Segment> Mainland() {
  // Piece 1 has 270 segments, of which 24 are left after the islands. With 3 x 270 and 228 from
  // the other pieces the ring has 1062.
  std::vector<Segment> ring(kStateOutline1.begin() + kIslandSegments, kStateOutline1.end());
  for (size_t i = 1; i < kPieces.size(); ++i)
    ring.insert(ring.end(), kPieces[i].begin(), kPieces[i].end());
  return ring;
}

std::vector<std::vector<Segment>> IslandRings() {
  std::vector<std::vector<Segment>> rings;
  size_t at = 0;
  // Segments per island in table order. They add up to 246, the value of kIslandSegments, so a
  // change to either must be matched in the other.
  for (const size_t count : {53, 38, 26, 23, 9, 49, 34, 4, 5, 5}) {
    rings.emplace_back(kStateOutline1.begin() + at, kStateOutline1.begin() + at + count);
    at += count;
  }
  return rings;
}

// The order here is both x values and then both y values, unlike Segment, which goes point by
// point. Brace initialisers must follow it.
struct Box {
  float x1, x2, y1, y2;
};

Box BoxOf(std::span<const Segment> segments) {
  // Starts inside out, so the first segment replaces all four limits. An empty span would return
  // this inverted box.
  Box b{1e9f, -1e9f, 1e9f, -1e9f};
  for (const Segment& s : segments) {
    b.x1 = std::min({b.x1, s.x1, s.x2});
    b.x2 = std::max({b.x2, s.x1, s.x2});
    b.y1 = std::min({b.y1, s.y1, s.y2});
    b.y2 = std::max({b.y2, s.y1, s.y2});
  }
  return b;
}

// Checks each end against the next start and the last end against the first start. The ring must
// not be empty, because back and front are read.
void ExpectClosedPolyline(const std::vector<Segment>& ring, const char* what) {
  for (size_t i = 1; i < ring.size(); ++i) {
    EXPECT_TRUE(Same(End(ring[i - 1]), Start(ring[i]))) << what << " breaks at segment " << i;
  }
  EXPECT_TRUE(Same(End(ring.back()), Start(ring.front()))) << what << " is not closed";
}

// Even-odd rule over a closed ring of segments.
bool Inside(Point p, const std::vector<Segment>& ring) {
  bool in = false;
  for (const Segment& s : ring) {
    // An end level with the point counts as not above it, so a corner passed by the ring counts
    // once and not twice. Level segments are skipped, which also keeps the division below from
    // dividing by zero.
    if ((s.y1 > p.y) != (s.y2 > p.y)) {
      const double x = s.x1 + (double{p.y} - s.y1) * (double{s.x2} - s.x1) / (double{s.y2} - s.y1);
      // Only crossings to the right of the point count. An odd number of them leaves in true.
      if (p.x < x) in = !in;
    }
  }
  return in;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, zero when all three are in line. For (0,0), (1,0), (0,1) it is 1.
double Cross(Point o, Point a, Point b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}

// Only a test against the box spanned by a and b. It proves that p is on the segment only once
// Cross has shown the three to be in line.
bool Within(Point a, Point b, Point p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether two closed segments share any point.
bool Meet(const Segment& s, const Segment& t) {
  const Point a = Start(s), b = End(s), c = Start(t), d = End(t);
  // d1 and d2 tell on which side of t the ends of s lie, d3 and d4 on which side of s the ends of
  // t lie.
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  // Opposite signs in both pairs mean a true crossing. The return below handles a touch, where an
  // end of one segment lies on the other.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return true;
  }
  return (d1 == 0 && Within(c, d, a)) || (d2 == 0 && Within(c, d, b)) ||
         (d3 == 0 && Within(a, b, c)) || (d4 == 0 && Within(a, b, d));
}

double DistanceToSegment(Point p, const Segment& s) {
  const double dx = double{s.x2} - s.x1, dy = double{s.y2} - s.y1;
  const double len2 = dx * dx + dy * dy;
  // t is the place of the nearest point along the endless line, 0 at the start and 1 at the end.
  // Clamping it keeps that point on the segment, and a segment without length is taken as its
  // start.
  double t = len2 == 0 ? 0 : ((p.x - double{s.x1}) * dx + (p.y - double{s.y1}) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(s.x1 + t * dx - p.x, s.y1 + t * dy - p.y);
}

TEST(StateOutline, PiecesHoldTheirCountsAndExtents) {
  const struct {
    size_t segments;
    Box extent;
  } want[] = {
      {270, {-124.265f, -118.312f, 32.79f, 41.996f}},
      {270, {-124.406f, -122.468f, 37.812f, 41.656f}},
      {270, {-122.531f, -121.27f, 35.656f, 38.156f}},
      {270, {-121.27f, -117.625f, 33.375f, 35.656f}},
      {228, {-124.207f, -114.14f, 32.531f, 42.0f}},
  };
  for (size_t i = 0; i < kPieces.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(kPieces[i].size(), want[i].segments);
    // The limits are compared exactly, so a single changed coordinate at the edge of a piece fails
    // here.
    const Box b = BoxOf(kPieces[i]);
    EXPECT_EQ(b.x1, want[i].extent.x1);
    EXPECT_EQ(b.x2, want[i].extent.x2);
    EXPECT_EQ(b.y1, want[i].extent.y1);
    EXPECT_EQ(b.y2, want[i].extent.y2);
  }
}

TEST(StateOutline, MainlandRingRunsFromTheOregonCornerThroughTheJoins) {
  const std::vector<Segment> ring = Mainland();
  ASSERT_EQ(ring.size(), 1062u);
  ExpectClosedPolyline(ring, "mainland ring");
  EXPECT_TRUE(Same(Start(ring.front()), kOregonCorner));
  EXPECT_TRUE(Same(End(ring.back()), kOregonCorner));
  const Point joins[] = {
      {-124.148f, 41.656f}, {-122.531f, 37.89f}, {-121.27f, 35.656f}, {-117.625f, 33.375f}};
  // Each join is checked from both sides, as the end of one piece and the start of the next.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(Same(End(kPieces[i].back()), joins[i])) << "piece " << i + 1 << " end";
    EXPECT_TRUE(Same(Start(kPieces[i + 1].front()), joins[i])) << "piece " << i + 2 << " start";
  }
  EXPECT_EQ(kStateOutline1.size() - kIslandSegments, 24u);
  // South along the coast first: the ring turns counter-clockwise.
  double area2 = 0;
  // The sum is twice the ring's signed area, positive for a counter-clockwise turn with x to the
  // east and y to the north.
  for (const Segment& s : ring) area2 += double{s.x1} * s.y2 - double{s.x2} * s.y1;
  EXPECT_GT(area2, 0);
}

TEST(StateOutline, IslandRingsComeFirstInOrderWithTheirBoxes) {
  const std::vector<std::vector<Segment>> rings = IslandRings();
  const Box boxes[] = {
      {-118.609f, -118.351f, 32.79f, 33.039f},  {-120.25f, -119.968f, 33.899f, 34.039f},
      {-120.461f, -120.296f, 34.015f, 34.07f},  {-119.574f, -119.417f, 33.206f, 33.284f},
      {-119.046f, -119.015f, 33.468f, 33.5f},   {-118.613f, -118.312f, 33.288f, 33.475f},
      {-119.953f, -119.531f, 33.937f, 34.075f},
  };
  const Box anacapa = {-119.44f, -119.343f, 34.01f, 34.028f};
  for (size_t i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(i + 1);
    ExpectClosedPolyline(rings[i], "island ring");
    const Box b = BoxOf(rings[i]);
    // The first seven islands have a box each. The last three, of 4, 5 and 5 segments, need only
    // lie within the one box given for them together.
    if (i < std::size(boxes)) {
      EXPECT_EQ(b.x1, boxes[i].x1);
      EXPECT_EQ(b.x2, boxes[i].x2);
      EXPECT_EQ(b.y1, boxes[i].y1);
      EXPECT_EQ(b.y2, boxes[i].y2);
    } else {
      EXPECT_GE(b.x1, anacapa.x1);
      EXPECT_LE(b.x2, anacapa.x2);
      EXPECT_GE(b.y1, anacapa.y1);
      EXPECT_LE(b.y2, anacapa.y2);
    }
  }
}

TEST(StateOutline, BordersAreTheTellingRowsAndNoOtherSegmentIsLong) {
  const SegmentTable p5 = kStateOutline5;
  // Two rows at the south, where the coast ends and the Mexican border runs, then the last three
  // rows of piece 5 from the river back to the Oregon corner.
  const Segment telling[] = {
      {-117.13f, 32.546f, -117.125f, 32.531f}, {-117.125f, 32.531f, -114.718f, 32.703f},
      {-114.63f, 35.01f, -120.0f, 39.0f},      {-120.0f, 39.0f, -120.0f, 42.0f},
      {-120.0f, 42.0f, -124.207f, 41.996f},
  };
  // Direction counts: a segment stored from end to start is not the same row.
  auto same = [](const Segment& s, const Segment& t) {
    return Same(Start(s), Start(t)) && Same(End(s), End(t));
  };
  const auto coast_end =
      std::find_if(p5.begin(), p5.end(), [&](const Segment& s) { return same(s, telling[0]); });
  // These two must stop the test, because the lines below read coast_end[1] and count on from it.
  ASSERT_NE(coast_end, p5.end());
  ASSERT_LT(coast_end + 1, p5.end());
  EXPECT_TRUE(same(coast_end[1], telling[1]));
  // The last three rows of the piece must be telling[2] to telling[4], in that order.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(p5[p5.size() - 3 + i], telling[2 + i])) << i;

  // Between the Mexican border and the Nevada line, the Colorado River.
  for (auto s = coast_end + 2; s < p5.end() - 3; ++s) {
    EXPECT_GE(s->x1, -114.74f);
    EXPECT_LE(s->x1, -114.14f);
  }

  double longest = 0;
  const auto is_telling = [&](const Segment& s) {
    return std::any_of(std::begin(telling), std::end(telling), [&](auto& t) { return same(s, t); });
  };
  for (const SegmentTable piece : kPieces) {
    for (const Segment& s : piece) {
      longest = std::max(longest, Length(s));
      if (!is_telling(s)) {
        EXPECT_LE(Length(s), kMaxSegment) << s.x1 << "," << s.y1 << " - " << s.x2 << "," << s.y2;
      }
      EXPECT_GT(Length(s), 0) << "zero-length segment at " << s.x1 << "," << s.y1;
    }
  }
  // From (-114.63, 35.01) to (-120, 39) is 5.37 by 3.99 degrees, a length of about 6.69.
  EXPECT_NEAR(longest, 6.69, 0.005);
  EXPECT_EQ(longest, Length(telling[2]));
}

TEST(StateOutline, RingsAreSimpleAndApart) {
  std::vector<std::vector<Segment>> rings = IslandRings();
  rings.push_back(Mainland());
  // Ring and index are kept with each segment, so that neighbours can be told from segments that
  // should not touch.
  struct Entry {
    Segment s;
    size_t ring, index;
  };
  std::vector<Entry> all;
  for (size_t r = 0; r < rings.size(); ++r) {
    for (size_t i = 0; i < rings[r].size(); ++i) all.push_back({rings[r][i], r, i});
  }
  int meetings = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Box bi = BoxOf(std::span(&all[i].s, 1));
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Entry& a = all[i];
      const Entry& b = all[j];
      // Passes over pairs that lie apart in x, which spares most of the roughly 855,000 pairs the
      // full test. The comparison is strict, so pairs touching at the same x still reach Meet.
      if (b.s.x1 < bi.x1 && b.s.x2 < bi.x1) continue;
      if (b.s.x1 > bi.x2 && b.s.x2 > bi.x2) continue;
      const size_t n = rings[a.ring].size();
      // b always comes later in the list than a, so within a ring the neighbours are the next
      // index or the closing pair of first and last. They share an end and would always count as
      // meeting.
      const bool neighbours =
          a.ring == b.ring && (b.index == a.index + 1 || (a.index == 0 && b.index == n - 1));
      if (neighbours) {
        // Neighbours share one end; folding back onto each other is a fault.
        const Point shared = b.index == a.index + 1 ? End(a.s) : Start(a.s);
        const Point mine = b.index == a.index + 1 ? Start(a.s) : End(a.s);
        const Point other = b.index == a.index + 1 ? End(b.s) : Start(b.s);
        // In line, with the two far ends on the same side of the shared point. From shared (0,0),
        // far ends at -1 and 1 give a product of -1 and run straight on, while -1 and -2 give 2
        // and fold back.
        const bool folds = Cross(shared, mine, other) == 0 &&
                           (double{mine.x} - shared.x) * (double{other.x} - shared.x) +
                                   (double{mine.y} - shared.y) * (double{other.y} - shared.y) >
                               0;
        EXPECT_FALSE(folds) << "ring " << a.ring << " folds back at " << shared.x << ","
                            << shared.y;
        meetings += folds;
      } else if (Meet(a.s, b.s)) {
        ADD_FAILURE() << "ring " << a.ring << " segment " << a.index << " meets ring " << b.ring
                      << " segment " << b.index << " near " << a.s.x1 << "," << a.s.y1;
        ++meetings;
      }
    }
  }
  EXPECT_EQ(meetings, 0);
}

TEST(StateOutline, SeedsLieOnTheSeaSideOfTheCoast) {
  const std::vector<Segment> mainland = Mainland();
  const std::vector<std::vector<Segment>> islands = IslandRings();
  ASSERT_EQ(kOceanSeeds.size(), 22u);
  // Indices 1 to 20 are seeds 2 to 21 when counted from one, as the trace does. The last seed,
  // index 21, is checked after the loop.
  for (size_t i = 1; i <= 20; ++i) {
    const Point seed = kOceanSeeds[i].at;
    SCOPED_TRACE(i + 1);
    EXPECT_FALSE(Inside(seed, mainland));
    for (const auto& ring : islands) EXPECT_FALSE(Inside(seed, ring));
    double nearest = 1e9;
    // Distances are in degrees and to the mainland only, so a seed near an island alone gains
    // nothing from it.
    for (const Segment& s : mainland) nearest = std::min(nearest, DistanceToSegment(seed, s));
    // Seed 5 lies far out; seed 6 lies off Oregon, whose coast is not drawn.
    if (i == 4) {
      EXPECT_NEAR(nearest, 1.3, 0.05);
    } else if (i != 5) {
      EXPECT_LT(nearest, 0.3);
    }
  }
  // The last seed lies just north of the Oregon line, outside the state.
  EXPECT_FALSE(Inside(kOceanSeeds[21].at, mainland));
  EXPECT_EQ(kOceanSeeds[21].paint, 0);
  // The Bay shore closes at Carquinez Strait: Suisun Bay and the Delta are land.
  for (const Point land : {Point{-122.15f, 38.045f}, Point{-121.95f, 38.08f}, Point{-121.6f, 38.1f},
                           Point{-119.8f, 36.75f}}) {
    EXPECT_TRUE(Inside(land, mainland)) << land.x << "," << land.y;
  }
}

// In the whole-state view seed 2 sits clear of San Pablo Bay's north shore:
// at least 1.2 pixels from every segment, as much as piece 3's north extent
// (1.31 pixels above the seed) allows.
TEST(StateOutline, SeedTwoStandsClearOfTheShoreInTheWholeState) {
  // The AC window on the map area's pixels.
  auto pixel = [](double x, double y) {
    // Longitude -125 falls on x = 1 and -113 on 638. Latitude 32 falls on y = 478 and 42.5 on 33,
    // because y grows downwards.
    return std::pair{1 + (x + 125) * 637 / 12, 478 - (y - 32) * 445 / 10.5};
  };
  const auto [sx, sy] = pixel(kOceanSeeds[1].at.x, kOceanSeeds[1].at.y);
  double nearest = 1e9;
  for (const Segment& s : Mainland()) {
    // Both ends are turned into pixels before measuring. A degree is about 53 pixels across but
    // only 42 down, so a distance in degrees could not be scaled afterwards.
    const auto [ax, ay] = pixel(s.x1, s.y1);
    const auto [bx, by] = pixel(s.x2, s.y2);
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // The nearest point is clamped to the segment, as in DistanceToSegment, and a segment without
    // length counts as its start.
    const double t = len2 == 0 ? 0 : std::clamp(((sx - ax) * dx + (sy - ay) * dy) / len2, 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(ax + t * dx - sx, ay + t * dy - sy));
  }
  EXPECT_GE(nearest, 1.2);
}

}  // namespace
}  // namespace quavis::testing
