/*
 * Builds a working directory from two layers and later writes the differences back to the store.
 * OpenHome has to run first: it leaves in g_seen the sizes and times by which SaveChangedFiles
 * picks the files to compare with the bundle. The page is asked to sync only after a call that
 * touched the store.
 */
#include "web/web_storage.h"

#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace quavis::web {

namespace {

namespace fs = std::filesystem;

EM_JS(void, PageSyncStore, (), { quavisPage.syncStore(); });

struct Stamp {
  uintmax_t size = 0;
  fs::file_time_type time;
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> g_seen;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void CopyFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    if (e.is_regular_file(ec)) {
      fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
  }
}

std::map<std::string, Stamp> StampsOfHome() {
  std::map<std::string, Stamp> stamps;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kHome, ec)) {
    if (!e.is_regular_file(ec)) continue;
    stamps[e.path().filename().string()] = {e.file_size(ec), e.last_write_time(ec)};
  }
  return stamps;
}

}  // namespace

void OpenHome() {
  std::error_code ec;
  fs::create_directories(kHome, ec);
  CopyFiles(kBundle, kHome);
  // Comes second so that, with overwrite_existing, a stored file replaces the bundled one of the
  // same name.
  CopyFiles(kStore, kHome);
  g_seen = StampsOfHome();
}

void SaveChangedFiles() {
  auto now = StampsOfHome();
  // Equal names, sizes and times end the call before any contents are read.
  if (now == g_seen) return;
  bool changed = false;
  std::error_code ec;
  for (const auto& [name, stamp] : now) {
    const auto it = g_seen.find(name);
    if (it != g_seen.end() && it->second == stamp) continue;
    const std::string text = ReadAll(kHome / name);
    const fs::path bundled = kBundle / name, stored = kStore / name;
    if (fs::exists(bundled, ec) && ReadAll(bundled) == text) {
      // True only if a stored copy existed, so rewriting a never stored file with its bundled text
      // causes no sync.
      changed |= fs::remove(stored, ec);
    } else {
      std::ofstream(stored, std::ios::binary | std::ios::trunc) << text;
      changed = true;
    }
  }
  g_seen = std::move(now);
  if (changed) PageSyncStore();
}

}  // namespace quavis::web
