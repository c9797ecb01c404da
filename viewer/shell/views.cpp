/*
 * Holds the table of named map views and draws them. A code typed at the area prompt is looked up
 * with FindView, and ApplyView then draws the row found into the current view port and reports
 * whether the base map should follow. The county guide has a separate path with a view port and
 * window of its own. After a zoom, DrawClosingLines reuses the extra lines of the AC row, so that
 * row serves more than its own view. In each path the world window is set before anything is
 * drawn, because lines are given in longitude and latitude.
 */
#include "viewer/shell/views.h"

#include <algorithm>

#include "common/console.h"
#include "viewer/layers/county_guide.h"
#include "viewer/layers/county_lines.h"
#include "viewer/layers/region_code.h"

namespace quavis {

// The table is built on the first call and never changed, so pointers and references into it stay
// valid while the viewer runs. Each window is given as west, north, east, south, an order the
// polygon export relies on. A new row also needs its text in the map menu, which is a separate
// table, and a code other than EQ or OO, which the area prompt takes before it looks here; a QQ
// row would be found before the quit test.
const std::vector<View>& Views() {
  // code, menu name, window, county-line tables, extra lines, base map
  // clang-format off
  static const std::vector<View> views = {
    {"AC", "ALL OF CALIFORNIA", {-125.0f, 42.5f, -113.0f, 32.0f}, {}, {{-124.207f, 41.996f, -124.207f, 42.5f}, {-117.125f, 32.531f, -117.0f, 32.0f}}, true},
    {"CN", "NORTHERN CALIFORNIA", {-124.6f, 42.3f, -119.5f, 38.0f}, {}, {{-124.207f, 41.996f, -124.207f, 42.3f}}, true},
    {"HN", "NORTHERN HALF", {-124.6f, 42.3f, -117.0f, 37.0f}, {}, {{-124.207f, 41.996f, -124.207f, 42.3f}}, true},
    {"CE", "CENTRAL CALIFORNIA", {-123.0f, 38.5f, -116.0f, 35.6f}, {}, {}, true},
    {"HS", "SOUTHERN HALF", {-123.0f, 37.0f, -114.0f, 32.0f}, {}, {{-117.125f, 32.531f, -117.125f, 32.0f}}, true},
    {"CS", "SOUTHERN CALIFORNIA", {-122.0f, 36.0f, -114.0f, 32.0f}, {}, {{-117.125f, 32.531f, -117.125f, 32.0f}}, true},
    {"NO", "NORTHRIDGE AREA", {-119.0f, 34.5f, -118.35f, 34.0f}, {CountyTable::kS1}, {}, true},
    {"ML", "MAMMOTH LAKES", {-119.375f, 38.0f, -118.5f, 37.5f}, {}, {}, false},
    {"PC", "PARKFIELD/COALINGA", {-121.0f, 36.35f, -120.0f, 35.625f}, {}, {}, false},
    {"EC", "EL CENTRO AREA", {-116.0f, 33.5f, -115.0f, 32.0f}, {}, {{-116.0f, 32.625f, -115.0f, 32.703f}}, false},
    {"SX", "SF SECTION", {-123.0f, 38.0f, -121.0f, 37.0f}, {CountyTable::kS2}, {}, true},
    {"LX", "LA SECTION", {-120.0f, 35.0f, -118.0f, 34.0f}, {CountyTable::kS1}, {}, true},
    {"LN", "LANDERS AREA", {-117.0f, 35.0f, -116.0f, 34.0f}, {}, {}, false},
    {"IS", "SOU CAL ISLANDS", {-120.5f, 34.2f, -118.2f, 32.7f}, {}, {}, true},
    {"AL", "ALAMEDA", {-122.5f, 38.0f, -121.4f, 37.4f}, {CountyTable::kS1, CountyTable::kS2}, {}, true},
    {"AP", "ALPINE", {-120.15f, 39.0f, -119.5f, 38.3f}, {CountyTable::kN1, CountyTable::kS1}, {{-119.5f, 38.625f, -119.95f, 38.965f}}, false},
    {"AM", "AMADOR", {-121.1f, 38.8f, -120.0f, 38.2f}, {CountyTable::kN1, CountyTable::kS2}, {}, false},
    {"BU", "BUTTE", {-122.15f, 40.25f, -121.0f, 39.25f}, {CountyTable::kN1, CountyTable::kN2}, {}, false},
    {"CA", "CALAVERAS", {-121.0f, 38.6f, -120.0f, 37.75f}, {CountyTable::kN1, CountyTable::kS2}, {}, false},
    {"CO", "COLUSA", {-122.8f, 39.5f, -121.75f, 38.8f}, {CountyTable::kN1}, {}, false},
    {"CC", "COSTA CONTRA", {-122.5f, 38.15f, -121.5f, 37.7f}, {CountyTable::kS2}, {}, true},
    {"DN", "DEL NORTE", {-124.3f, 42.075f, -123.5f, 41.375f}, {CountyTable::kN2}, {{-124.207f, 41.996f, -124.207f, 42.075f}}, true},
    {"ED", "EL DORADO", {-121.25f, 39.125f, -119.87f, 38.5f}, {CountyTable::kN1, CountyTable::kS2}, {{-119.87f, 38.9f, -120.0f, 39.0f}, {-120.0f, 39.0f, -120.0f, 39.125f}}, false},
    {"FR", "FRESNO", {-121.0f, 37.75f, -118.25f, 35.75f}, {CountyTable::kS1, CountyTable::kS2}, {}, false},
    {"GL", "GLENN", {-123.0f, 39.875f, -121.75f, 39.375f}, {CountyTable::kN2, CountyTable::kN1}, {}, false},
    {"HU", "HUMBOLDT", {-124.5f, 41.6f, -123.375f, 39.995f}, {CountyTable::kN2}, {}, true},
    {"IM", "IMPERIAL", {-116.166f, 33.5f, -114.425f, 32.5f}, {CountyTable::kS1}, {}, true},
    {"IN", "INYO", {-118.8f, 37.6f, -115.6f, 35.75f}, {CountyTable::kS1}, {{-117.933f, 37.464f, -115.665f, 35.78f}}, false},
    {"KE", "KERN", {-120.3f, 36.0f, -117.5f, 34.75f}, {CountyTable::kS1}, {}, false},
    {"KI", "KINGS", {-120.4f, 36.6f, -119.4f, 35.7f}, {CountyTable::kS1, CountyTable::kN2}, {}, false},
    {"LK", "LAKE", {-123.125f, 39.635f, -122.25f, 38.625f}, {CountyTable::kN2, CountyTable::kN1}, {}, false},
    {"LS", "LASSON", {-121.375f, 41.3f, -120.0f, 39.625f}, {CountyTable::kN2}, {{-120.0f, 41.184f, -120.0f, 39.726f}}, false},
    {"LA", "LOS ANGELES", {-119.0f, 35.0f, -117.5f, 33.5f}, {CountyTable::kS1}, {}, true},
    {"MA", "MADERA", {-120.7f, 37.85f, -118.9f, 36.7f}, {CountyTable::kS2, CountyTable::kS1}, {}, false},
    {"MR", "MARIN", {-123.1f, 38.375f, -122.375f, 37.75f}, {CountyTable::kS2}, {}, true},
    {"MP", "MARIPOSA", {-120.4f, 38.0f, -119.125f, 37.125f}, {CountyTable::kS2, CountyTable::kN2, CountyTable::kS1, CountyTable::kN1}, {}, false},
    {"ME", "MENDOCINO", {-124.1f, 40.2f, -122.75f, 38.7f}, {CountyTable::kN2, CountyTable::kN1}, {}, true},
    {"MD", "MERCED", {-121.375f, 37.875f, -120.0f, 36.625f}, {CountyTable::kS1, CountyTable::kS2}, {}, false},
    {"MO", "MODOC", {-121.5f, 42.1f, -119.99f, 41.125f}, {CountyTable::kN2}, {{-119.99f, 41.125f, -119.99f, 42.0f}, {-119.99f, 42.0f, -121.45f, 42.0f}}, false},
    {"MN", "MONO", {-119.75f, 38.75f, -117.75f, 37.4f}, {CountyTable::kS1, CountyTable::kS2}, {{-117.928f, 37.464f, -119.602f, 38.696f}}, false},
    {"MY", "MONTEREY", {-122.0f, 37.0f, -120.1f, 35.5f}, {CountyTable::kS1}, {}, true},
    {"NA", "NAPA", {-122.75f, 38.9f, -122.0f, 38.125f}, {CountyTable::kN1, CountyTable::kS2, CountyTable::kS1, CountyTable::kN2}, {}, false},
    {"NE", "NEVADA", {-121.375f, 39.625f, -119.995f, 39.0f}, {CountyTable::kN2, CountyTable::kS2}, {}, false},
    {"OR", "ORANGE", {-118.143f, 34.0f, -117.42f, 33.2f}, {CountyTable::kS1}, {}, true},
    {"PL", "PLACER", {-121.5f, 39.375f, -119.995f, 38.625f}, {CountyTable::kN2, CountyTable::kN1, CountyTable::kS1, CountyTable::kS2}, {}, false},
    {"PU", "PLUMA", {-121.6f, 40.5f, -120.093f, 39.5f}, {CountyTable::kN2, CountyTable::kN1}, {}, false},
    {"RI", "RIVERSIDE", {-117.858f, 34.2f, -114.286f, 33.2f}, {CountyTable::kS1}, {}, true},
    {"SA", "SACRAMENTO", {-121.875f, 38.8f, -121.0f, 38.0f}, {CountyTable::kS2, CountyTable::kN1}, {}, false},
    {"SB", "SAN BENITO", {-121.65f, 37.1f, -120.5f, 36.1f}, {CountyTable::kS2, CountyTable::kS1}, {}, false},
    {"SE", "SAN BERNARDINO", {-118.0f, 36.0f, -114.0f, 33.75f}, {CountyTable::kS1}, {}, true},
    {"SD", "SAN DIEGO", {-117.715f, 33.6f, -116.0f, 32.4f}, {CountyTable::kS1}, {{-117.125f, 32.531f, -117.125f, 32.4f}}, true},
    {"SF", "SAN FRANCISCO", {-122.55f, 37.875f, -122.3f, 37.65f}, {CountyTable::kS2}, {}, true},
    {"SJ", "SAN JOAQUIN", {-121.625f, 38.375f, -120.875f, 37.45f}, {CountyTable::kS2}, {}, false},
    {"SL", "SAN LUIS OBISPO", {-121.5f, 35.875f, -119.333f, 34.8f}, {CountyTable::kS1}, {}, true},
    {"SM", "SAN MATEO", {-122.55f, 37.75f, -122.078f, 37.1f}, {CountyTable::kS2}, {}, true},
    {"SR", "SANTA BARBARA", {-120.715f, 35.2f, -119.333f, 34.2f}, {CountyTable::kS1}, {}, true},
    {"SC", "SANTA CLARA", {-122.25f, 37.625f, -121.125f, 36.875f}, {CountyTable::kS2}, {}, true},
    {"SZ", "SANTA CRUZ", {-122.375f, 37.375f, -121.5f, 36.75f}, {CountyTable::kS2, CountyTable::kS1}, {}, true},
    {"SH", "SHASTA", {-123.125f, 41.25f, -121.25f, 40.21f}, {CountyTable::kN1, CountyTable::kN2}, {}, false},
    {"SI", "SIERRA", {-121.125f, 39.875f, -119.995f, 39.375f}, {CountyTable::kN2}, {}, false},
    {"SS", "SISKIYOU", {-123.75f, 42.1f, -121.375f, 40.995f}, {CountyTable::kN1, CountyTable::kN2}, {{-121.375f, 42.0f, -123.75f, 42.0f}}, false},
    {"SN", "SOLANO", {-122.5f, 38.6f, -121.5f, 38.0f}, {CountyTable::kS2, CountyTable::kN1}, {}, true},
    {"SO", "SONOMA", {-123.625f, 38.9f, -122.25f, 38.093f}, {CountyTable::kS2, CountyTable::kN1}, {}, true},
    {"ST", "STANISLAUS", {-121.5f, 38.125f, -120.375f, 37.125f}, {CountyTable::kS2}, {}, false},
    {"SU", "SUTTER", {-122.0f, 39.375f, -121.375f, 38.7f}, {CountyTable::kN1, CountyTable::kS2}, {}, false},
    {"TE", "TEHAMA", {-123.125f, 40.5f, -121.3f, 39.75f}, {CountyTable::kN2, CountyTable::kN1}, {}, false},
    {"TR", "TRINITY", {-123.63f, 41.45f, -122.375f, 39.95f}, {CountyTable::kN1, CountyTable::kN2}, {}, false},
    {"TL", "TULARE", {-119.6f, 36.8f, -117.85f, 35.7f}, {CountyTable::kS1}, {}, false},
    {"TU", "TUOLUMNE", {-120.75f, 38.5f, -119.17f, 37.625f}, {CountyTable::kN1, CountyTable::kS1, CountyTable::kS2, CountyTable::kN2}, {}, false},
    {"VE", "VENTURA", {-119.5f, 35.0f, -118.5f, 34.0f}, {CountyTable::kS1}, {}, true},
    {"YO", "YOLO", {-122.45f, 39.0f, -121.5f, 38.25f}, {CountyTable::kN1, CountyTable::kS2}, {}, false},
    {"YU", "YUBA", {-121.65f, 39.687f, -121.0f, 38.9f}, {CountyTable::kN2, CountyTable::kN1}, {}, false},
  };
  // clang-format on
  return views;
}

// Returns the first row that HoldsCode accepts, so with two matching rows the earlier one wins.
// The pointer refers to the shared table and must not be deleted; null means no such view, which
// the area prompt answers with beeps and a new question.
const View* FindView(std::string_view code) {
  for (const View& v : Views()) {
    if (HoldsCode(v.code, code)) return &v;
  }
  return nullptr;
}

void DrawCountyTable(Console& con, CountyTable table) { DrawTable(con, CountyLineTable(table)); }

// Sets no view port, so the view fills whichever one is current: the whole map area, or a square
// picked with ChooseSquare. The result tells the caller whether the base map is still to be drawn.
bool ApplyView(Console& con, const View& view) {
  con.ClearViewPort();
  con.SetWorldWindow(view.window.x1, view.window.y1, view.window.x2, view.window.y2);
  // Tables are drawn in the order the row lists them, and a row with an empty list, such as AC,
  // draws none here.
  for (CountyTable t : view.tables) DrawCountyTable(con, t);
  for (const Segment& s : view.extra_lines) con.DrawLine({s.x1, s.y1}, {s.x2, s.y2}, kCyan);
  return view.base_map;
}

namespace {
// Starts at pixel row 1, where the normal map area starts at 33, so the guide also covers the text
// rows at the top.
constexpr ViewPort kGuideViewPort{1, 1, 639, 479};
}  // namespace

// Draws the guide first and the four county-line tables over it. The whole screen is cleared
// beforehand because the view port set here reaches beyond the framed map area. That view port
// stays in force afterwards, and guide_view records this so that ZoomIn can restore the frame.
void ShowGuideView(Console& con, ShellState& state) {
  state.guide_view = true;
  con.ClearScreen();
  con.SetViewPort(kGuideViewPort.x1, kGuideViewPort.y1, kGuideViewPort.x2, kGuideViewPort.y2);
  // A little taller than the AC window, which spans latitudes 42.5 to 32; the longitudes are the
  // same.
  con.SetWorldWindow(-125, 43, -113, 31);
  CountyGuide(con);
  CountyLinesS1(con);
  CountyLinesS2(con);
  CountyLinesN1(con);
  CountyLinesN2(con);
}

// Needed after a zoom, because the typed window can reach further north or south than the AC
// window at which the stored lines stop. The world window must already be set, since its edges
// decide how far each line is extended.
void DrawClosingLines(Console& con) {
  const Console::Window& w = con.world_window();
  // Each line runs from the outline's end point to the edge of the state's window.
  for (const Segment& s : FindView("AC")->extra_lines) {
    con.DrawLine({s.x1, s.y1}, {s.x2, s.y2}, kCyan);
    // A line going north is carried to the window's top, one going south to its bottom. Here w.y1
    // is used as the southern edge and w.y2 as the northern, the reverse of a view's window. For
    // the line from 41.996 up to 42.5, a top of 43 gives edge 43, while a top of 41 leaves it at
    // 42.5.
    const float edge = s.y2 > s.y1 ? std::max(s.y2, w.y2) : std::min(s.y2, w.y1);
    // An exact comparison is enough, as max and min return one of their arguments unchanged.
    // Equality means the stored line already reaches the window's edge or passes it.
    if (edge == s.y2) continue;
    // Continues the line at its own slope. For (-117.125, 32.531) to (-117, 32) and a bottom edge
    // of 31.469, the ratio is -1.062 / -0.531 = 2, so x is -117.125 + 0.125 * 2 = -116.875. The AC
    // lines must not be horizontal, or the divisor would be zero.
    const float x = s.x1 + (s.x2 - s.x1) * (edge - s.y1) / (s.y2 - s.y1);
    con.DrawLine({s.x2, s.y2}, {x, edge}, kCyan);
  }
}

}  // namespace quavis
