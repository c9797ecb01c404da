#include "viewer/events/live_month.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/dospath.h"
#include "viewer/events/month_prefetch.h"
#include "viewer/events/playback.h"
#include "viewer/file_report.h"

namespace quavis {

namespace {

// How often the watched file is looked at.
constexpr double kLookEverySeconds = 1;

// What tells that a file changed: a new file renamed over it, or bytes added.
struct FileState {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};

  bool operator==(const FileState& o) const {
    return exists == o.exists && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileState StateOf(const std::filesystem::path& file) {
  struct stat st {};
  FileState state;
  if (::stat(file.c_str(), &st) != 0) return state;
  state.exists = true;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.modified = st.st_mtim;
  return state;
}

// A record as its five items read, to tell the ones already drawn.
std::string KeyOf(const EventRecord& e) {
  std::string key(e.day);
  key += '\t';
  key += e.time;
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "\t%a\t%d\t%a\t%a", static_cast<double>(e.magnitude),
                e.magnitude_unknown ? 1 : 0, static_cast<double>(e.longitude),
                static_cast<double>(e.latitude));
  return key + numbers;
}

void ShowWaiting(Console& con, const std::string& file) {
  std::string line = "LIVE: WAITING FOR " + file;
  line.resize(79, ' ');
  con.LocateCursor(1, 1);
  con.PrintText(line, false);
}

}  // namespace

bool IsLiveReply(std::string_view reply) {
  while (!reply.empty() && reply.back() == ' ') reply.remove_suffix(1);
  while (!reply.empty() && reply.front() == ' ') reply.remove_prefix(1);
  if (reply.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(reply[i])) != "LIVE"[i]) return false;
  }
  return true;
}

MonthCode CurrentUtcMonth() {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  return MonthCode{static_cast<int>(static_cast<unsigned>(today.month())),
                   static_cast<int>(today.year()) % 100};
}

void PlayLive(Console& con, int wait) {
  con.EraseToCursor();
  for (;;) {
    const MonthCode month = CurrentUtcMonth();
    const std::string name = MonthFileName(month);
    const std::string caption = MonthCaption(month);
    const std::filesystem::path file = ResolveDosPath(con.home(), "C:\\QUAVIS\\" + name);
    std::multiset<std::string> drawn;
    FileState seen;
    for (;;) {
      const FileState now = StateOf(file);
      if (!now.exists) {
        ShowWaiting(con, name);
        if (con.scripted() || con.Pause(kLookEverySeconds)) return;
      } else if (!(now == seen)) {
        seen = now;
        const PixelMap map = con.pixel_map();
        const auto events = ParseMonth(file, &map);
        if (!events->opened) {
          ReportFileError(con, events->error, name);
          return;
        }
        // Only what was not drawn yet: appended records, and those an
        // import wrote anew (a revision, a month merged in time order).
        std::multiset<std::string> all;
        std::vector<size_t> fresh;
        for (size_t i = 0; i < events->size(); ++i) {
          std::string key = KeyOf((*events)[i]);
          const auto found = drawn.find(key);
          if (found != drawn.end()) {
            drawn.erase(found);
          } else {
            fresh.push_back(i);
          }
          all.insert(std::move(key));
        }
        drawn = std::move(all);
        DrawMonthEvents(con, *events, caption, fresh, wait);
        if (con.scripted()) return;
      } else if (con.Pause(kLookEverySeconds)) {
        return;
      }
      // A new month begins: its file is the live one from now on.
      const MonthCode current = CurrentUtcMonth();
      if (current.month != month.month || current.yy != month.yy) break;
    }
  }
}

}  // namespace quavis
