// CATOWNS1: the place-name lists of the region views and of the counties AL to LA.
#include "viewer/layers/place_names.h"

namespace quavis {
namespace names {
namespace {

// Each list holds the names in printing order as (row, column, text), with
// the marker position in the views that mark their towns.
// clang-format off
constexpr PlaceName kAcNames[] = {
    {7, 20, "Redding", At(-122.398, 40.586)},
    {16, 46, "Bishop", At(-118.398, 37.359)},
    {10, 25, "Oroville", At(-121.558, 39.515)},
    {22, 42, "Bakersfield", At(-119, 35.371)},
    {4, 8, "Crescent City", At(-124.148, 41.765)},
    {7, 8, "Eureka", At(-124.171, 40.796)},
    {24, 45, "LA", At(-118.238, 34.05)},
    {20, 32, "Parkfield", At(-120.437, 35.898)},
    {26, 56, "Hemet", At(-116.976, 33.75)},
    {12, 20, "Sacramento", At(-121.484, 38.578)},
    {28, 54, "San Diego", At(-117.156, 32.714)},
    {16, 23, "San Jose", At(-121.894, 37.335)},
    {23, 55, "Barstow", At(-117.031, 34.906)},
};
// A marker is a place in degrees, longitude then latitude, so Eureka keeps (-124.171, 40.796) here
// as in AC. The text cell belongs to the view: row 7, column 8 there, row 12, column 10 here. If a
// view's window changes, its cells need new values but its markers do not.
constexpr PlaceName kCnNames[] = {
    {6, 10, "Crescent City", At(-124.195, 41.761)},
    {6, 34, "Yreka", At(-122.64, 41.73)},
    {16, 59, "Susanville", At(-120.66, 40.417)},
    {12, 10, "Eureka", At(-124.171, 40.796)},
    {14, 37, "Redding", At(-122.398, 40.586)},
    {23, 25, "Ukiah", At(-123.207, 39.156)},
    {7, 61, "Alturas", At(-120.542, 41.48)},
    {23, 63, "Truckee", At(-120.187, 39.328)},
    {27, 52, "Sacramento", At(-121.488, 38.578)},
    {21, 50, "Oroville", At(-121.558, 39.515)},
};
// Each list holds its own copy of a town. San Jose has separate entries here and in AC, CE and SX,
// so a change to one of them does not reach the others.
constexpr PlaceName kHnNames[] = {
    {10, 7, "Eureka", At(-124.171, 40.796)},
    {22, 35, "Sacramento", At(-121.488, 38.578)},
    {16, 28, "Oroville", At(-121.558, 39.578)},
    {17, 41, "Truckee", At(-120.187, 39.328)},
    {5, 7, "Crescent City", At(-124.195, 41.761)},
    {11, 39, "Susanville", At(-120.66, 40.417)},
    {10, 20, "Redding", At(-122.398, 40.586)},
    // Merced and Sonora each by its own marker, south and north.
    {28, 46, "Merced", At(-120.48, 37.304)},
    {28, 31, "San Jose", At(-121.894, 37.336)},
    {25, 47, "Sonora", At(-120.379, 37.984)},
    {18, 12, "Ukiah", At(-123.207, 39.156)},
    {19, 29, "Colusa", At(-122.023, 39.218)},
    {25, 56, "Bodie", At(-119.019, 38.214)},
    {6, 41, "Alturas", At(-120.542, 41.48)},
};
// Each disc is drawn before its own name but after the names earlier in the list. A name therefore
// prints over its own disc, while a later disc could cover an earlier name, so a new cell should
// keep clear of the markers that follow it.
constexpr PlaceName kCeNames[] = {
    {15, 10, "San Jose", At(-121.894, 37.336)},
    {14, 31, "Merced", At(-120.48, 37.304)},
    {15, 50, "Bishop", At(-118.402, 37.363)},
    {20, 39, "Fresno", At(-119.789, 36.734)},
    {20, 18, "Salinas", At(-121.656, 36.675)},
    {24, 45, "Visalia", At(-119.296, 36.328)},
    {28, 31, "Parkfield", At(-120.437, 35.898)},
    {21, 58, "Lone Pine", At(-118.066, 36.601)},
    {7, 16, "Stockton", At(-121.289, 37.953)},
    {8, 32, "Sonora", At(-120.379, 37.984)},
    {4, 34, "Bridgeport", At(-119.226, 38.265)},
};
// San Diego to Bakersfield are printed, then their five discs are drawn, and from El Centro on
// each disc comes just before its name. The 5 in kLists counts entries, so a town inserted above
// El Centro pushes Bakersfield out of the first group unless that number grows too.
constexpr PlaceName kCsNames[] = {
    {25, 51, "San Diego", At(-117.156, 32.714)},
    {18, 52, "Hemet", At(-116.976, 33.75)},
    {10, 52, "Barstow", At(-117.031, 34.906)},
    {17, 38, "LA", At(-118.238, 34.05)},
    {7, 32, "Bakersfield", At(-119, 35.371)},
    {24, 63, "El Centro", At(-115.566, 32.792)},
    {15, 10, "Santa Barbara", At(-119.703, 34.421)},
    {15, 30, "Ventura", At(-119.292, 34.285)},
    {8, 16, "San Luis Obispo", At(-120.667, 35.281)},
    {19, 43, "Santa Ana", At(-117.871, 33.746)},
};
// These are the eight Channel Islands, so Santa Barbara here is the island, not the mainland town
// that CS, HS and LX list under the same text.
constexpr PlaceName kIsNames[] = {
    {4, 2, "San Miguel"},
    {9, 10, "Santa Rosa"},
    {8, 22, "Santa Cruz"},
    {7, 37, "Anacapa"},
    {15, 45, "Santa Barbara"},
    {19, 35, "San Nicolas"},
    {15, 65, "Santa Catalina"},
    {23, 63, "San Clemente"},
};
// The rings stay open here, while CS fills rings of the same 0.03 radius, so the map inside each
// ring remains visible.
constexpr PlaceName kHsNames[] = {
    {26, 54, "San Diego", At(-117.156, 32.714)},
    {25, 64, "EL Centro", At(-115.566, 32.792)},
    {16, 26, "Santa Barbara", At(-119.703, 34.421)},
    {12, 23, "San Luis Obispo", At(-120.667, 35.281)},
    {14, 55, "Barstow", At(-117.031, 34.906)},
    {19, 44, "LA", At(-118.238, 34.05)},
    {21, 55, "Hemet", At(-116.976, 33.75)},
    {5, 46, "Lone Pine", At(-118.066, 36.601)},
    {4, 14, "Salinas", At(-121.656, 36.675)},
    {9, 25, "Parkfield", At(-120.437, 35.898)},
    {6, 35, "Visalia", At(-119.296, 36.328)},
};
// Entries without At have no marker, and DrawMarker returns before it looks at the list's style.
// That is why this list can leave the radius in kLists at its default of 0.
constexpr PlaceName kNoNames[] = {
    {18, 59, "Northridge"},
    {9, 60, "Newhall"},
    {13, 67, "San Fernando"},
    {28, 35, "Malibu"},
    {28, 66, "Santa Monica"},
    {16, 28, "Simi Valley"},
    {4, 49, "Castaic"},
    {8, 27, "Piru"},
    {9, 7, "Fillmore"},
    {6, 51, "Castaic Junction"},
    {20, 13, "Thousand Oaks"},
    {16, 12, "Moorpark"},
};
// Six of these towns are also in NO but at other cells, as Northridge at row 24, column 60 here
// and row 18, column 59 there. The two lists cannot share entries.
constexpr PlaceName kLxNames[] = {
    {24, 60, "Northridge"},
    {17, 57, "Newhall"},
    {22, 64, "San Fernando"},
    {22, 45, "Simi Valley"},
    {18, 40, "Fillmore"},
    {28, 61, "Santa Monica"},
    {17, 7, "Santa Barbara"},
    {11, 70, "Lancaster"},
    {14, 71, "Palmdale"},
    {8, 48, "Gorman"},
    {17, 28, "Ojai"},
    {7, 38, "Frazer Park"},
    {25, 34, "Oxnard"},
    {21, 28, "Ventura"},
};
// Patterson reaches furthest right of all the names in these lists: nine characters from column 71
// end at column 79 of the 80. A longer name has to start further left. The rows used run from 4 to
// 28, which keeps row 1 free for the command bar.
constexpr PlaceName kSxNames[] = {
    {11, 52, "Livermore"},
    {11, 39, "Hayward"},
    {8, 31, "Oakland"},
    {21, 46, "San Jose"},
    {28, 59, "Gilroy"},
    {4, 22, "San Rafael"},
    {14, 28, "Burlingame"},
    {17, 33, "Redwood City"},
    {21, 26, "San Gregorio"},
    {8, 43, "San Ramon"},
    {4, 45, "Clayton"},
    {4, 62, "Middle River"},
    {11, 66, "Cabona"},
    {14, 72, "Westley"},
    {18, 71, "Patterson"},
    {22, 72, "Newman"},
    {26, 34, "Big Basin"},
    {28, 39, "Brookdale"},
};
// The empty braces in the Mexico entry stand for no marker and are needed to reach the colour
// after it. PrintName sets colour 4 for that text and then the name colour again, so Mexicali,
// next in the list, comes out yellow.
constexpr PlaceName kEcNames[] = {
    {7, 6, "Salton City"},
    {17, 3, "Ocotillo"},
    {6, 35, "Wister"},
    {9, 41, "Calipatria"},
    {12, 39, "Brawley"},
    {15, 37, "El Centro"},
    {17, 42, "Calexico"},
    {20, 3, "Mexico", {}, 4},
    {19, 38, "Mexicali"},
    {19, 57, "Aeropuerto"},
    {21, 64, "Chilmahua"},
    {22, 59, "Cerro Prieto"},
};
// The radius for this list is 0.005, a tenth of the 0.05 in AC. It is measured in world units, so
// a ring of fixed radius looks larger the closer the view; a closer view needs a smaller value to
// keep its rings the same size on screen.
constexpr PlaceName kPcNames[] = {
    {11, 53, "Coalinga", At(-120.359, 36.144)},
    {20, 47, "Parkfield", At(-120.437, 35.898)},
};
// Rows grow to the south and columns to the east, which gives a check for a new entry. Daggett at
// latitude 34.859 is on row 7 and 29 Palms at 34.144 on row 28; Lucerne Valley at longitude
// -116.953 starts in column 6 and Ludlow at -116.17 in column 69.
constexpr PlaceName kLnNames[] = {
    {23, 50, "Landers", At(-116.398, 34.273)},
    {28, 71, "29 Palms", At(-116.062, 34.144)},
    {24, 14, "Big Bear", At(-116.847, 34.265)},
    {10, 69, "Ludlow", At(-116.17, 34.722)},
    {7, 11, "Daggett", At(-116.894, 34.859)},
    {18, 6, "Lucerne Valley", At(-116.953, 34.445)},
};
constexpr PlaceName kMlNames[] = {
    {22, 24, "Mammoth Lakes"},
    {9, 5, "Tuolumne Meadows"},
};
// From here on the first entry of each list is the county's heading. It is an ordinary name to
// Draw, printed by the same code as the towns, so it has to stay in the list to appear at all.
constexpr PlaceName kAlNames[] = {
    {4, 35, "ALAMEDA County"},
    {24, 41, "Fremont"},
    {17, 55, "Livermore"},
    {15, 27, "San Leandro"},
    {12, 18, "Oakland"},
    {17, 33, "Hayward"},
    {19, 48, "Pleasanton"},
};
// A name on two lines takes two entries in the same column: Hot on row 14 and Springs on row 15,
// both from column 30. Move both halves together.
constexpr PlaceName kApNames[] = {
    {5, 35, "ALPINE County"},
    {15, 48, "Markleeville"},
    {11, 43, "Woodfords"},
    {23, 21, "Lake Alpine"},
    {14, 30, "Hot"},
    {15, 30, "Springs"},
    {25, 36, "Dardanelle Cones"},
    {22, 12, "Bear"},
    {23, 12, "Valley"},
};
constexpr PlaceName kAmNames[] = {
    {6, 34, "AMADOR County"},
    {11, 68, "Plasse"},
    {19, 34, "Pioneer"},
    {23, 20, "Jackson"},
    {17, 22, "Fiddletown"},
    {25, 8, "Buena Vista"},
    {16, 45, "Cooks Station"},
    {20, 9, "Carbondale"},
};
// The order of the towns follows neither row nor column. Each entry sets the cursor for itself, so
// in a list without markers the order matters only where two texts share cells, and there the
// later one wins.
constexpr PlaceName kBuNames[] = {
    {5, 35, "BUTTE County"},
    {23, 43, "Oroville"},
    {28, 29, "Gridey"},
    {25, 49, "Bangor"},
    {23, 24, "Richvate"},
    {16, 21, "Chico"},
    {15, 35, "Paradise"},
    {11, 39, "Stirling City"},
    {17, 53, "Brush Creek"},
};
// This county's code is CA; the view of the whole state is AC. HoldsCode compares the letters in
// order, so the two do not clash.
constexpr PlaceName kCaNames[] = {
    {5, 35, "CALAVERAS County"},
    {8, 66, "Ganns"},
    {9, 40, "West Point"},
    {12, 51, "Arnold"},
    {16, 28, "San Andreas"},
    {13, 26, "Mokelumne Hill"},
    {19, 34, "Angels Camp"},
    {16, 12, "Burson"},
    {19, 13, "Jenny Lind"},
    {24, 24, "Copperopolis"},
};
constexpr PlaceName kCoNames[] = {
    {5, 35, "COLUSA County"},
    {9, 13, "Fouts Springs"},
    {9, 48, "Delevan"},
    {15, 31, "Leesville"},
    {13, 57, "Colusa"},
    {22, 58, "Arbuckle"},
    {16, 51, "Williams"},
    {21, 31, "Wibur Springs"},
};
// A heading's start column is set by hand to suit its length. This one has 19 characters and runs
// from column 30 to 48; the 14 characters of the Alameda heading run from 35 to 48.
constexpr PlaceName kCcNames[] = {
    {5, 30, "COSTA CONTRA County"},
    {21, 66, "Byron"},
    {25, 44, "San Ramon"},
    {18, 37, "Walnut Creek"},
    {15, 15, "Richmond"},
    {12, 62, "Bethel Island"},
    {9, 45, "Pittsburg"},
    {16, 47, "Clayton"},
    {10, 26, "Martinez"},
};
constexpr PlaceName kDnNames[] = {
    {5, 33, "DEL NORTE County"},
    {15, 14, "Crescent City"},
    {9, 18, "Smith River"},
    {10, 49, "Patrick Creek"},
    {25, 34, "Klamath Glen"},
    {23, 26, "Requa"},
    {14, 26, "Hiouchi"},
};
constexpr PlaceName kEdNames[] = {
    {5, 35, "EL DORADO County"},
    {13, 70, "Meyers"},
    {27, 42, "Omo Ranch"},
    {18, 57, "Kyburz"},
    {20, 28, "Placerville"},
    {12, 26, "Georgetown"},
    {22, 12, "El Dorado Hills"},
    {16, 16, "Pilot Hill"},
    {24, 44, "Grizzly Flat"},
    {27, 18, "Latrobe"},
    {7, 56, "Meeks Bay"},
};
// Fresno and Sanger share row 16. Fresno fills columns 32 to 37 and Sanger starts at 41, so a text
// in Fresno's place can have at most eight characters and still leave a blank between them.
constexpr PlaceName kFrNames[] = {
    {5, 35, "FRESNO COUNTY"},
    {24, 16, "Coalinga"},
    {16, 32, "Fresno"},
    {23, 25, "Huron"},
    {20, 27, "Riverdale"},
    {18, 43, "Reedley"},
    {16, 41, "Sanger"},
    {16, 8, "Firebaugh"},
    {15, 64, "Cedar Grove"},
    {10, 50, "Lakeshore"},
};
constexpr PlaceName kGlNames[] = {
    {5, 36, "GLENN County"},
    {22, 54, "Willows"},
    {27, 54, "Logandale"},
    {11, 31, "Chrome"},
    {15, 21, "Alder Springs"},
    {11, 54, "Hamilton City"},
    {25, 63, "Butte City"},
    {17, 31, "Elk Creek"},
    {17, 58, "Ordbend"},
    {8, 32, "Newville"},
};
// Row 22 carries three names: Capetown in columns 12 to 19, Holmes in 41 to 46 and Bridgeville in
// 52 to 62. Check the whole row before moving one of them.
constexpr PlaceName kHuNames[] = {
    {5, 35, "HUMBOLDT County"},
    {16, 26, "Eureka"},
    {22, 12, "Capetown"},
    {17, 48, "Maple Creek"},
    {28, 49, "Benbow"},
    {26, 50, "Miranda"},
    {22, 52, "Bridgeville"},
    {15, 41, "Korbel"},
    {7, 66, "Orleans"},
    {8, 33, "Orick"},
    {22, 41, "Holmes"},
    {20, 27, "Alton"},
    {24, 35, "Bull Creek"},
    {10, 59, "Weitchpec"},
};
// Salton and City are two entries here, on rows 8 and 9, while EC prints the same name as one text
// on row 7.
constexpr PlaceName kImNames[] = {
    {5, 33, "IMPERIAL County"},
    {22, 30, "El Centro"},
    {25, 33, "Calexico"},
    {25, 7, "Ocotillo"},
    {17, 31, "Brawley"},
    {13, 32, "Calipatria"},
    {8, 6, "Salton"},
    {9, 6, "City"},
    {7, 28, "Wister"},
    {5, 56, "Palo Verde"},
    {17, 67, "Picacho"},
    {22, 65, "Winterhaven"},
};
// Five labels are split over two rows, such as Furnace above Creek Ranch and -282 above Feet, so
// the 19 entries make 14 labels, heading included.
constexpr PlaceName kInNames[] = {
    {5, 35, "INYO County"},
    {5, 7, "Bishop"},
    {7, 20, "Deep"},
    {8, 20, "Springs"},
    {12, 32, "Scottys"},
    {13, 32, "Castle"},
    {11, 11, "Fish Springs"},
    {20, 31, "Panamint"},
    {21, 31, "Springs"},
    {18, 44, "Furnace"},
    {19, 44, "Creek Ranch"},
    {24, 48, "-282"},
    {25, 48, "Feet"},
    {21, 19, "Olancha"},
    {28, 60, "Shoshone"},
    {28, 25, "Little Lake"},
    {25, 36, "Ballarat"},
    {18, 20, "Lone Pine"},
    {14, 17, "Independence"},
};
// Bakersfield has a marker in AC and CS but none here. Giving it one would take both an At value
// in this entry and a radius in the KE row of kLists, where the default is 0.
constexpr PlaceName kKeNames[] = {
    {5, 34, "KERN COUNTY"},
    {16, 31, "Bakersfield"},
    {23, 58, "Mojave"},
    {21, 48, "Tehachapi"},
    {9, 28, "Delano"},
    {28, 34, "Frazier Park"},
    {16, 66, "Randsburg"},
    {11, 65, "Ridgecrest"},
    {26, 63, "Edwards A.F.B."},
    {21, 23, "Taft"},
    {10, 5, "Blackwells Corner"},
};
// The span in kLists takes its length from the array, so a town can be added or removed here
// without changing a count.
constexpr PlaceName kKiNames[] = {
    {5, 35, "KINGS County"},
    {12, 58, "Hanford"},
    {18, 58, "Corcoran"},
    {22, 31, "Kettleman City"},
    {14, 43, "Stratford"},
    {10, 48, "Hardwick"},
};
// This heading starts at column 42, where the other county headings start between 30 and 36.
constexpr PlaceName kLkNames[] = {
    {5, 42, "LAKE County"},
    {27, 49, "Middletown"},
    {24, 39, "Hobergs"},
    {21, 45, "Clearlake Park"},
    {19, 21, "Lakeport"},
    {15, 22, "Upper Lake"},
    {17, 48, "Barkerville"},
};
constexpr PlaceName kLsNames[] = {
    {5, 34, "LASSEN County"},
    {7, 55, "Madeine"},
    {6, 13, "Nubieber"},
    {10, 7, "Jellico"},
    {11, 61, "Ravendale"},
    {17, 44, "Susanville"},
    {22, 74, "Doyle"},
    {19, 24, "Westwood"},
    {14, 18, "Lodgepole"},
    {18, 69, "Wendel"},
    {14, 34, "Eagle Lake Resort"},
};
// Malibu and Santa Monica stand on rows 21 and 22 in the same column, but they are two places, not
// one name split over two lines.
constexpr PlaceName kLaNames[] = {
    {5, 30, "LOS ANGELES COUNTY"},
    {15, 30, "San Fernando"},
    {17, 14, "Northridge"},
    {13, 26, "Newhall"},
    {7, 11, "Gorman"},
    {21, 16, "Malibu"},
    {22, 16, "Santa Monica"},
    {21, 41, "LA"},
    {11, 50, "Palmdale"},
    {8, 49, "Lancaster"},
    {18, 33, "Glendale"},
    {18, 47, "Pasadena"},
    {20, 60, "Pomona"},
    {24, 40, "Long Beach"},
};
// The marker styles: radius in world x units, filled or not. CS prints its
// first five names before it draws any marker.
constexpr NameList kLists[] = {
    {"AC", kAcNames, {0.05, false}},
    {"CN", kCnNames, {0.03, true}},
    {"HN", kHnNames, {0.03, false}},
    {"CE", kCeNames, {0.03, true}},
    {"CS", kCsNames, {0.03, true}, 5},
    {"IS", kIsNames},
    {"HS", kHsNames, {0.03, false}},
    {"NO", kNoNames},
    {"LX", kLxNames},
    {"SX", kSxNames},
    {"EC", kEcNames},
    {"PC", kPcNames, {0.005, false}},
    {"LN", kLnNames, {0.005, false}},
    {"ML", kMlNames},
    {"AL", kAlNames},
    {"AP", kApNames},
    {"AM", kAmNames},
    {"BU", kBuNames},
    {"CA", kCaNames},
    {"CO", kCoNames},
    {"CC", kCcNames},
    {"DN", kDnNames},
    {"ED", kEdNames},
    {"FR", kFrNames},
    {"GL", kGlNames},
    {"HU", kHuNames},
    {"IM", kImNames},
    {"IN", kInNames},
    {"KE", kKeNames},
    {"KI", kKiNames},
    {"LK", kLkNames},
    {"LS", kLsNames},
    {"LA", kLaNames},
};
// clang-format on

}  // namespace

// The table has static storage, so the span stays valid for the whole run. A new array prints
// nothing until a row of kLists pairs it with a code, and that code must be new to the table
// because Draw stops at the first match.
std::span<const NameList> Lists1() { return kLists; }

}  // namespace names

// The colour change and the erasing happen for every code, even one without a list here, because
// PlaceNames2 runs next and prints in the colour this leaves.
void PlaceNames1(Console& console, const std::string& code) {
  // Entries marked kInForce do not set a colour themselves. Without this call they would print in
  // the red that CommandBar sets before it reads the key.
  console.SetTextColour(names::kNameColour);
  // Blanks the command bar, whose cursor waits at the end of row 1.
  console.EraseToCursor();
  names::Draw(console, names::Lists1(), code);
}

}  // namespace quavis
