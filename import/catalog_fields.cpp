/*
 * Turns the text of catalog fields into checked values and keeps the id list of an event. Times
 * meet in one form, milliseconds since 1970: ParseIsoMilliseconds reads the text,
 * FromUnixMilliseconds bounds the range and cuts to the minute, and ParseIsoTime chains the two. A
 * time that does not read gives nothing rather than a partial value. The functions keep no state
 * between calls.
 */
#include "import/catalog_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

namespace quavis {

namespace {

// The digit check comes first because from_chars takes a minus sign, so "-5" would pass as two
// digits. A field that runs past the end of the text fails too.
bool ParseInt(std::string_view s, size_t pos, size_t len, int* out) {
  if (pos + len > s.size()) return false;
  for (size_t i = pos; i < pos + len; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return std::from_chars(s.data() + pos, s.data() + pos + len, *out).ec == std::errc();
}

// Flooring to the day keeps the time of day within 0 to 1439 minutes before 1970 too: minute -1 is
// day -1 and 1439, so 1969-12-31 23:59.
UtcMinute FromSysMinutes(std::chrono::sys_time<std::chrono::minutes> t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const auto in_day = (t - day).count();
  return UtcMinute{static_cast<int>(ymd.year()),
                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())),
                   static_cast<int>(in_day / 60), static_cast<int>(in_day % 60)};
}

}  // namespace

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

std::optional<int64_t> ParseIsoMilliseconds(std::string_view s) {
  int y, mo, d, h, mi;
  // The size test must come before the plain indexing; sixteen characters cover everything up to
  // the minutes.
  if (!ParseInt(s, 0, 4, &y) || s.size() < 16 || s[4] != '-' || !ParseInt(s, 5, 2, &mo) ||
      s[7] != '-' || !ParseInt(s, 8, 2, &d) || (s[10] != 'T' && s[10] != ' ') ||
      !ParseInt(s, 11, 2, &h) || s[13] != ':' || !ParseInt(s, 14, 2, &mi)) {
    return std::nullopt;
  }
  size_t k = 16;
  int64_t in_minute = 0;  // milliseconds
  if (k < s.size() && s[k] == ':') {
    int sec;
    if (!ParseInt(s, k + 1, 2, &sec) || sec > 60) return std::nullopt;
    k += 3;
    int fraction = 0, digits = 0;
    if (k < s.size() && s[k] == '.') {
      ++k;
      for (; k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); ++k) {
        // Digits past the third are read but dropped, so ".1239" gives 123; the loop below pads
        // short fractions, so ".5" gives 500.
        if (digits++ < 3) fraction = fraction * 10 + (s[k] - '0');
      }
    }
    for (; digits < 3; ++digits) fraction *= 10;
    // A leap second becomes the last millisecond of its minute, so it cannot run into the next
    // one.
    in_minute = sec == 60 ? 59999 : sec * 1000 + fraction;
  }
  int offset_minutes = 0;
  if (k < s.size() && (s[k] == 'Z' || s[k] == 'z')) {
    ++k;
  } else if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
    const int sign = s[k] == '-' ? -1 : 1;
    int oh, om = 0;
    if (!ParseInt(s, k + 1, 2, &oh)) return std::nullopt;
    k += 3;
    if (k < s.size() && s[k] == ':') ++k;
    if (k < s.size()) {
      if (!ParseInt(s, k, 2, &om)) return std::nullopt;
      k += 2;
    }
    // Zones run from -12:00 to +14:00; past that the text is not a time.
    if (om > 59 || oh * 60 + om > 14 * 60) return std::nullopt;
    offset_minutes = sign * (oh * 60 + om);
  }
  if (k != s.size() || h > 23 || mi > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            std::chrono::day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  // Taking back the offset may change the date: 2024-01-01T00:30+01:00 is 30 - 60 = -30 minutes
  // from midnight, so 2023-12-31 23:30.
  const auto minute = sys_days(date) + minutes(h * 60 + mi - offset_minutes);
  const int64_t ms = duration_cast<milliseconds>(minute.time_since_epoch()).count() + in_minute;
  // Checked after the offset, which can push a time out of the years 0 to 9999. Callers may thus
  // pass a result to FromUnixMilliseconds without testing what it returns.
  if (!FromUnixMilliseconds(ms)) return std::nullopt;
  return ms;
}

std::optional<UtcMinute> ParseIsoTime(std::string_view s) {
  const auto ms = ParseIsoMilliseconds(s);
  if (!ms) return std::nullopt;
  return FromUnixMilliseconds(*ms);
}

std::optional<UtcMinute> FromUnixMilliseconds(int64_t ms) {
  using namespace std::chrono;
  // Years 0 to 9999, as ISO times of four digits have them.
  constexpr int64_t kFirst = -62167219200000, kEnd = 253402300800000;
  if (ms < kFirst || ms >= kEnd) return std::nullopt;
  return FromSysMinutes(floor<minutes>(sys_time<milliseconds>(milliseconds(ms))));
}

void AddEventId(CatalogEvent& event, std::string_view id) {
  id = Trim(id);
  if (id.empty() || id.size() > kMaxValue) return;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == 0x7f) return;
  }
  for (size_t at = 0; at < event.ids.size();) {
    const size_t comma = event.ids.find(',', at);
    // Whole ids are compared, so "ci12" is still added beside "ci123". The find above cannot miss,
    // as each id in the list ends in a comma.
    if (std::string_view(event.ids).substr(at, comma - at) == id) return;
    at = comma + 1;
  }
  event.ids.append(id);
  event.ids += ',';
}

void AddEventIds(CatalogEvent& event, std::string_view list) {
  for (size_t at = 0; at <= list.size();) {
    // A list without a comma left runs to its end. Empty pieces, as in ",ci123,", are passed on
    // and dropped by AddEventId.
    const size_t comma = std::min(list.find(',', at), list.size());
    AddEventId(event, list.substr(at, comma - at));
    at = comma + 1;
  }
}

bool IsPosition(float latitude, float longitude) {
  // NaN fails both comparisons and so is no position.
  return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

bool IsEarthquakeType(std::string_view type) {
  type = Trim(type);
  return type.empty() || Lower(type) == "earthquake";
}

}  // namespace quavis
