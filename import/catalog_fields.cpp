#include "import/catalog_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

namespace quavis {

namespace {

bool ParseInt(std::string_view s, size_t pos, size_t len, int* out) {
  if (pos + len > s.size()) return false;
  for (size_t i = pos; i < pos + len; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return std::from_chars(s.data() + pos, s.data() + pos + len, *out).ec == std::errc();
}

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

std::optional<UtcMinute> ParseIsoTime(std::string_view s) {
  int y, mo, d, h, mi;
  if (!ParseInt(s, 0, 4, &y) || s.size() < 16 || s[4] != '-' || !ParseInt(s, 5, 2, &mo) ||
      s[7] != '-' || !ParseInt(s, 8, 2, &d) || (s[10] != 'T' && s[10] != ' ') ||
      !ParseInt(s, 11, 2, &h) || s[13] != ':' || !ParseInt(s, 14, 2, &mi)) {
    return std::nullopt;
  }
  size_t k = 16;
  if (k < s.size() && s[k] == ':') {
    int sec;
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
  const UtcMinute utc = FromSysMinutes(sys_days(date) + minutes(h * 60 + mi - offset_minutes));
  if (utc.year < 0 || utc.year > 9999) return std::nullopt;
  return utc;
}

std::optional<UtcMinute> FromUnixMilliseconds(int64_t ms) {
  using namespace std::chrono;
  // Years 0 to 9999, as ISO times of four digits have them.
  constexpr int64_t kFirst = -62167219200000, kEnd = 253402300800000;
  if (ms < kFirst || ms >= kEnd) return std::nullopt;
  return FromSysMinutes(floor<minutes>(sys_time<milliseconds>(milliseconds(ms))));
}

bool IsPosition(float latitude, float longitude) {
  return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

bool IsEarthquakeType(std::string_view type) {
  type = Trim(type);
  return type.empty() || Lower(type) == "earthquake";
}

}  // namespace quavis
