/*
 * Reads a catalog of one event a line from a descriptor and hands its rows to the sink, as events
 * or as unreadable. Bytes go from FdInput through CatalogLines to SplitFields; FindColumns maps
 * the header's names to positions once, and ReadRow uses that map for the rows after it. Nothing
 * reaches the sink before the header is accepted. FdInput moves the descriptor's offset while
 * WhatTheTextIs reads at offset 0, so a failed header can still be explained from the start of the
 * file.
 */
#include "import/csv_catalog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <memory>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "common/eventfile.h"
#include "import/catalog_fields.h"
#include "import/catalog_lines.h"

namespace quavis {

namespace {

// Splits one line into fields: '|' without quoting, or CSV with quotes.
void SplitFields(std::string_view line, char separator, std::vector<std::string>& fields) {
  fields.clear();
  if (separator == '|') {
    for (size_t start = 0;;) {
      const size_t bar = line.find('|', start);
      fields.emplace_back(Trim(line.substr(start, bar - start)));
      if (bar == std::string_view::npos) return;
      start = bar + 1;
    }
  }
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes is one quote character: "a ""b"", c",5 gives the two fields
      // a "b", c and 5. Quoting ends with the line, so a quoted field cannot span two.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back(Trim(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.emplace_back(Trim(field));
}

// Positions in the header, counted from 0; -1 means the column is absent.
struct Columns {
  int time = -1, latitude = -1, longitude = -1, magnitude = -1, type = -1, id = -1, updated = -1;
  size_t needed = 0;  // fields a row must have
};

// When a name comes twice, the later column wins. An id column beats "source" wherever the two
// stand: source fills only an empty place, and a later id overwrites it.
std::optional<Columns> FindColumns(const std::vector<std::string>& header, std::string* missing) {
  Columns c;
  for (int i = 0; i < static_cast<int>(header.size()); ++i) {
    const std::string name = Lower(header[static_cast<size_t>(i)]);
    if (name == "time") c.time = i;
    if (name == "latitude") c.latitude = i;
    if (name == "longitude") c.longitude = i;
    if (name == "mag" || name == "magnitude") c.magnitude = i;
    if (name == "type" || name == "eventtype") c.type = i;
    // "source": the network code and event id, as the data centres' own exports name it.
    if (name == "id" || name == "eventid" || (name == "source" && c.id < 0)) c.id = i;
    if (name == "updated") c.updated = i;
  }
  const std::pair<int, const char*> needed[] = {
      {c.time, "time"}, {c.latitude, "latitude"}, {c.longitude, "longitude"}, {c.magnitude, "mag"}};
  for (const auto& [column, name] : needed) {
    if (column < 0) {
      *missing = name;
      return std::nullopt;
    }
  }
  // Only the four required columns count, so a row may end before the optional ones. In
  // time,latitude,longitude,depth,mag,type the magnitude is at 4, so 5 fields are enough.
  c.needed = static_cast<size_t>(std::max({c.time, c.latitude, c.longitude, c.magnitude}) + 1);
  return c;
}

// The event of one row, or nothing when a field does not read.
std::optional<CatalogEvent> ReadRow(const std::vector<std::string>& fields, const Columns& cols) {
  if (fields.size() < cols.needed) return std::nullopt;
  const auto field = [&](int column) -> const std::string& {
    return fields[static_cast<size_t>(column)];
  };
  const auto time = ParseIsoMilliseconds(field(cols.time));
  const auto latitude = ParseDecimal<float>(field(cols.latitude));
  const auto longitude = ParseDecimal<float>(field(cols.longitude));
  const std::string& mag_text = field(cols.magnitude);
  const auto magnitude = ParseDecimal<float>(mag_text);
  // Exports made with pandas write a missing magnitude as NaN.
  const bool mag_missing = mag_text.empty() || Lower(mag_text) == "nan";
  // An empty or NaN magnitude passes as an event without one, but other text that is no number,
  // such as "abc", rejects the row.
  if (!time || !latitude || !longitude || !IsPosition(*latitude, *longitude) ||
      (!mag_missing && !magnitude)) {
    return std::nullopt;
  }
  CatalogEvent event;
  // This has a value, since ParseIsoMilliseconds returns only times that FromUnixMilliseconds
  // takes.
  event.time = *FromUnixMilliseconds(*time);
  event.latitude = *latitude;
  event.longitude = *longitude;
  event.magnitude = magnitude;
  event.origin_ms = *time;
  const auto has = [&](int column) {
    return column >= 0 && static_cast<size_t>(column) < fields.size();
  };
  if (has(cols.type)) event.earthquake = IsEarthquakeType(field(cols.type));
  if (has(cols.id)) AddEventId(event, field(cols.id));
  // An unreadable revision time leaves updated_ms unset and does not cost the row.
  if (has(cols.updated)) event.updated_ms = ParseIsoMilliseconds(field(cols.updated));
  return event;
}

// Reads a file descriptor it does not own. A read error ends the stream
// bad, as a file stream's does.
class FdInput : public std::streambuf {
 public:
  explicit FdInput(int fd) : fd_(fd), buffer_(new char[kSize]) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.get(), kSize);
    } while (n < 0 && errno == EINTR);
    // The istream catches this and sets badbit, which is how ReadDelimitedCatalog tells a failed
    // read from the end of the file.
    if (n < 0) throw std::ios_base::failure(FileErrorText(errno));
    if (n == 0) return traits_type::eof();
    setg(buffer_.get(), buffer_.get(), buffer_.get() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  int fd_;
  std::unique_ptr<char[]> buffer_;
};

// A line ends in LF; the CR before it, however many, goes with it.
void DropCarriageReturns(std::string& line) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
}

constexpr const char* kCrAlone = "lines that end in CR alone; save it with LF or CR LF line ends";

// Why a file whose first line is no header is no text catalog at all, when
// its start shows: empty when it looks like text of the right kind.
std::string WhatTheTextIs(int fd) {
  char head[4096];
  ssize_t n;
  do {
    n = ::pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  const std::string_view s(head, static_cast<size_t>(std::max<ssize_t>(n, 0)));
  const size_t lf = s.find('\n');
  const std::string_view first = s.substr(0, lf);
  size_t zeros = 0;
  // Counts the byte pairs that hold a zero, as Latin text in UTF-16 does: "time" is 8 bytes with a
  // zero in each of 4 pairs, and 4 * 2 >= 8 / 2 holds. About half the pairs are enough, so some
  // other characters do not hide it.
  for (size_t i = 1; i < first.size(); i += 2) zeros += first[i] == '\0' || first[i - 1] == '\0';
  if (s.starts_with("\xFF\xFE") || s.starts_with("\xFE\xFF") ||
      (first.size() >= 8 && zeros * 2 >= first.size() / 2)) {
    return "UTF-16 text; save it as UTF-8";
  }
  // Only a CR with other text after it counts; CRs at the end of the line belong to its line end.
  const size_t cr = first.find('\r');
  if (cr != std::string_view::npos && cr + 1 < first.size() &&
      first.find_first_not_of('\r', cr) != std::string_view::npos) {
    return kCrAlone;
  }
  return {};
}

}  // namespace

ReadEnd ReadDelimitedCatalog(int fd, CatalogSink& sink, std::string* error) {
  FdInput input(fd);
  std::istream in(&input);
  CatalogLines lines(in);
  std::string line;
  bool too_long = false;
  long line_number = 0;
  // The header is the first line that is not empty.
  while (lines.Next(line, &too_long)) {
    ++line_number;
    if (too_long) {
      // Text whose lines end in CR alone is one huge line to CatalogLines, so that cause is looked
      // for before the length is blamed.
      const std::string found = WhatTheTextIs(fd);
      *error = found.empty() ? "line " + std::to_string(line_number) + " is too long" : found;
      return ReadEnd::kNotThisFormat;
    }
    if (line_number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    DropCarriageReturns(line);
    if (!Trim(line).empty()) break;
  }
  if (Trim(line).empty()) {
    *error = "empty file";
    return ReadEnd::kNotThisFormat;
  }
  if (line.find('\r') != std::string::npos) {
    *error = kCrAlone;
    return ReadEnd::kNotThisFormat;
  }
  // The FDSN text format's header starts with '#' and separates with '|'.
  const bool fdsn_text = line.front() == '#';
  const char separator = fdsn_text ? '|' : ',';
  std::vector<std::string> fields;
  SplitFields(fdsn_text ? std::string_view(line).substr(1) : std::string_view(line), separator,
              fields);
  std::string missing;
  const auto cols = FindColumns(fields, &missing);
  if (!cols) {
    const std::string found = WhatTheTextIs(fd);
    *error = found.empty() ? "no column \"" + missing + "\" in line " + std::to_string(line_number)
                           : found;
    return ReadEnd::kNotThisFormat;
  }
  while (lines.Next(line, &too_long)) {
    // Blank, comment and overlong lines are counted too, so the number handed to the sink is the
    // line's place in the file.
    ++line_number;
    if (too_long) {
      sink.Skipped(line_number, Skip::kUnreadable);
      continue;
    }
    DropCarriageReturns(line);
    if (Trim(line).empty() || (fdsn_text && line.front() == '#')) continue;
    SplitFields(line, separator, fields);
    if (const auto event = ReadRow(fields, *cols)) {
      if (!sink.Take(line_number, *event)) return ReadEnd::kStopped;
    } else {
      sink.Skipped(line_number, Skip::kUnreadable);
    }
  }
  // The loop ends alike on a read error and at the end of the file. Rows read before the error
  // have already gone to the sink.
  if (in.bad()) {
    *error = "read error after line " + std::to_string(line_number);
    return ReadEnd::kBroken;
  }
  return ReadEnd::kDone;
}

}  // namespace quavis
