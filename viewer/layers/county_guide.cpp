// GUILDMAP: the texts of the county guide map.
#include "viewer/layers/county_guide.h"

#include <string>

namespace quavis {

namespace {

// A text and the screen cell of its first letter, counted from 1. Where one string holds several
// counties, the blanks do the aligning: 7 COSTA CONTRA and its two blanks fill 16 cells, so the
// next entry starts at 35 + 16 = column 51, under which 19 LOS ANGELES stands on row 11. A longer
// name must give up as many blanks.
struct Text {
  int row;
  int column;
  const char* text;
};

constexpr int kTitleColour = kRed;
constexpr int kKeyColour = kGreen;

constexpr Text kTitle = {2, 11, "CALIFORNIA COUNTIES"};
constexpr Text kHint = {28, 50, "(M) TO RETURN TO MAP MENU"};

// The key in five blocks around the map, top to bottom within each block;
// the blanks inside a row put each entry at its column.
constexpr Text kKey[] = {
    {2, 35, "1 ALAMEDA       10 FRESNO       23 MENDOCINO"},
    {3, 35, "2 ALPINE        11 GLENN        24 MERCED"},
    {4, 35, "3 AMADOR        12 HUMBOLDT     25 MODOC"},
    {5, 35, "4 BUTTE         13 IMPERIAL     26 MONO"},
    {6, 35, "5 CALAVERAS     14 INYO         27 MONTEREY"},
    {7, 35, "6 COLUSA        15 KERN         28 NAPA"},
    {8, 35, "7 COSTA CONTRA  16 KINGS        29 NEVADA"},
    {9, 35, "8 DEL NORTE     17 LAKE         30 ORANGE"},
    {10, 35, "9 EL DORADO     18 LASSEN       31 PLACER"},
    {11, 51, "19 LOS ANGELES  32 PLUMAS"},
    {12, 51, "20 MADERA       33 RIVERSIDE"},
    {13, 51, "21 MARIN        34 SACRAMENTO"},
    {14, 51, "22 MARIPOSA     35 SAN BENITO"},
    {15, 63, "36 SAN BERNARDINO"},
    {16, 63, "37 SAN DIEGO"},
    {17, 63, "38 SAN FRANCISCO"},
    {18, 63, "39 SAN JOAQUIN"},
    {19, 63, "40 SAN LUIS OBISPO"},
    {14, 1, "41 SAN MATEO"},
    {15, 1, "42 SANTA BARBARA"},
    {16, 1, "43 SANTA CLARA"},
    {17, 1, "44 SANTA CRUZ"},
    {18, 1, "45 SHASTA"},
    {19, 1, "46 SIERRA"},
    {20, 1, "47 SISKIYOU"},
    {21, 1, "48 SOLANO"},
    {22, 1, "49 SONOMA"},
    {23, 1, "50 STANISLAUS"},
    {24, 1, "51 SUTTER"},
    {25, 1, "52 TEHAMA"},
    {26, 1, "53 TRINITY     56 VENTURA"},
    {27, 1, "54 TULARE      57 YOLO"},
    {28, 1, "55 TUOLUMNE    58 YUBA"},
};

// Each county's number where the county lies on the map: number, row,
// column. Number 1 is printed as a number; 38 (San Francisco) has no place.
struct MapNumber {
  // Stored because the index does not give it: kNumbers starts at 2 and passes over 38, so 37 is
  // at index 35 but 39 at index 36.
  int number;
  // Row and column are fixed text cells, not longitude and latitude, so the numbers do not follow
  // a change of the world window.
  int row;
  int column;
};
constexpr MapNumber kFirstNumber = {1, 14, 21};
// The last entry fixes where the cursor ends: 58 on row 11 ends its line and leaves the cursor on
// row 12, column 1. Another entry in last place would change that.
constexpr MapNumber kNumbers[] = {
    {2, 12, 35},  {3, 12, 28},  {4, 9, 23},   {5, 13, 30},  {6, 10, 19},  {7, 13, 21},
    {8, 4, 8},    {9, 11, 30},  {10, 16, 36}, {11, 9, 18},  {12, 6, 8},   {13, 25, 64},
    {14, 17, 49}, {15, 20, 41}, {16, 18, 35}, {17, 10, 15}, {18, 6, 29},  {19, 22, 45},
    {20, 15, 34}, {21, 13, 15}, {22, 14, 34}, {23, 10, 11}, {24, 15, 29}, {25, 4, 29},
    {26, 14, 42}, {27, 18, 25}, {28, 12, 18}, {29, 10, 26}, {30, 24, 48}, {31, 10, 29},
    {32, 8, 28},  {33, 24, 59}, {34, 12, 25}, {35, 17, 27}, {36, 21, 59}, {37, 25, 55},
    {39, 13, 25}, {40, 20, 31}, {41, 15, 18}, {42, 21, 34}, {43, 15, 23}, {44, 16, 20},
    {45, 6, 20},  {46, 9, 31},  {47, 4, 16},  {48, 12, 21}, {49, 12, 14}, {50, 14, 26},
    {51, 10, 22}, {52, 8, 18},  {53, 6, 12},  {54, 17, 41}, {55, 13, 34}, {56, 22, 40},
    {57, 11, 20}, {58, 11, 24},
};

// Ending the line moves the cursor away, so each text has to be located anew.
void Print(Console& console, const Text& t) {
  console.LocateCursor(t.row, t.column);
  console.PrintText(t.text, true);
}

}  // namespace

void CountyGuide(Console& console) {
  // A colour holds until the next one is set, so it is set once before each group of texts.
  console.SetTextColour(kTitleColour);
  Print(console, kTitle);
  console.SetTextColour(kKeyColour);
  for (const Text& t : kKey) Print(console, t);
  console.SetTextColour(kTitleColour);
  Print(console, kHint);
  // The map numbers share the key's colour, which also stays in force after the return.
  console.SetTextColour(kKeyColour);
  console.LocateCursor(kFirstNumber.row, kFirstNumber.column);
  console.PrintNumber(static_cast<float>(kFirstNumber.number));
  for (const MapNumber& n : kNumbers) {
    console.LocateCursor(n.row, n.column);
    console.PrintText(std::to_string(n.number), true);
  }
}

}  // namespace quavis
