#include "common/screen_labels.h"

#include <cctype>
#include <vector>

namespace quavis {

namespace {

struct Label {
  size_t begin, end;  // the cells it covers, end past the last
  std::string keys;
};

bool KeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A parenthesised key at i: its keys and the cell past its ')'; nothing when
// there is none.
bool ParenthesisedKey(std::string_view row, size_t i, std::string* keys, size_t* after) {
  if (row[i] != '(') return false;
  size_t j = i + 1;
  if (j < row.size() && row[j] == ' ') ++j;
  std::string k;
  while (j < row.size() && KeyChar(row[j]) && k.size() < 3) k += row[j++];
  if (j < row.size() && row[j] == ' ' && k.size() == 1) ++j;
  if (k.empty() || k.size() > 2 || j >= row.size() || row[j] != ')') return false;
  *keys = k;
  *after = j + 1;
  return true;
}

// Where the words after a label end: at two blanks, the next parenthesised
// key or the end of the row, without the blank before it.
size_t Reach(std::string_view row, size_t from) {
  size_t end = from;
  for (size_t j = from; j < row.size(); ++j) {
    if (row[j] == ' ' && (j + 1 == row.size() || row[j + 1] == ' ')) break;
    std::string keys;
    size_t after;
    if (ParenthesisedKey(row, j, &keys, &after)) break;
    if (row[j] != ' ') end = j + 1;
  }
  return end;
}

// A character with a blank or the row's edge on each side.
bool Lone(std::string_view row, size_t i) {
  return KeyChar(row[i]) && (i == 0 || row[i - 1] == ' ') &&
         (i + 1 == row.size() || row[i + 1] == ' ');
}

std::vector<Label> Labels(std::string_view row) {
  std::vector<Label> labels;
  for (size_t i = 0; i < row.size(); ++i) {
    std::string keys;
    size_t after;
    if (ParenthesisedKey(row, i, &keys, &after)) {
      labels.push_back({i, Reach(row, after), keys});
      i = after - 1;
    } else if (Lone(row, i) && row.substr(i + 1, 5) == " FOR ") {
      labels.push_back({i, Reach(row, i + 1), std::string(1, row[i])});
    } else if (Lone(row, i) &&
               ((row.substr(i + 1, 3) == " / " && i + 4 < row.size() && Lone(row, i + 4)) ||
                (i >= 4 && row.substr(i - 3, 3) == " / " && Lone(row, i - 4)))) {
      labels.push_back({i, i + 1, std::string(1, row[i])});
    } else if (std::isdigit(static_cast<unsigned char>(row[i])) && i + 2 < row.size() &&
               row[i + 1] == '-' && std::isdigit(static_cast<unsigned char>(row[i + 2])) &&
               (i == 0 || row[i - 1] == ' ') && (i + 3 == row.size() || row[i + 3] == ' ')) {
      labels.push_back({i, i + 1, std::string(1, row[i])});
      labels.push_back({i + 2, i + 3, std::string(1, row[i + 2])});
      i += 2;
    } else if (row[i] == '?' && i > 0 && row[i - 1] == ' ' &&
               row.find_first_not_of(' ', i + 1) == std::string_view::npos) {
      labels.push_back({i, i + 1, "?"});
    }
  }
  return labels;
}

}  // namespace

std::string LabelAt(std::string_view row, int column) {
  if (column < 1 || static_cast<size_t>(column) > row.size()) return {};
  const size_t at = static_cast<size_t>(column - 1);
  for (const Label& label : Labels(row)) {
    if (at >= label.begin && at < label.end) return label.keys;
  }
  return {};
}

}  // namespace quavis
