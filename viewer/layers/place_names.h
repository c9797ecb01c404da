#pragma once

#include <optional>
#include <span>
#include <string>

#include "common/console.h"

namespace quavis {

// The place names of the current view. PlaceNames1 first blanks the command
// bar's row and sets the name colour; PlaceNames2 prints in the colour in
// force. A code neither holds ("OO", "qq") prints nothing.
void PlaceNames1(Console& console, const std::string& code);
void PlaceNames2(Console& console, const std::string& code);

namespace names {

inline constexpr int kNameColour = kYellow;
inline constexpr int kInForce = -1;

struct PlaceName {
  int row, column;
  const char* text;
  // The town's marker, drawn just before the name, in views with markers.
  std::optional<Point> marker = std::nullopt;
  // kInForce, or the colour of this name alone.
  int colour = kInForce;
};

constexpr std::optional<Point> At(float x, float y) { return Point{x, y}; }

struct MarkerStyle {
  float radius = 0;  // in world x units
  bool filled = false;
};

struct NameList {
  const char* code;  // in capitals
  std::span<const PlaceName> names;
  MarkerStyle markers = {};
  // Names printed before any marker is drawn; their markers follow them.
  int printed_first = 0;
};

std::span<const NameList> Lists1();
std::span<const NameList> Lists2();

// Prints the first list of the table that holds the code, or nothing.
void Draw(Console& console, std::span<const NameList> lists, const std::string& code);

}  // namespace names
}  // namespace quavis
