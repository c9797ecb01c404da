// The user's data folder: made and topped up from the installed data, never
// over the user's own files, and the installed data never written.
#include "common/user_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch installed folder holding two .DAT files and a README, runs a sync from
// it into a user folder, then compares the contents of both sides. The last two tests leave the
// fixture's pair aside: they steer the folder through environment variables, and the very last
// runs the built programs against the checkout's own data.
struct UserFolder : ::testing::Test {
  ScratchDir dir;
  fs::path installed = dir / "installed";
  // SetUp only names this path and does not create it, so the first sync has to make the missing
  // parents too.
  fs::path user = dir / "home" / ".local" / "share" / "quavis";
  void SetUp() override {
    fs::create_directories(installed);
    WriteBytes(installed / "EQJAN94.DAT", "17,1231, 6.7 -118.534  34.209 \r\n");
    WriteBytes(installed / "CALTOWNS.DAT", "-118.243,34.052\r\n");
    WriteBytes(installed / "README", "not data");
  }
};

TEST_F(UserFolder, FirstUseMakesTheFolderWithTheDataFilesOnly) {
  const auto before = FileContents(installed);
  const FolderSync sync = SyncUserFolder(user, installed);
  EXPECT_TRUE(sync.error.empty()) << sync.error;
  EXPECT_TRUE(sync.created);
  EXPECT_EQ(sync.added, 2);
  auto files = FileContents(user);
  // The sync keeps its own list beside the data. Erasing it proves it is there and leaves only
  // data files for the comparison.
  EXPECT_EQ(files.erase(kOfferedList), 1u);
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"CALTOWNS.DAT", before.at("CALTOWNS.DAT")},
                                                       {"EQJAN94.DAT", before.at("EQJAN94.DAT")}}));
  EXPECT_EQ(FileContents(installed), before);

  const FolderSync again = SyncUserFolder(user, installed);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.added, 0);
}

TEST_F(UserFolder, TheUsersFilesWinAndADeletedFileStaysDeleted) {
  ASSERT_TRUE(SyncUserFolder(user, installed).error.empty());
  WriteBytes(user / "EQJAN94.DAT", "mine");
  fs::remove(user / "CALTOWNS.DAT");
  // A newer version installs two more files; the user has one of them in
  // another case already.
  WriteBytes(installed / "EQFEB94.DAT", "new");
  WriteBytes(installed / "EQMAR94.DAT", "new");
  WriteBytes(user / "eqmar94.dat", "mine too");
  const FolderSync sync = SyncUserFolder(user, installed);
  EXPECT_TRUE(sync.error.empty()) << sync.error;
  // Of the four installed .DAT files only EQFEB94.DAT counts: EQJAN94.DAT is present, CALTOWNS.DAT
  // was offered before and deleted, and EQMAR94.DAT matches eqmar94.dat when case is ignored.
  EXPECT_EQ(sync.added, 1);
  EXPECT_EQ(ReadBytes(user / "EQJAN94.DAT"), "mine");
  EXPECT_FALSE(fs::exists(user / "CALTOWNS.DAT"));
  EXPECT_EQ(ReadBytes(user / "EQFEB94.DAT"), "new");
  EXPECT_FALSE(fs::exists(user / "EQMAR94.DAT"));
  EXPECT_EQ(ReadBytes(user / "eqmar94.dat"), "mine too");
  // No temporary copy is left behind.
  for (const auto& [name, bytes] : FileContents(user))
    EXPECT_NE(name.rfind(".tmp-", 0), 0u) << name;
}

TEST_F(UserFolder, ProgramsStartedAtOnceFillTheFolderOnceAndCountOnlyTheirOwnCopies) {
  constexpr int kFiles = 300;
  constexpr int kRuns = 6;
  for (int i = 0; i < kFiles; ++i) WriteBytes(installed / ("EQ" + std::to_string(i) + ".DAT"), "x");
  const int data_files = kFiles + 2;
  // No byte is ever sent through start: the children block reading it until its last write end
  // closes. Through report each child sends one record of two ints.
  int start[2], report[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(report), 0);
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A child has to close its inherited write end of start, or its own read would never see end
    // of file.
    if (pid == 0) {
      ::close(start[1]);
      char go;
      (void)!::read(start[0], &go, 1);  // all start when the parent closes the pipe
      const FolderSync sync = SyncUserFolder(user, installed);
      // A count of -1 marks a failed sync. The record is far below PIPE_BUF, so records from
      // several children cannot interleave. Leaving by _exit keeps the child from running the rest
      // of the test and its destructors.
      const int line[2] = {sync.created ? 1 : 0, sync.error.empty() ? sync.added : -1};
      (void)!::write(report[1], line, sizeof line);
      ::_exit(0);
    }
  }
  ::close(start[0]);
  ::close(start[1]);
  ::close(report[1]);
  int created = 0, added = 0;
  // Reading ends at end of file, which comes only when all children have exited and the parent has
  // closed its own write end, as it did above.
  for (int line[2]; ::read(report[0], line, sizeof line) == sizeof line;) {
    created += line[0];
    ASSERT_GE(line[1], 0) << "a run failed";
    added += line[1];
  }
  ::close(report[0]);
  for (int status; ::wait(&status) > 0;) EXPECT_EQ(status, 0);
  EXPECT_EQ(created, 1);
  // The counts of all six runs must sum to 302, so a file copied by one run may not be counted by
  // another as well.
  EXPECT_EQ(added, data_files);
  auto files = FileContents(user);
  EXPECT_EQ(files.erase(kOfferedList), 1u);
  EXPECT_EQ(files.size(), static_cast<size_t>(data_files));
}

TEST_F(UserFolder, ACopyOfAReadOnlyInstalledFileIsTheUsersToWrite) {
  // The source has no write bit for its owner, so a copy that merely took over its mode would fail
  // the check below.
  fs::permissions(installed / "EQJAN94.DAT", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(SyncUserFolder(user, installed).error.empty());
  struct stat st {};
  ASSERT_EQ(::stat((user / "EQJAN94.DAT").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(UserFolder, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
  WriteBytes(dir / "file", "");
  const FolderSync under_a_file = SyncUserFolder(dir / "file" / "quavis", installed);
  EXPECT_NE(under_a_file.error.find((dir / "file" / "quavis").string()), std::string::npos)
      << under_a_file.error;
  const FolderSync a_file = SyncUserFolder(dir / "file", installed);
  EXPECT_EQ(a_file.error, (dir / "file").string() + ": not a directory");
}

// Sets environment variables for one test, and puts back what was there.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves the old value; a later one would otherwise record the
    // test's own setting. An empty optional means the variable was not set.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(UserFolder, TheFolderFollowsXdgDataHomeElseHome) {
  Environment env;
  env.Set("HOME", (dir / "home").c_str());
  env.Set("XDG_DATA_HOME", (dir / "xdg").c_str());
  EXPECT_EQ(UserDataFolder(), dir / "xdg" / "quavis");
  // The XDG rule: a relative path is ignored.
  env.Set("XDG_DATA_HOME", "relative");
  EXPECT_EQ(UserDataFolder(), dir / "home" / ".local" / "share" / "quavis");
  env.Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(UserDataFolder(), dir / "home" / ".local" / "share" / "quavis");
}

TEST_F(UserFolder, AProgramRunFromTheBuildFillsTheFolderFromTheCheckout) {
  Environment env;
  env.Set("QUAVIS_HOME", nullptr);
  env.Set("XDG_DATA_HOME", (dir / "xdg").c_str());
  const fs::path data = SourceDir() / "data";
  const auto checkout = FileContents(data);
  size_t data_files = 0;
  // Counted from the checkout, so the expected message stays right when data files are added.
  for (const auto& [name, bytes] : checkout) data_files += name.ends_with(".DAT");
  const CommandResult first =
      RunCommand({(BinaryDir() / "seisin").string(), "--import",
                  (SourceDir() / "tests/fixtures/hector-mine.csv").string()},
                 dir.path().string());
  EXPECT_EQ(first.status, 0) << first.err;
  const fs::path folder = dir / "xdg" / "quavis";
  EXPECT_EQ(first.err, "seisin: made your data folder " + folder.string() +
                           " (C:\\QUAVIS\\) with " + std::to_string(data_files) + " files from " +
                           data.string() + "\n");
  EXPECT_NE(first.out.find("into " + folder.string()), std::string::npos) << first.out;
  EXPECT_TRUE(fs::exists(folder / "EQOCT99.DAT"));
  EXPECT_EQ(ReadBytes(folder / "EQJAN94.DAT"), checkout.at("EQJAN94.DAT"));

  const CommandResult second =
      RunCommand({(BinaryDir() / "quavis").string(), "--headless"}, dir.path().string());
  EXPECT_EQ(second.status, 0);
  // The first program already filled the folder, so the second has nothing to announce.
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(FileContents(data), checkout);
}

}  // namespace
}  // namespace quavis::testing
