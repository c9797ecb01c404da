#include "entry/ask.h"

#include "common/console.h"
#include "common/numform.h"

namespace quavis {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Reads the prompt's reply until it holds none of the refused characters.
std::string AskLine(Console& con, std::string_view prompt, const char* refused = ",") {
  for (;;) {
    con.PrintText(prompt, false);
    std::string reply = con.InputLine();
    con.PrintText("", true);
    if (reply.find_first_of(refused) == std::string::npos) return reply;
    con.PrintText("Redo from start", true);
  }
}

}  // namespace

std::string AskText(Console& con, std::string_view prompt) {
  // A double quote would open a quoted item that swallows the records after it.
  return std::string(Trim(AskLine(con, prompt, ",\"")));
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
