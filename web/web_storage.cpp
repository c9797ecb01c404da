#include "web/web_storage.h"

#include <emscripten.h>

#include <cerrno>
#include <map>
#include <string>
#include <system_error>

namespace quavis::web {

namespace {

namespace fs = std::filesystem;

// 0 kept, 1 the storage is full, 2 it failed otherwise (the page says why).
EM_ASYNC_JS(int, PageKeepFile, (const char* path),
            { return await quavisPage.keepFile(UTF8ToString(path)); });

struct Stamp {
  uintmax_t size = 0;
  fs::file_time_type time;
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> g_seen;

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

// The same for the file open as fd; -1 when fd is not open.
EM_ASYNC_JS(int, PageKeepOpenFile, (int fd), {
  const stream = Module.FS.getStream(fd);
  return stream ? await quavisPage.keepFile(stream.path || "") : -1;
});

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
  if (now == g_seen) return;
  for (const auto& [name, stamp] : now) {
    const auto it = g_seen.find(name);
    if (it != g_seen.end() && it->second == stamp) continue;
    PageKeepFile((kHome / name).c_str());
  }
  g_seen = std::move(now);
}

}  // namespace quavis::web

// In the page a file reaches lasting storage when the browser has stored
// it: the writers' sync (an event "written" is one synced) waits for that,
// and a full storage is a full disk to them.
extern "C" int fsync(int fd) {
  const int kept = quavis::web::PageKeepOpenFile(fd);
  if (kept == 0) return 0;
  errno = kept < 0 ? EBADF : kept == 1 ? ENOSPC : EIO;
  return -1;
}
