// The county guide map's texts, read back from the screen and checked against
// what they say (the key against the menu's counties, each number on its
// county), not against a copy of the guide's table: their cells are pinned
// by the guide map's reference screen.
#include "viewer/layers/county_guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/layer_fixture.h"
#include "viewer/shell/views.h"

namespace quavis::testing {
namespace {

// A word as the screen shows it: a run of characters between blanks.
struct Word {
  int row, column, colour;
  std::string text;
};

bool IsNumber(const std::string& w) {
  return std::all_of(w.begin(), w.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// An entry of the key: a number, one blank, then the name, whose words stand
// one blank apart.
struct KeyEntry {
  int number, row, column;
  std::string name;
};

// What the guide shows in green, read back from the screen: the key's
// entries and the numbers on the map (every number not followed by a name).
struct GreenTexts {
  std::vector<KeyEntry> key;
  std::vector<Word> map_numbers;
};

class CountyGuideTest : public LayerTest {
 protected:
  void SetUp() override {
    con.SetViewPort(1, 1, 639, 479);
    ASSERT_TRUE(con.SetWorldWindow(-125, 43, -113, 31));
    CountyGuide(con);
  }

  std::vector<Word> RowWords(int row) const {
    std::vector<Word> words;
    for (int col = 1; col <= Console::kColumns; ++col) {
      const char ch = con.CellChar(row, col);
      if (ch == ' ' || ch == '\0') continue;
      if (words.empty() || words.back().row != row ||
          words.back().column + static_cast<int>(words.back().text.size()) != col ||
          words.back().colour != con.CellColour(row, col)) {
        words.push_back({row, col, con.CellColour(row, col), ""});
      }
      words.back().text += ch;
    }
    return words;
  }

  GreenTexts ReadGreen() const {
    GreenTexts g;
    for (int row = 1; row <= Console::kRows; ++row) {
      const std::vector<Word> words = RowWords(row);
      for (size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        if (w.colour != kGreen || !IsNumber(w.text)) continue;
        size_t j = i + 1;
        std::string name;
        int next = w.column + static_cast<int>(w.text.size()) + 1;
        while (j < words.size() && words[j].column == next && words[j].colour == kGreen &&
               !IsNumber(words[j].text)) {
          name += (name.empty() ? "" : " ") + words[j].text;
          next = words[j].column + static_cast<int>(words[j].text.size()) + 1;
          ++j;
        }
        if (name.empty()) {
          g.map_numbers.push_back(w);
        } else {
          g.key.push_back({std::stoi(w.text), w.row, w.column, name});
          i = j - 1;
        }
      }
    }
    return g;
  }
};

// The county view a key name stands for: the menu spells two of them its own
// way (LASSON, PLUMA), so the longest shared beginning, of at least four letters.
const View* ViewNamed(const std::string& name) {
  const View* best = nullptr;
  size_t best_len = 0;
  bool tie = false;
  for (const View& v : Views()) {
    const std::string_view menu = v.name;
    size_t n = 0;
    while (n < menu.size() && n < name.size() && menu[n] == name[n]) ++n;
    if (n == menu.size() && n == name.size()) return &v;
    if (n > best_len) {
      best = &v, best_len = n, tie = false;
    } else if (n == best_len) {
      tie = true;
    }
  }
  return best_len >= 4 && !tie ? best : nullptr;
}

TEST_F(CountyGuideTest, TitleAndHintInRed) {
  EXPECT_NE(con.RowText(2).find("CALIFORNIA COUNTIES"), std::string::npos) << con.RowText(2);
  EXPECT_NE(con.RowText(28).find("(M) TO RETURN TO MAP MENU"), std::string::npos)
      << con.RowText(28);
  for (int row : {2, 28}) {
    for (const Word& w : RowWords(row)) {
      if (!IsNumber(w.text) && w.colour != kGreen) {
        EXPECT_EQ(w.colour, kRed) << w.text;
      }
    }
  }
}

TEST_F(CountyGuideTest, KeyNamesEveryCountyOnceInAlphabeticalOrder) {
  std::vector<KeyEntry> key = ReadGreen().key;
  std::sort(key.begin(), key.end(),
            [](const KeyEntry& a, const KeyEntry& b) { return a.number < b.number; });
  ASSERT_EQ(key.size(), 58u);
  std::set<const View*> counties;
  for (size_t i = 0; i < key.size(); ++i) {
    const KeyEntry& e = key[i];
    EXPECT_EQ(e.number, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_LT(key[i - 1].name, e.name);
      // Down a block the numbers count on a row at a time, in one column.
      if (key[i - 1].column == e.column) {
        EXPECT_EQ(e.row, key[i - 1].row + 1) << e.number << " " << e.name;
      }
    }
    const View* view = ViewNamed(e.name);
    ASSERT_NE(view, nullptr) << e.name << " is no county of the menu";
    EXPECT_FALSE(view->tables.empty()) << e.name << " names a region, not a county";
    EXPECT_TRUE(counties.insert(view).second) << e.name << " names a county named before";
  }
}

// Each county's number lies on its county: its cells reach into the county
// view's window. 1 is in the numeric print form; San Francisco, too small for
// its number, has none.
TEST_F(CountyGuideTest, EachCountysNumberOnceOnItsCounty) {
  const GreenTexts green = ReadGreen();
  std::map<int, std::string> names;
  for (const KeyEntry& e : green.key) names[e.number] = e.name;
  std::set<int> seen;
  for (const Word& w : green.map_numbers) {
    const int number = std::stoi(w.text);
    EXPECT_TRUE(seen.insert(number).second) << number << " twice on the map";
    ASSERT_TRUE(names.count(number)) << number << " is in no key entry";
    const View* view = ViewNamed(names[number]);
    ASSERT_NE(view, nullptr) << names[number];
    // The cells' pixel corners in degrees of the guide's window.
    const float west = -125 + ((w.column - 1) * 8 - 1) * 12.0f / 638;
    const float east =
        -125 + ((w.column - 1 + static_cast<int>(w.text.size())) * 8 - 1) * 12.0f / 638;
    const float north = 43 - ((w.row - 1) * 16 - 1) * 12.0f / 478;
    const float south = 43 - (w.row * 16 - 1) * 12.0f / 478;
    EXPECT_TRUE(east > view->window.x1 && west < view->window.x2 && north > view->window.y2 &&
                south < view->window.y1)
        << number << " " << names[number] << " at row " << w.row << ", column " << w.column;
    if (number == 1) {
      EXPECT_EQ(Text(w.row, w.column - 1, 3), " 1 ") << "sign place, digit, trailing blank";
    }
  }
  std::set<int> missing;
  for (const auto& [number, name] : names) {
    if (!seen.count(number)) missing.insert(number);
  }
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(names[*missing.begin()], "SAN FRANCISCO");
}

// Every character on the screen belongs to the title, the hint, a key entry
// or a map number, and every pixel outside a written cell stays black.
TEST_F(CountyGuideTest, NothingButTheTextsIsDrawn) {
  const GreenTexts green = ReadGreen();
  std::set<std::pair<int, int>> explained;
  auto cover = [&](int row, int column, size_t length) {
    for (size_t k = 0; k < length; ++k) explained.insert({row, column + static_cast<int>(k)});
  };
  for (const KeyEntry& e : green.key) {
    cover(e.row, e.column, std::to_string(e.number).size() + 1 + e.name.size());
  }
  for (const Word& w : green.map_numbers) cover(w.row, w.column, w.text.size());
  for (const auto& [row, text] :
       {std::pair<int, std::string>{2, "CALIFORNIA COUNTIES"}, {28, "(M) TO RETURN TO MAP MENU"}}) {
    const size_t at = con.RowText(row).find(text);
    ASSERT_NE(at, std::string::npos) << text;
    cover(row, static_cast<int>(at) + 1, text.size());
  }
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int col = 1; col <= Console::kColumns; ++col) {
      const char ch = con.CellChar(row, col);
      if (ch != ' ' && ch != '\0') {
        EXPECT_TRUE(explained.count({row, col})) << "stray '" << ch << "' at " << row << "," << col;
        continue;
      }
      for (int y = 0; y < Console::kCellHeight; ++y) {
        for (int x = 0; x < Console::kCellWidth; ++x) {
          ASSERT_EQ(con.picture().At((col - 1) * Console::kCellWidth + x,
                                     (row - 1) * Console::kCellHeight + y),
                    0)
              << "pixel drawn in blank cell " << row << "," << col;
        }
      }
    }
  }
}

TEST_F(CountyGuideTest, LeavesGreenAndTheCursorBelowTheLastNumber) {
  EXPECT_EQ(con.TextColour(), 2);
  // Number 58 is on row 11, so the cursor has moved on to the start of row 12.
  EXPECT_EQ(con.CursorRow(), 12);
  EXPECT_EQ(con.CursorColumn(), 1);
}

}  // namespace
}  // namespace quavis::testing
