/*
 * Exercises data path resolution, atomic file replacement, folder creation and the home-based
 * config and save folders on real files. The fixture builds a small tree in a private temporary
 * folder, makes its Data folder the root, and puts one file beside the root so that an escape
 * would have something to reach. Root, log and armed fault are shared by the process, so they are
 * set before each fixture test and put back after it. Many refusals are also checked through the
 * log, whose line count must grow across the call.
 */
#include "platform/paths_control.h"
#include "platform/disk_file.h"
#include "platform/faults.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment_control.h"
#include "platform/log.h"

namespace {

// Gives the new folder's path, or an empty string on failure. mkdtemp writes the chosen name over
// the X letters, so it needs a writable buffer with its own terminating zero rather than the
// string's constant data.
std::string MakeTempDir() {
  const std::string base = plat::EnvironmentValue("TMPDIR").value_or("");
  std::string templ = (base.empty() ? std::string("/tmp") : base) + "/plat_paths_XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return {};
  return buf.data();
}

// Uses lstat so that a symbolic link is unlinked as itself; following it could delete what it
// points to, and some tests link out of the tree. A path that is not there is ignored.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      // The names are gathered and the folder closed before anything is deleted, so the listing
      // does not change while it is read and deep trees do not hold many folders open.
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
      for (const auto& n : names) RemoveTree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names come in whatever order the file system gives, so callers that compare whole lists sort
// them first. A folder that cannot be opened gives an empty list.
std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outer_ = MakeTempDir();
    ASSERT_FALSE(outer_.empty());
    root_ = outer_ + "/Data";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/Models").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/Models/Sub").c_str(), 0755), 0);
    // The mixed case is deliberate: the tests ask in other spellings and expect these ones back.
    WriteText(root_ + "/Models/Data.IMG", "img");
    WriteText(root_ + "/Models/Sub/Car.dff", "car");
    // Lies beside the root, so a name that climbs out with .. would find a real file and not fail
    // merely because nothing is there.
    WriteText(outer_ + "/secret.txt", "secret");
    plat::SetDataRoot(root_);
    plat::SetLogMuted(true);
    plat::ClearLog();
    plat::DisarmFault(plat::Fault::kFileWrite);
  }
  // Forgets the armed fault and the root before the tree goes, so no later test inherits a failing
  // write or a root that was deleted.
  void TearDown() override {
    plat::DisarmFault(plat::Fault::kFileWrite);
    plat::SetDataRoot("");
    plat::SetLogMuted(false);
    plat::ClearLog();
    RemoveTree(outer_);
  }
  std::string outer_;
  std::string root_;
};

TEST_F(PathsTest, ResolvesBackslashedNamesInAnyCase) {
  struct Case {
    const char* name;
    const char* expected;  // relative to the root
  };
  const Case cases[] = {
      {"models\\data.img", "/Models/Data.IMG"},
      {"MODELS\\DATA.IMG", "/Models/Data.IMG"},
      {"Models/Data.IMG", "/Models/Data.IMG"},
      {".\\models\\sub\\CAR.DFF", "/Models/Sub/Car.dff"},
      {"models\\.\\sub\\car.dff", "/Models/Sub/Car.dff"},
      {"models", "/Models"},
      {"models\\\\data.img", "/Models/Data.IMG"},  // doubled separators collapse
      {"models//sub\\/\\car.dff", "/Models/Sub/Car.dff"},
  };
  for (const Case& c : cases) {
    auto path = plat::ResolveDataPath(c.name);
    ASSERT_TRUE(path.has_value()) << c.name;
    EXPECT_EQ(*path, root_ + c.expected) << c.name;
  }
}

TEST_F(PathsTest, AFolderInTwoSpellingsResolvesToTheOneThatHoldsTheName) {
  ASSERT_EQ(mkdir((root_ + "/Audio").c_str(), 0755), 0);
  // Needs a file system that tells case apart; elsewhere this second mkdir fails because the
  // folder exists, and the test stops here.
  ASSERT_EQ(mkdir((root_ + "/audio").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/audio/PLAYLIST").c_str(), 0755), 0);
  WriteText(root_ + "/Audio/config.txt", "config");
  WriteText(root_ + "/audio/PLAYLIST/MUSIC.BIN", "music");
  // The first folder that matches is not final: Audio\PLAYLIST\Music.bin finds an Audio without
  // PLAYLIST and must go on to audio. The third case goes the other way, from audio to Audio.
  const std::pair<const char*, const char*> cases[] = {
      {"Audio\\PLAYLIST\\Music.bin", "/audio/PLAYLIST/MUSIC.BIN"},
      {"audio\\PLAYLIST\\MUSIC.BIN", "/audio/PLAYLIST/MUSIC.BIN"},
      {"audio\\config.txt", "/Audio/config.txt"},
      {"AUDIO", "/Audio"},  // the exact spelling first, then name order
  };
  for (const auto& [name, expected] : cases) {
    auto path = plat::ResolveDataPath(name);
    ASSERT_TRUE(path.has_value()) << name;
    EXPECT_EQ(*path, root_ + expected) << name;
  }
  // A name in neither spelling is still missing, and a new one keeps the first.
  EXPECT_FALSE(plat::ResolveDataPath("audio\\none.bin").has_value());
  EXPECT_EQ(plat::ResolveDataPath("Audio\\New.bin", true).value_or(""), root_ + "/Audio/New.bin");
}

TEST_F(PathsTest, MissingFilesFailForReadingAndKeepTheirSpellingForWriting) {
  EXPECT_FALSE(plat::ResolveDataPath("models\\nothere.dat").has_value());
  EXPECT_FALSE(plat::ResolveDataPath("nodir\\x.dat").has_value());
  // The part that exists takes the disk's spelling, so models becomes Models, while NewDir and
  // Save.B stay as written because there is nothing on disk to match them.
  auto w = plat::ResolveDataPath("models\\NewDir\\Save.B", true);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(*w, root_ + "/Models/NewDir/Save.B");
}

TEST_F(PathsTest, RefusesNamesThatCouldLeaveTheRoot) {
  // Covers empty names, absolute and drive paths, any .. even when it would stay inside, a
  // trailing separator, names that come to the root itself, embedded zero bytes, and parts longer
  // than the usual 255-byte limit. The explicit lengths matter: without them the string would end
  // at the zero byte and the case would test an ordinary name.
  const std::string cases[] = {
      "",
      "\\models\\data.img",
      "/etc/passwd",
      "C:\\windows\\system.ini",
      "c:models\\data.img",
      "..\\secret.txt",
      "models\\..\\..\\secret.txt",
      "models/../models/data.img",
      "models\\",
      ".",
      ".\\.",
      std::string("models\\data.img\0..\\..\\secret.txt", 32),
      std::string("models\0", 7),
      std::string(300, 'a'),
      "models\\" + std::string(2000, 'b'),
  };
  for (const std::string& name : cases) {
    // Writing accepts names that do not exist yet, so it must be shown to refuse these separately
    // from reading.
    for (bool forWrite : {false, true}) {
      const size_t before = plat::LogLineCount();
      EXPECT_FALSE(plat::ResolveDataPath(name, forWrite).has_value())
          << "'" << name.substr(0, 60) << "' forWrite=" << forWrite;
      EXPECT_GT(plat::LogLineCount(), before) << "no log line for '" << name.substr(0, 60) << "'";
    }
  }
}

TEST_F(PathsTest, LogLinesEscapeControlBytes) {
  // Eight bytes hold the newline, the zero and the trailing .. part. The refused name is quoted in
  // the log, where a raw newline would let it forge a second line.
  EXPECT_FALSE(plat::ResolveDataPath(std::string("a\nb\0c\\..", 8)).has_value());
  auto lines = plat::RecentLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().find('\n'), std::string::npos);
  EXPECT_NE(lines.back().find("\\x0a"), std::string::npos) << lines.back();
}

TEST_F(PathsTest, SymlinksAreFollowedOnlyWhileTheyStayInside) {
  // Two links stay inside, one with an absolute target and one relative to its own folder. The
  // other three lead to the outer folder, to a file in it, and to a file that does not exist.
  ASSERT_EQ(symlink((root_ + "/Models").c_str(), (root_ + "/Alias").c_str()), 0);
  ASSERT_EQ(symlink("Sub/Car.dff", (root_ + "/Models/CarLink").c_str()), 0);
  ASSERT_EQ(symlink(outer_.c_str(), (root_ + "/Out").c_str()), 0);
  ASSERT_EQ(symlink((outer_ + "/secret.txt").c_str(), (root_ + "/Models/Secret").c_str()), 0);
  ASSERT_EQ(symlink((outer_ + "/created.txt").c_str(), (root_ + "/Dangling").c_str()), 0);

  auto inside = plat::ResolveDataPath("alias\\data.img");
  ASSERT_TRUE(inside.has_value());
  // The path keeps the link's name, Alias, instead of the folder it leads to; only the spelling is
  // corrected.
  EXPECT_EQ(*inside, root_ + "/Alias/Data.IMG");
  EXPECT_TRUE(plat::ResolveDataPath("models\\carlink").has_value());

  const char* outside[] = {"out\\secret.txt", "models\\secret", "dangling"};
  for (const char* name : outside) {
    for (bool forWrite : {false, true}) {
      EXPECT_FALSE(plat::ResolveDataPath(name, forWrite).has_value())
          << name << " forWrite=" << forWrite;
    }
  }
  // A write through a directory link that leads outside is refused too, even
  // for a file that does not exist yet.
  EXPECT_FALSE(plat::ResolveDataPath("out\\newfile.txt", true).has_value());
  struct stat st;
  // Looks at the target of the dangling link: asking to write through it must not have created the
  // file outside.
  EXPECT_NE(lstat((outer_ + "/created.txt").c_str(), &st), 0);
}

TEST_F(PathsTest, DataRootReachedThroughASymlinkStillResolves) {
  const std::string link = outer_ + "/RootLink";
  ASSERT_EQ(symlink(root_.c_str(), link.c_str()), 0);
  // The trailing slash must not show up doubled in the result, and the result keeps the link's
  // spelling of the root.
  plat::SetDataRoot(link + "/");
  auto path = plat::ResolveDataPath("MODELS\\DATA.img");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, link + "/Models/Data.IMG");
}

TEST_F(PathsTest, ResolvesFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread counts in its own element, so no lock is needed, and the counts are read after
    // the joins.
    threads.emplace_back([&ok, t] {
      for (int i = 0; i < 200; ++i)
        if (plat::ResolveDataPath("models\\sub\\car.dff")) ++ok[t];
    });
  }
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 200);
}

TEST_F(PathsTest, WriteFileAtomicReplacesTheTargetAndLeavesNoTemporary) {
  const std::string target = root_ + "/Models/out.bin";
  // Longer than its replacement, so leftover bytes would show if the file were overwritten in
  // place without being cut.
  WriteText(target, "old contents that are longer");
  const std::string data = "new";
  ASSERT_TRUE(plat::WriteFileAtomic(target, data.data(), data.size()));
  EXPECT_EQ(ReadText(target), "new");
  // A null pointer is valid when the size is 0 and gives an empty file; with a size of 5 it is
  // refused in a later test.
  ASSERT_TRUE(plat::WriteFileAtomic(target, nullptr, 0));
  EXPECT_EQ(ReadText(target), "");
  auto names = ListDir(root_ + "/Models");
  std::sort(names.begin(), names.end());
  // An exact listing also catches a temporary file left beside the target.
  EXPECT_EQ(names, (std::vector<std::string>{"Data.IMG", "Sub", "out.bin"}));
}

TEST_F(PathsTest, WriteFileAtomicFailureKeepsTheOldFileAndCleansUp) {
  const std::string target = root_ + "/Models/keep.bin";
  WriteText(target, "good");
  // Makes the file write itself fail, so the old contents must survive a failure that comes after
  // the work has begun.
  plat::ArmFault(plat::Fault::kFileWrite);
  const std::string data(100000, 'x');
  const size_t before = plat::LogLineCount();
  EXPECT_FALSE(plat::WriteFileAtomic(target, data.data(), data.size()));
  EXPECT_GT(plat::LogLineCount(), before);
  plat::DisarmFault(plat::Fault::kFileWrite);
  EXPECT_EQ(ReadText(target), "good");
  auto names = ListDir(root_ + "/Models");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Data.IMG", "Sub", "keep.bin"}));

  // A rename that cannot happen (the target is a folder with something in it)
  // also leaves nothing behind.
  EXPECT_FALSE(plat::WriteFileAtomic(root_ + "/Models/Sub", "x", 1));
  EXPECT_EQ(ReadText(root_ + "/Models/Sub/Car.dff"), "car");
  names = ListDir(root_ + "/Models");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Data.IMG", "Sub", "keep.bin"}));
}

TEST_F(PathsTest, WriteFileAtomicRefusesBadArguments) {
  // An empty path, a path ending in a separator, one ending in .., one with a zero byte inside,
  // and one whose folder is missing: the writer does not create parents.
  const std::string cases[] = {"", root_ + "/Models/", root_ + "/Models/..", std::string("a\0b", 3),
                               root_ + "/NoSuchDir/f.bin"};
  for (const std::string& path : cases) {
    const size_t before = plat::LogLineCount();
    EXPECT_FALSE(plat::WriteFileAtomic(path, "x", 1)) << path;
    EXPECT_GT(plat::LogLineCount(), before) << path;
  }
  EXPECT_FALSE(plat::WriteFileAtomic(root_ + "/Models/n.bin", nullptr, 5));
  struct stat st;
  // The refused call must not have left even an empty file.
  EXPECT_NE(stat((root_ + "/Models/n.bin").c_str(), &st), 0);
}

TEST_F(PathsTest, ConcurrentWritersNeverLeaveAMixedFile) {
  const std::string target = root_ + "/Models/shared.bin";
  const int kThreads = 4;
  const size_t kSize = 64 * 1024;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread writes one letter over and over, so thread 0 writes 65536 times 'a' and thread
      // 1 the same of 'b'. Whoever replaces the target last wins, but the file must be one
      // thread's data from end to end.
      const std::string data(kSize, static_cast<char>('a' + t));
      for (int i = 0; i < 10; ++i)
        if (!plat::WriteFileAtomic(target, data.data(), data.size())) ++failures[t];
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  const std::string text = ReadText(target);
  ASSERT_EQ(text.size(), kSize);
  // Finds the first byte that differs from byte 0; none means that no two writers were mixed.
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  auto names = ListDir(root_ + "/Models");
  EXPECT_EQ(names.size(), 3u);  // Data.IMG, Sub, shared.bin
}

TEST_F(PathsTest, EnsureFolderCreatesParentsAndRefusesFiles) {
  EXPECT_TRUE(plat::EnsureFolder(outer_ + "/a/b/c"));
  struct stat st;
  ASSERT_EQ(stat((outer_ + "/a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Asking again for a folder that exists succeeds, with a trailing slash too.
  EXPECT_TRUE(plat::EnsureFolder(outer_ + "/a/b/c/"));
  EXPECT_FALSE(plat::EnsureFolder(outer_ + "/secret.txt"));
  // A file in the middle of the path cannot become a parent folder.
  EXPECT_FALSE(plat::EnsureFolder(outer_ + "/secret.txt/sub"));
  EXPECT_FALSE(plat::EnsureFolder(""));
}

}  // namespace

namespace {
// Sets or clears an environment value, as the game sees it, for one scope.
class ScopedEnv {
 public:
  // A null value installs an override that holds nothing, so the variable reads as unset; an empty
  // string makes it set but empty. The two are different cases for the code that reads it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    plat::environment::SetOverride(
        name, value ? std::optional<std::string>(value) : std::optional<std::string>());
  }
  // Drops the override instead of restoring an earlier one, so two live scopes for the same name
  // would not nest.
  ~ScopedEnv() { plat::environment::ClearOverride(name_); }

 private:
  std::string name_;
};
}  // namespace

TEST(HomeFolders, WithoutHomeTheUserDatabaseNamesItNeverTheSharedTemporaryFolder) {
  // Empty names remove any folder set explicitly, so the results below come from the environment.
  plat::SetConfigFolder("");
  plat::SetSaveFolder("");
  // Both XDG variables are hidden, because a value on the machine running the test would otherwise
  // take the place of HOME.
  ScopedEnv xdgConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv xdgData("XDG_DATA_HOME", nullptr);
  {
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(plat::ConfigFolder(), "/home/someone/.config/zgame");
    EXPECT_EQ(plat::SaveFolder(), "/home/someone/.local/share/zgame");
  }
  // Unset, empty and relative are all unusable as a home, and each must lead to the user database.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv unset("HOME", home);
    const struct passwd* pw = getpwuid(getuid());
    // The entry counts only when it is an absolute path. Without one, both folders are expected to
    // be empty, so nothing is placed relative to the current folder.
    const std::string want = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
    const std::string config = plat::ConfigFolder();
    if (want.empty()) {
      EXPECT_EQ(config, "");
      EXPECT_EQ(plat::SaveFolder(), "");
    } else {
      EXPECT_EQ(config, want + "/.config/zgame");
      EXPECT_EQ(plat::SaveFolder(), want + "/.local/share/zgame");
    }
    // rfind from position 0 can match only at the very start, so this rejects a /tmp prefix and
    // nothing else.
    EXPECT_NE(config.rfind("/tmp", 0), 0u) << config;
  }
}
