#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quavis {

// A user's own installation directory, kept apart from the data installed
// with the programs, which no run writes to.

// $XDG_DATA_HOME/quavis (when absolute), else ~/.local/share/quavis; empty
// when there is no home directory to put it in.
std::filesystem::path UserDataFolder();

// The data installed with the programs: share/quavis beside the
// executable's bin/, else (a program run from its build tree) the checkout's
// data/; empty when there is neither.
std::filesystem::path InstalledData();

// The installed data files are the regular files named *.DAT in any case.
// Each is offered once: copied into a user folder that has no file of its
// name (in any case), never over one, and remembered so that a file the user
// deleted stays deleted. The names offered are listed in this file there.
inline constexpr const char* kOfferedList = ".installed-files";

struct FolderSync {
  bool created = false;  // the folder did not exist before
  int added = 0;         // files copied in
  std::string error;     // empty when the folder is there and up to date
};

// Makes user when it is missing and copies in every installed file of
// installed not offered before. A copy is written under a temporary name and
// linked to its own, so a file of that name that appears meanwhile wins and
// no half-copied file ever carries a data file's name.
FolderSync SyncUserFolder(const std::filesystem::path& user,
                          const std::filesystem::path& installed);

struct HomeChoice {
  std::filesystem::path home;  // empty on error
  std::string notice;          // one line to show the user, or empty
  std::string error;           // why there is no home
};

// The installation directory of a run without --home: $QUAVIS_HOME (which
// must be a directory), else the user's data folder brought up to date.
HomeChoice DefaultHome();

}  // namespace quavis
