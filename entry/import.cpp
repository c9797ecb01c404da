/*
 * Reads a delimited earthquake catalog line by line, appends its usable rows to monthly event
 * files and reports what was taken and what was left out. ImportMain checks the options and calls
 * ImportCatalog, which finds the columns from the header, then splits, parses and filters one row
 * at a time before handing it to the month's EventWriter. A row that cannot be used is counted in
 * ImportReport and the reading goes on, while a failed open or write ends it. The writers stay
 * open until the reading is over and are then closed, and only after that are their record counts
 * taken.
 */
#include "entry/import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string_view>
#include <utility>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "entry/catalog_lines.h"

namespace quavis {

namespace {

// Strips spaces and tabs only; ImportCatalog takes off the carriage return of a CRLF line itself.
// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Splits one line into fields: '|' without quoting, or CSV with quotes.
void SplitFields(std::string_view line, char separator, std::vector<std::string>& fields) {
  fields.clear();
  if (separator == '|') {
    for (size_t start = 0;;) {
      const size_t bar = line.find('|', start);
      // For the last field bar is npos, and npos - start still covers the rest of the line. "a|b|"
      // gives three fields, the last one empty.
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
      // Inside quotes a doubled quote stands for one, so "a ""b"" c" is read as a "b" c, and a
      // comma is plain text. The second quote is skipped here, or it would end the quoted part.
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
  // No comma follows the last field, so it is added here. A quote left open runs to the end of the
  // line and no further, as quoted starts false for each line.
  fields.emplace_back(Trim(field));
}

// Reads exactly len digits at pos. The digits are checked first because from_chars alone would
// take a minus sign, and would stop at a later non-digit without an error.
bool ParseInt(std::string_view s, size_t pos, size_t len, int* out) {
  if (pos + len > s.size()) return false;
  for (size_t i = pos; i < pos + len; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return std::from_chars(s.data() + pos, s.data() + pos + len, *out).ec == std::errc();
}

struct UtcTime {
  int year, month, day, hour, minute;
};

// ISO 8601: YYYY-MM-DD[T ]HH:MM[:SS[.fff]][Z|+HH:MM|-HH:MM|+HHMM]; an offset
// is taken back to UTC.
std::optional<UtcTime> ParseTime(std::string_view s) {
  int y, mo, d, h, mi;
  // The size test comes before the single characters are looked at: the shortest time accepted,
  // "1994-01-17 12:30", has 16.
  if (!ParseInt(s, 0, 4, &y) || s.size() < 16 || s[4] != '-' || !ParseInt(s, 5, 2, &mo) ||
      s[7] != '-' || !ParseInt(s, 8, 2, &d) || (s[10] != 'T' && s[10] != ' ') ||
      !ParseInt(s, 11, 2, &h) || s[13] != ':' || !ParseInt(s, 14, 2, &mi)) {
    return std::nullopt;
  }
  size_t k = 16;
  if (k < s.size() && s[k] == ':') {
    int sec;
    // Up to 60, for a leap second. Seconds are checked and then dropped, not rounded: 12:30:59 is
    // kept as 12:30.
    if (!ParseInt(s, k + 1, 2, &sec) || sec > 60) return std::nullopt;
    k += 3;
    if (k < s.size() && s[k] == '.') {
      ++k;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
    }
  }
  int offset_minutes = 0;
  if (k < s.size() && (s[k] == 'Z' || s[k] == 'z')) {
    ++k;
  } else if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
    const int sign = s[k] == '-' ? -1 : 1;
    // The offset's minutes may be left out: +05, +0530 and +05:30 are all read.
    int oh, om = 0;
    if (!ParseInt(s, k + 1, 2, &oh)) return std::nullopt;
    k += 3;
    if (k < s.size() && s[k] == ':') ++k;
    if (k < s.size()) {
      if (!ParseInt(s, k, 2, &om)) return std::nullopt;
      k += 2;
    }
    offset_minutes = sign * (oh * 60 + om);
  }
  // Anything left over after the zone refuses the whole time.
  if (k != s.size() || h > 23 || mi > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            std::chrono::day{static_cast<unsigned>(d)}};
  // Refuses days the calendar does not have, such as 1995-02-29.
  if (!date.ok()) return std::nullopt;
  // Taking the offset away can move the event to another day: 1994-01-17T20:30-08:00 has an offset
  // of -480, so 1230 + 480 = 1710 minutes, which is 04:30 on the 18th.
  const auto utc = sys_days(date) + minutes(h * 60 + mi - offset_minutes);
  // floor goes to the earlier day even for dates before 1970, so in_day stays between 0 and 1439.
  const auto utc_day = floor<days>(utc);
  const year_month_day ud{utc_day};
  const auto in_day = duration_cast<minutes>(utc - utc_day).count();
  return UtcTime{static_cast<int>(ud.year()), static_cast<int>(static_cast<unsigned>(ud.month())),
                 static_cast<int>(static_cast<unsigned>(ud.day())), static_cast<int>(in_day / 60),
                 static_cast<int>(in_day % 60)};
}

// The whole text must be one number: "4.5 ML" and an empty field give nothing. from_chars does not
// accept a leading plus, so it is taken off first, and it ignores the locale, so the decimal sign
// is always a point.
template <typename T>
std::optional<T> ParseDecimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T value{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;  // "nan", "inf"
  return value;
}

// Positions of the fields in a row, counted from 0; -1 means the header has no such column. Only
// type may still be -1 in what FindColumns returns.
struct Columns {
  int time = -1, latitude = -1, longitude = -1, magnitude = -1, type = -1;
};

// Columns may come in any order and letter case; where two headings match the same column, the
// later one counts. If several are lacking, missing names the first in the order of the needed
// list.
std::optional<Columns> FindColumns(const std::vector<std::string>& header, std::string* missing) {
  Columns c;
  for (int i = 0; i < static_cast<int>(header.size()); ++i) {
    const std::string name = Lower(header[static_cast<size_t>(i)]);
    if (name == "time") c.time = i;
    if (name == "latitude") c.latitude = i;
    if (name == "longitude") c.longitude = i;
    if (name == "mag" || name == "magnitude") c.magnitude = i;
    if (name == "type" || name == "eventtype") c.type = i;
  }
  const std::pair<int, const char*> needed[] = {
      {c.time, "time"}, {c.latitude, "latitude"}, {c.longitude, "longitude"}, {c.magnitude, "mag"}};
  for (const auto& [column, name] : needed) {
    if (column < 0) {
      *missing = name;
      return std::nullopt;
    }
  }
  return c;
}

}  // namespace

std::optional<ImportReport> ImportCatalog(const std::filesystem::path& home,
                                          const std::filesystem::path& catalog,
                                          std::optional<float> min_magnitude, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(catalog, ec)) {
    *error = catalog.string() + ": is a directory";
    return std::nullopt;
  }
  std::ifstream in(catalog, std::ios::binary);
  if (!in) {
    *error = "File not found: " + catalog.string();
    return std::nullopt;
  }
  CatalogLines lines(in);
  std::string line;
  bool too_long = false;
  long line_number = 0;
  // The header is the first line that is not empty.
  while (lines.Next(line, &too_long)) {
    ++line_number;
    if (too_long) {
      *error = catalog.string() + ": not a catalog (line " + std::to_string(line_number) +
               " is too long)";
      return std::nullopt;
    }
    // Left in place, the byte-order mark would become part of the first column's name, or hide the
    // '#' that marks FDSN text.
    if (line_number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Trim(line).empty()) break;
  }
  if (Trim(line).empty()) {
    *error = catalog.string() + ": empty file";
    return std::nullopt;
  }
  // The FDSN text format's header starts with '#' and separates with '|'.
  const bool fdsn_text = line.front() == '#';
  const char separator = fdsn_text ? '|' : ',';
  std::vector<std::string> fields;
  // The leading '#' is not part of the first column's name.
  SplitFields(fdsn_text ? std::string_view(line).substr(1) : std::string_view(line), separator,
              fields);
  std::string missing;
  const auto cols = FindColumns(fields, &missing);
  if (!cols) {
    *error = catalog.string() + ": not a catalog (no column \"" + missing + "\" in line " +
             std::to_string(line_number) + ")";
    return std::nullopt;
  }
  // The fewest fields a row must have: with mag at position 4 as the highest, five. The type
  // column is left out of this, so a row that ends before it is still read.
  const size_t needed = static_cast<size_t>(
      std::max({cols->time, cols->latitude, cols->longitude, cols->magnitude}) + 1);

  ImportReport report;
  // One place for each month of the table, filled when the first event for that month is kept; a
  // month without any has no file opened.
  std::array<std::optional<EventWriter>, kMonthCount> writers;
  const auto months = MonthTable();
  while (lines.Next(line, &too_long)) {
    ++line_number;
    if (too_long) {
      report.unreadable_lines.push_back(line_number);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || (fdsn_text && line.front() == '#')) continue;
    SplitFields(line, separator, fields);
    if (fields.size() < needed) {
      report.unreadable_lines.push_back(line_number);
      continue;
    }
    const auto time = ParseTime(fields[static_cast<size_t>(cols->time)]);
    const auto latitude = ParseDecimal<float>(fields[static_cast<size_t>(cols->latitude)]);
    const auto longitude = ParseDecimal<float>(fields[static_cast<size_t>(cols->longitude)]);
    const std::string& mag_text = fields[static_cast<size_t>(cols->magnitude)];
    const auto magnitude = ParseDecimal<float>(mag_text);
    // Exports made with pandas write a missing magnitude as NaN.
    const bool mag_missing = mag_text.empty() || Lower(mag_text) == "nan";
    // A missing magnitude passes here, to be counted as no_magnitude further down; a magnitude
    // that is other text makes the row unreadable.
    if (!time || !latitude || !longitude || std::abs(*latitude) > 90 ||
        std::abs(*longitude) > 180 || (!mag_missing && !magnitude)) {
      report.unreadable_lines.push_back(line_number);
      continue;
    }
    // A row leaves at the first test it fails, so it is counted once: an event outside the table
    // that also lacks a magnitude adds to outside_table only.
    const auto row = FindMonth(time->year, time->month);
    if (!row) {
      ++report.outside_table;
      continue;
    }
    // A row with no type, or an empty one, is taken as an earthquake.
    if (cols->type >= 0 && static_cast<size_t>(cols->type) < fields.size()) {
      const std::string type = Lower(fields[static_cast<size_t>(cols->type)]);
      if (!type.empty() && type != "earthquake") {
        ++report.not_earthquake;
        continue;
      }
    }
    if (!magnitude) {
      ++report.no_magnitude;
      continue;
    }
    // An event exactly at the floor is kept.
    if (min_magnitude && *magnitude < *min_magnitude) {
      ++report.below_floor;
      continue;
    }

    // A reference, so that the writer opened below stays in the array for later rows of the same
    // month.
    auto& writer = writers[static_cast<size_t>(*row)];
    const Month& month = months[static_cast<size_t>(*row)];
    if (!writer) {
      std::string reason;
      writer =
          EventWriter::Open(ResolveDosPath(home, month.file), &reason, EventWriter::Sync::kOnClose);
      if (!writer) {
        report.write_error = reason + ": " + ResolveDosPath(home, month.file).string();
        // Leaves only the reading loop; the writers opened so far are still closed and counted
        // below.
        break;
      }
      if (writer->ends_unreadable()) report.set_aside.push_back(writer->side_file().string());
    }
    // Both are padded with zeros: 04:05 on the 7th gives "07" and "0405".
    char day[8], hhmm[8];
    std::snprintf(day, sizeof day, "%02d", time->day);
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", time->hour, time->minute);
    std::string reason;
    if (!writer->Write({day, hhmm, *magnitude, *longitude, *latitude}, &reason)) {
      report.write_error = reason + ": " + ResolveDosPath(home, month.file).string();
      break;
    }
  }
  // What counts is what reached the disk.
  for (size_t i = 0; i < writers.size(); ++i) {
    if (!writers[i]) continue;
    std::string reason;
    // Every open writer is closed even after an error, but only the first error is kept, since
    // that is the one that stopped the import.
    if (!writers[i]->Close(&reason) && report.write_error.empty()) {
      report.write_error = reason + ": " + ResolveDosPath(home, months[i].file).string();
    }
    report.per_month[i] = writers[i]->records();
    report.imported += writers[i]->records();
  }
  return report;
}

void PrintImportReport(const ImportReport& report, std::optional<float> min_magnitude,
                       std::ostream& out) {
  const auto months = MonthTable();
  out << report.imported << " events imported\n";
  for (size_t i = 0; i < months.size(); ++i) {
    if (report.per_month[i] == 0) continue;
    // The name is what follows the last backslash. Without one, rfind gives npos, npos + 1 wraps
    // to 0 and the whole string is kept.
    const std::string_view file = months[i].file.substr(months[i].file.rfind('\\') + 1);
    // Lines the counts up: a name of 11 characters gets 3 spaces. The limit of 13 leaves at least
    // one space after a longer name and keeps the unsigned subtraction from wrapping.
    out << "  " << file << std::string(14 - std::min<size_t>(file.size(), 13), ' ')
        << report.per_month[i] << '\n';
  }
  for (const std::string& side : report.set_aside) {
    out << "  unreadable end of an event file kept in " << side
        << "; new events follow its last readable record\n";
  }
  // The five counts do not overlap, so their sum is the number of rows left out.
  const long skipped = report.below_floor + report.outside_table + report.no_magnitude +
                       report.not_earthquake + static_cast<long>(report.unreadable_lines.size());
  out << skipped << " events skipped\n";
  if (report.below_floor) {
    char floor[32];
    std::snprintf(floor, sizeof floor, "%g", min_magnitude.value_or(0));
    out << "  " << report.below_floor << " below magnitude " << floor << '\n';
  }
  if (report.outside_table) {
    out << "  " << report.outside_table
        << " outside the month table (January 1992 to January 1996)\n";
  }
  if (report.no_magnitude) out << "  " << report.no_magnitude << " with no magnitude\n";
  if (report.not_earthquake) out << "  " << report.not_earthquake << " not earthquakes\n";
  if (!report.unreadable_lines.empty()) {
    constexpr size_t kShown = 20;
    out << "  " << report.unreadable_lines.size() << " unreadable, line";
    if (report.unreadable_lines.size() > 1) out << 's';
    // With 23 unreadable lines, 20 numbers are listed and then "and 3 more".
    for (size_t i = 0; i < std::min(kShown, report.unreadable_lines.size()); ++i) {
      out << (i ? ", " : " ") << report.unreadable_lines[i];
    }
    if (report.unreadable_lines.size() > kShown) {
      out << " and " << report.unreadable_lines.size() - kShown << " more";
    }
    out << '\n';
  }
}

// Returns 2 for a mistake in the arguments, 1 when the catalog cannot be read or a write failed,
// else 0; skipped rows do not change the status. An option given twice takes its last value.
int ImportMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  constexpr std::string_view kUsage = "usage: seisin --import FILE [--min-mag M] [--home DIR]";
  std::optional<std::string> file;
  std::optional<float> min_magnitude;
  std::optional<std::filesystem::path> home;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Each option needs a value, so an argument with nothing after it is refused whatever it is.
    // This also keeps the ++i below inside args.
    if (i + 1 >= args.size() || (arg != "--import" && arg != "--min-mag" && arg != "--home")) {
      err << "seisin: " << (i + 1 >= args.size() ? arg + " needs a value" : "unknown option " + arg)
          << '\n'
          << kUsage << '\n';
      return 2;
    }
    const std::string& value = args[++i];
    if (arg == "--import") {
      file = value;
    } else if (arg == "--min-mag") {
      min_magnitude = ParseDecimal<float>(value);
      if (!min_magnitude) {
        err << "seisin: --min-mag " << value << ": not a number\n";
        return 2;
      }
    } else {
      std::error_code ec;
      if (!std::filesystem::is_directory(value, ec)) {
        err << "seisin: --home " << value << ": not a directory\n";
        return 2;
      }
      home = value;
    }
  }
  if (!file) {
    err << kUsage << '\n';
    return 2;
  }
  const std::filesystem::path into = home ? *home : DefaultHome(nullptr);
  out << "Importing " << *file << " into " << into.string() << '\n';
  std::string error;
  const auto report = ImportCatalog(into, *file, min_magnitude, &error);
  if (!report) {
    err << "seisin: " << error << '\n';
    return 1;
  }
  // Printed before a write error is told, because the events counted stay in their files.
  PrintImportReport(*report, min_magnitude, out);
  if (!report->write_error.empty()) {
    err << "seisin: " << report->write_error << "; the import stopped there\n";
    return 1;
  }
  return 0;
}

}  // namespace quavis
