// CATOWNS1 and CATOWNS2's shared code: the drawing of their place-name lists.
#include "viewer/layers/place_names.h"

#include "viewer/layers/region_code.h"

namespace quavis::names {

namespace {

// The ring and its fill take the name colour even if the entry has a colour of its own. The fill
// spreads from the centre until it meets that colour, so the ring has to be drawn first.
void DrawMarker(Console& console, const NameList& list, const PlaceName& name) {
  if (!name.marker) return;
  console.DrawCircle(*name.marker, list.markers.radius, kNameColour);
  if (list.markers.filled) console.FloodFill(*name.marker, kNameColour, kNameColour);
}

// An entry's own colour lasts for its text alone. The reset puts back the name colour, which the
// kInForce entries after it rely on.
void PrintName(Console& console, const PlaceName& name) {
  if (name.colour != kInForce) console.SetTextColour(name.colour);
  console.LocateCursor(name.row, name.column);
  console.PrintText(name.text, true);
  if (name.colour != kInForce) console.SetTextColour(kNameColour);
}

}  // namespace

void Draw(Console& console, std::span<const NameList> lists, const std::string& code) {
  for (const NameList& list : lists) {
    if (!HoldsCode(list.code, code)) continue;
    // printed_first must not exceed the number of names. At 0 this part is empty and each marker
    // is followed at once by its name.
    const auto first = list.names.first(list.printed_first);
    for (const PlaceName& name : first) PrintName(console, name);
    for (const PlaceName& name : first) DrawMarker(console, list, name);
    for (const PlaceName& name : list.names.subspan(list.printed_first)) {
      DrawMarker(console, list, name);
      PrintName(console, name);
    }
    return;
  }
}

}  // namespace quavis::names
