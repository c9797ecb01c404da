#include "viewer/layers/grid.h"

namespace quavis {
namespace grid {
namespace {

using enum Piece::Axis;

// AC: the lines -120 and 42 leave out the stretches along which the state's
// eastern and northern borders run, so the outline keeps its colour there.
constexpr Piece kAcPieces[] = {
    {kMeridian, -120, 42.5, 42, kLineColour},
    {kMeridian, -120, 39, 32, kLineColour},
    {kParallel, 42, -125, -124.218, kLineColour},
    {kParallel, 42, -120, -113, kLineColour},
};

// AC labels only the even degrees: the western meridians at the bottom, the
// eastern ones at the top, the parallels from 34 up.
constexpr Text kAcTexts[] = {
    {28, 5, "124.0"}, {28, 19, "122.0"}, {28, 32, "120.0"}, {4, 45, "118.0"},
    {4, 59, "116.0"}, {4, 72, "114.0"},  {25, 2, "34.0"},   {20, 2, "36.0"},
    {15, 2, "38.0"},  {9, 2, "40.0"},    {4, 2, "42.0"},
};

// CN: the parallel 42 changes to the outline's colour along the northern
// border, and the meridian -120 is drawn again in it along the eastern border.
constexpr Piece kCnPieces[] = {
    {kParallel, 42, -124.6, -124.207, kLineColour},
    {kParallel, 42, -124.207, -120, 3},
    {kParallel, 42, -120, -119.5, kLineColour},
};
constexpr Piece kCnOverlays[] = {
    {kMeridian, -120, 42, 39, 3},
};

// HN: like AC, the borders along -120 and 42 are left to the outline.
constexpr Piece kHnPieces[] = {
    {kMeridian, -120, 39, 37, kLineColour},
    {kParallel, 42, -124.6, -124.207, kLineColour},
    {kParallel, 42, -120, -117, kLineColour},
};

// One row a view: meridians and parallels (first, last, step), the span the
// lines run over (the view's world window), then the labels: the meridian
// labels' row and their columns from west to east, the parallel labels' column
// and their rows from south to north.
// clang-format off
constexpr Entry kTable[] = {
    {"AC", {-124, -114, 1}, {32, 42, 1}, {-125, 42.5, -113, 32},
     {}, {}, kAcPieces, {}, kAcTexts},
    {"CN", {-124, -120, 1}, {39, 42, 1}, {-124.6, 42.3, -119.5, 38},
     {4, {8, 23, 39, 55, 70}}, {74, {24, 17, 11, 5}}, kCnPieces, kCnOverlays},
    {"CE", {-122, -117, 1}, {36, 38, 1}, {-123, 38.5, -116, 35.6},
     {4, {11, 22, 33, 45, 56, 67}}, {74, {27, 17, 7}}},
    {"CS", {-121, -114, 1}, {33, 35, 1}, {-122, 36, -114, 32},
     {28, {10, 19, 29, 39, 49, 59, 69, kNo}}, {2, {23, 16, 10}}},
    // The meridians of HN start at 42, below the window's top.
    {"HN", {-124, -118, 1}, {38, 42, 1}, {-124.6, 42, -117, 37},
     {4, {5, 16, 26, 36, 48, 58, 68}}, {76, {25, 20, 15, 9, kNo}}, kHnPieces},
    {"HS", {-122, -115, 1}, {33, 36, 1}, {-123, 37, -114, 32},
     {28, {8, 16, 25, 34, 42, 51, 61, 70}}, {2, {25, 19, 14, 8}}},
    {"NO", {-118.875, -118.375, 0.125}, {34.125, 34.375, 0.125}, {-119, 34.5, -118.35, 34},
     {4, {12, 29, 43, 59, 73}}, {2, {23, 16, 9}}},
    {"PC", {-120.875, -120.125, 0.125}, {35.75, 36.25, 0.125}, {-121, 36.35, -120, 35.625},
     {4, {8, 18, 28, 38, 48, 58, 68}}, {2, {26, 21, 16, 11, 6}}},
    {"EC", {-115.875, -115.125, 0.125}, {32.125, 33.375, 0.125}, {-116, 33.5, -115, 32},
     {4, {9, 18, 28, 38, 48, 58, 68}}, {2, {28, 26, 23, 21, 19, 17, 14, 12, 10, 7, 5}}},
    {"LN", {-116.875, -116.125, 0.125}, {34.125, 34.875, 0.125}, {-117, 35, -116, 34},
     {4, {8, 19, 28, 38, 48, 58, 68}}, {2, {27, 23, 20, 16, 13, 9, 6}}},
    {"LX", {-119.875, -118.125, 0.125}, {34.125, 34.875, 0.125}, {-120, 35, -118, 34},
     {4, {3, kNo, 13, kNo, 23, kNo, 33, kNo, 43, kNo, 53, kNo, 63, kNo, 73}},
     {74, {27, 23, 20, 17, 13, 10, 6}}},
    {"ML", {-119.25, -118.625, 0.125}, {37.625, 37.875, 0.125}, {-119.375, 38, -118.5, 37.5},
     {4, {9, 20, 32, 43, 54, 66}}, {2, {23, 16, 9}}},
    {"SX", {-122.75, -121.25, 0.25}, {37.25, 37.75, 0.25}, {-123, 38, -121, 37},
     {28, {7, 18, 28, 37, 47, 57, 67}}, {72, {24, 17, 10}}},
    {"IS", {-120, -118.5, 0.5}, {33, 34, 0.5}, {-120.5, 34.2, -118.2, 32.7},
     {4, {15, 32, 50, 68}}, {75, {25, 16, 6}}},
    {"AL", {-122.25, -121.5, 0.25}, {37.5, 37.875, 0.125}, {-122.5, 38, -121.4, 37.4},
     {28, {15, 34, 51, 71}}, {72, {26, 20, 14, 8}}},
    {"AP", {-120, -119.625, 0.125}, {38.375, 38.875, 0.125}, {-120.15, 39, -119.5, 38.3},
     {4, {16, 31, 47, 62}}, {2, {27, 22, 17, 12, 7}}},
};
// clang-format on

}  // namespace

std::span<const Entry> Table1A() { return kTable; }

}  // namespace grid

void Grid1A(Console& console, const std::string& code) {
  grid::Draw(console, grid::Table1A(), code);
}

}  // namespace quavis
