/*
 * Both public functions share one prefix test, which decides whether a name is looked up part by
 * part below the home directory or is left as it stands.
 */
#include "common/dospath.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quavis {

namespace {
std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a signed char could pass.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

namespace {
// Kept in lower case with backslashes, the form the head is brought to before comparing; the
// closing backslash keeps "C:\QUAVISX\A" from matching.
constexpr std::string_view kPrefix = "c:\\quavis\\";

bool UnderInstallation(std::string_view name) {
  if (name.size() < kPrefix.size()) return false;
  std::string head = Lower(std::string(name.substr(0, kPrefix.size())));
  std::replace(head.begin(), head.end(), '/', '\\');
  return head == kPrefix;
}
}  // namespace

bool IsForeignDrivePath(std::string_view name) {
  const bool drive =
      name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  return drive && !UnderInstallation(name);
}

std::filesystem::path ResolveDosPath(const std::filesystem::path& home, std::string_view name) {
  if (!UnderInstallation(name)) return std::filesystem::path(name);

  std::string rest(name.substr(kPrefix.size()));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::filesystem::path result = home;
  // Each part is looked up without regard to case, as DOS would.
  for (const auto& part : std::filesystem::path(rest)) {
    const std::string want = Lower(part.string());
    std::filesystem::path found = result / part;
    std::error_code ec;
    // An exact spelling wins without a directory scan; otherwise the first entry equal in lower
    // case is taken.
    if (!std::filesystem::exists(found, ec)) {
      // If the directory cannot be opened, ec makes this an empty range and the part keeps its
      // spelling.
      for (const auto& entry : std::filesystem::directory_iterator(result, ec)) {
        if (Lower(entry.path().filename().string()) == want) {
          found = entry.path();
          break;
        }
      }
    }
    result = found;
  }
  return result;
}

}  // namespace quavis
