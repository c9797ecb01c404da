/*
 * Chooses the folder a run keeps its data in and, unless QUAVIS_HOME names one, brings it up to
 * date from the installed files. DefaultHome drives this: UserDataFolder and InstalledData give
 * the two paths, SyncUserFolder copies what was not offered before, and the outcome becomes a home
 * with an optional notice, or an error. The list of offered names, kept in the user's folder, is
 * the only state carried from one run to the next.
 */
#include "common/user_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

#include "common/failure.h"

#ifndef QUAVIS_DATA_FROM_BIN
#define QUAVIS_DATA_FROM_BIN "../share/quavis"
#endif

namespace quavis {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The test for a leading dot also leaves out the temporary names used while copying, which end in
// the data file's own extension.
bool IsDataFile(const fs::directory_entry& entry) {
  std::error_code ec;
  const std::string name = entry.path().filename().string();
  return name.size() > 4 && name[0] != '.' && Lower(name.substr(name.size() - 4)) == ".dat" &&
         entry.is_regular_file(ec);
}

// A folder that cannot be opened gives an empty list, not an exception. Sorting makes the copying
// order independent of the directory's.
std::vector<std::string> DataFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (IsDataFile(entry)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Takes in entries of every kind, so even a directory bearing a data file's name keeps that file
// from being copied.
std::set<std::string> LowerNames(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.insert(Lower(entry.path().filename().string()));
  }
  return names;
}

// A missing list reads as empty, so in a new folder every installed file counts as not yet
// offered.
std::set<std::string> ReadOffered(const fs::path& user) {
  std::set<std::string> names;
  std::ifstream in(user / kOfferedList);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// A temporary name in dir that no other process picks at the same time.
fs::path TemporaryName(const fs::path& dir, const std::string& name) {
  return dir / (".tmp-" + std::to_string(::getpid()) + "-" + name);
}

bool WriteOffered(const fs::path& user, const std::set<std::string>& names, std::string* error) {
  const fs::path tmp = TemporaryName(user, kOfferedList);
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string& name : names) out << name << '\n';
    out.flush();
    if (!out) {
      *error = "cannot write " + tmp.string() + ": " + ErrnoText(errno);
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  // The rename replaces the old list in one step, so another run reads either the old list or the
  // new one, not a part.
  if (std::rename(tmp.c_str(), (user / kOfferedList).c_str()) != 0) {
    *error = "cannot write " + (user / kOfferedList).string() + ": " + ErrnoText(errno);
    std::error_code ec;
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

enum class Copy { kMade, kThere, kFailed };

// Copies from to to unless to exists (kThere: another run of a program
// linked it first); kFailed with the reason in error.
Copy CopyIfAbsent(const fs::path& from, const fs::path& to, std::string* error) {
  // The temporary file sits in the target's own folder because a hard link cannot cross file
  // systems.
  const fs::path tmp = TemporaryName(to.parent_path(), to.filename().string());
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  // The installed file may be read-only; the user's copy is theirs to append to.
  if (!ec)
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) {
    *error =
        "cannot copy " + from.string() + " to " + to.parent_path().string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return Copy::kFailed;
  }
  const bool linked = ::link(tmp.c_str(), to.c_str()) == 0;
  // Saved at once, since removing the temporary file may change errno before it is examined.
  const int link_errno = errno;
  fs::remove(tmp, ec);
  if (linked) return Copy::kMade;
  if (link_errno == EEXIST) return Copy::kThere;
  *error = "cannot copy " + from.string() + " to " + to.string() + ": " + ErrnoText(link_errno);
  return Copy::kFailed;
}

}  // namespace

fs::path UserDataFolder() {
  // A relative XDG_DATA_HOME is ignored, and the search goes on with HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return fs::path(xdg) / "quavis";
  }
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; the password database is then asked for the user's directory.
  if (!home || !*home) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (!home || !*home) return {};
  return fs::path(home) / ".local" / "share" / "quavis";
}

fs::path InstalledData() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // With the default setting, /usr/bin/quavis leads to /usr/bin/../share/quavis, which
    // normalises to /usr/share/quavis.
    const fs::path beside = (exe.parent_path() / QUAVIS_DATA_FROM_BIN).lexically_normal();
    if (fs::is_directory(beside, ec)) return beside;
  }
#ifdef QUAVIS_SOURCE_DATA
  if (fs::is_directory(QUAVIS_SOURCE_DATA, ec)) return QUAVIS_SOURCE_DATA;
#endif
  return {};
}

FolderSync SyncUserFolder(const fs::path& user, const fs::path& installed) {
  FolderSync sync;
  std::error_code ec;
  if (!fs::is_directory(user, ec)) {
    // Programs started at once may race to make it: only the one whose
    // mkdir made it says so, and what another made meanwhile is no error.
    sync.created = fs::create_directories(user, ec);
    std::error_code made;
    if (!fs::is_directory(user, made)) {
      sync.error = fs::exists(user, made) ? user.string() + ": not a directory"
                                          : "cannot make " + user.string() + ": " + ec.message();
      sync.created = false;
      return sync;
    }
  }
  // Without installed data the user's folder has still been made, but its list is left alone.
  if (installed.empty()) return sync;
  std::set<std::string> offered = ReadOffered(user);
  std::vector<std::string> fresh;
  for (const std::string& name : DataFiles(installed)) {
    if (!offered.count(name)) fresh.push_back(name);
  }
  if (fresh.empty()) return sync;
  const std::set<std::string> present = LowerNames(user);
  for (const std::string& name : fresh) {
    // A file the user already has, in any case of letters, is not copied but still goes on the
    // list, so deleting it later does not bring in the installed one.
    if (!present.count(Lower(name))) {
      const Copy copy = CopyIfAbsent(installed / name, user / name, &sync.error);
      // A failed copy stays off the list, so the next run tries it again; the remaining files
      // still get their turn.
      if (copy == Copy::kFailed) continue;
      // A file that another run linked first is listed as offered but not counted as added here.
      if (copy == Copy::kMade) ++sync.added;
    }
    offered.insert(name);
  }
  std::string error;
  // An error from copying is kept in preference to one from writing the list.
  if (!WriteOffered(user, offered, &error) && sync.error.empty()) sync.error = error;
  return sync;
}

HomeChoice DefaultHome() {
  HomeChoice choice;
  std::error_code ec;
  if (const char* env = std::getenv("QUAVIS_HOME"); env && *env) {
    // A mistyped $QUAVIS_HOME would otherwise show up only as missing files.
    if (!fs::is_directory(env, ec)) {
      choice.error = std::string("QUAVIS_HOME ") + env + ": not a directory";
    } else {
      choice.home = env;
    }
    // A folder named by QUAVIS_HOME is used as it is: nothing is created in it or copied to it.
    return choice;
  }
  const fs::path user = UserDataFolder();
  if (user.empty()) {
    choice.error = "no home directory for the data folder (set HOME or QUAVIS_HOME, or use --home)";
    return choice;
  }
  const fs::path installed = InstalledData();
  const FolderSync sync = SyncUserFolder(user, installed);
  // Only a missing folder is fatal. If it exists but a copy or the list failed, the run goes on
  // and the error becomes the notice.
  if (!fs::is_directory(user, ec)) {
    choice.error = sync.error + " (set QUAVIS_HOME or use --home)";
    return choice;
  }
  choice.home = user;
  const std::string files = std::to_string(sync.added) + (sync.added == 1 ? " file" : " files") +
                            " from " + installed.string();
  // There is room for one notice, so an error comes before news of a new folder, and that before a
  // count of added files.
  if (!sync.error.empty()) {
    choice.notice = sync.error;
  } else if (sync.created) {
    choice.notice = "made your data folder " + user.string() + " (C:\\QUAVIS\\) with " +
                    (installed.empty() ? "no files: no installed data found" : files);
  } else if (sync.added > 0) {
    choice.notice = "added " + files + " to your data folder " + user.string();
  }
  return choice;
}

}  // namespace quavis
