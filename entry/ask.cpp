#include "entry/ask.h"

#include <charconv>
#include <cmath>

#include "common/console.h"

namespace quavis {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the prompt's reply until it holds no comma.
std::string AskLine(Console& con, std::string_view prompt) {
  for (;;) {
    con.PrintText(prompt, false);
    std::string reply = con.InputLine();
    con.PrintText("", true);
    if (reply.find(',') == std::string::npos) return reply;
    con.PrintText("Redo from start", true);
  }
}

}  // namespace

std::optional<float> ParseNumberReply(std::string_view reply) {
  const std::string_view s = Trim(reply);
  if (s.empty()) return 0.0f;
  // Check the shape first: from_chars alone would take "inf" or a prefix.
  std::string text;
  size_t k = 0, digits = 0;
  if (s[k] == '+' || s[k] == '-') text += s[k++];
  for (; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  if (k < s.size() && s[k] == '.') {
    for (text += s[k++]; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  }
  if (digits == 0) return std::nullopt;
  if (k < s.size() && (s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd')) {
    text += 'e';
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) text += s[k++];
    size_t exponent_digits = 0;
    for (; k < s.size() && IsDigit(s[k]); ++k, ++exponent_digits) text += s[k];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (k != s.size()) return std::nullopt;
  const char* b = text.data();
  if (*b == '+') ++b;
  float value = 0;
  const auto r = std::from_chars(b, text.data() + text.size(), value);
  if (r.ec != std::errc() || !std::isfinite(value)) {
    // Below the smallest single-precision value reads as 0; above it, no.
    if (r.ec == std::errc::result_out_of_range && text.find("e-") != std::string::npos) {
      return 0.0f;
    }
    return std::nullopt;
  }
  return value;
}

std::string AskText(Console& con, std::string_view prompt) {
  return std::string(Trim(AskLine(con, prompt)));
}

float AskNumber(Console& con, std::string_view prompt) {
  for (;;) {
    if (const auto value = ParseNumberReply(AskLine(con, prompt))) return *value;
    con.PrintText("Redo from start", true);
  }
}

std::optional<float> AskNumberOrUnknown(Console& con, std::string_view prompt) {
  for (;;) {
    const std::string reply = AskLine(con, prompt);
    if (Trim(reply) == "?") return std::nullopt;
    if (const auto value = ParseNumberReply(reply)) return *value;
    con.PrintText("Redo from start", true);
  }
}

}  // namespace quavis
