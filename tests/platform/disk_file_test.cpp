/*
 * Exercises DiskFile, WriteFileAtomic and ReplacingWriter on real files in a temporary folder,
 * with armed faults standing in for disk errors. The fixture creates the folder, fixes the umask,
 * mutes and clears the log and disarms faults, and its teardown undoes this so that nothing
 * reaches the next test. Tests look at return values, at what is left in the folder and at the
 * log, because a failed operation has to be reported as well as leave the right files behind.
 */
#include "platform/disk_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/log.h"
#include "tests/support/log_lines.h"

namespace {

class DiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/disk_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The umask belongs to the whole process and decides the mode of new files, so it is set to a
    // known value here and put back in TearDown.
    oldMask_ = umask(022);
    plat::SetLogMuted(true);
    plat::ClearLog();
    plat::DisarmAllFaults();
  }
  void TearDown() override {
    plat::DisarmAllFaults();
    umask(oldMask_);
    plat::ClearLog();
    plat::SetLogMuted(false);
    std::error_code ec;
    // The error_code form does not throw, so a cleanup problem cannot end the test run.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  mode_t ModeOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(stat(Path(name).c_str(), &st), 0) << name;
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return st.st_mode & 07777;
  }
  // Directory order is unspecified, so a caller expecting more than one name has to sort the
  // result.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename());
    return out;
  }
  // A process id that is certainly gone: a child that has exited and been reaped.
  static pid_t DeadPid() {
    const pid_t child = fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (child == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an exited child remains as a zombie and its process id still counts
    // as existing.
    waitpid(child, &status, 0);
    return child;
  }

  std::string dir_;
  mode_t oldMask_ = 022;
};

// --- Only regular files open ---------------------------------------------------------------

TEST_F(DiskFileTest, NonRegularFilesAreRefusedAtOnceInEveryMode) {
  // Opening a pipe for reading or writing normally blocks until the other end is opened, which is
  // why the opens below run under a time limit.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  // A link to a device is included to show that the target decides, not the link.
  ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
  const std::string names[] = {Path("pipe"), Path("folder"), "/dev/null", Path("zero")};
  const plat::FileAccess modes[] = {plat::FileAccess::kRead, plat::FileAccess::kReadWrite,
                                    plat::FileAccess::kWrite, plat::FileAccess::kAppend};
  for (const std::string& name : names) {
    for (plat::FileAccess mode : modes) {
      // Cleared for each mode, so that a mention of the name can only come from the open that
      // follows.
      plat::ClearLog();
      // A blocked open would never come back: it runs on its own thread and
      // is given a moment.
      auto opened =
          std::async(std::launch::async, [&] { return plat::DiskFile::Open(name, mode).IsOpen(); });
      if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << name << " blocked in open";
        // On Linux, opening a pipe for both reading and writing succeeds without a partner and
        // supplies the end the stuck open is waiting for. It is kept open until that open has
        // returned.
        int unblock = open(name.c_str(), O_RDWR | O_NONBLOCK);  // lets the stuck open through
        opened.wait();
        if (unblock >= 0) close(unblock);
        continue;
      }
      EXPECT_FALSE(opened.get()) << name << " mode " << static_cast<int>(mode);
      EXPECT_TRUE(LogMentions(plat::PrintableName(name))) << name << " was refused without a word";
    }
  }
  // The replacing writer will not put a regular file over a pipe or folder.
  for (const char* name : {"pipe", "folder"}) {
    EXPECT_FALSE(plat::WriteFileAtomic(Path(name), "x", 1)) << name;
    EXPECT_TRUE(LogMentions("not a regular file")) << name;
  }
  struct stat st {};
  // lstat looks at the entry itself, so this shows that the pipe is still there and was not
  // replaced by a regular file.
  ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DiskFileTest, MissingFileForReadingIsQuietOtherFailuresAreLogged) {
  EXPECT_FALSE(plat::DiskFile::Open(Path("absent"), plat::FileAccess::kRead).IsOpen());
  // An absent file is an ordinary answer when reading, so it leaves no log line. Failing to create
  // one for writing is an error, and the system's reason is logged.
  EXPECT_EQ(plat::LogLineCount(), 0u);
  EXPECT_FALSE(plat::DiskFile::Open(Path("no/such/folder"), plat::FileAccess::kWrite).IsOpen());
  EXPECT_TRUE(LogMentions("No such file"));
}

// --- Reads, positions and faults ------------------------------------------------------------

TEST_F(DiskFileTest, PositionedReadsLeaveThePositionAlone) {
  Put("data", "0123456789");
  plat::DiskFile f = plat::DiskFile::Open(Path("data"), plat::FileAccess::kRead);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 10);
  char buf[16] = {};
  // The arguments are the buffer, the size and the offset: 4 bytes from offset 6 of ten are the
  // last four, and 8 bytes from offset 8 find just two.
  EXPECT_EQ(f.ReadAt(buf, 4, 6), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.ReadAt(buf, 8, 8), 2);   // short only at the end
  EXPECT_EQ(f.ReadAt(buf, 8, 50), 0);  // past the end: nothing
  // An offset too large for a signed file position is an error, not an end of file, so the result
  // is -1 instead of 0.
  EXPECT_EQ(f.ReadAt(buf, 1, UINT64_MAX), -1);
  EXPECT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "012");
  // Seeking by 0 from the current position reports it: 3, from the one plain read, with the
  // positioned reads leaving no trace.
  EXPECT_EQ(f.Seek(0, plat::FileOrigin::kCurrent), 3);
}

TEST_F(DiskFileTest, ReadFaultsFailOrShortenTheReadsTheyAreArmedFor) {
  Put("data", std::string(100, 'a'));
  plat::DiskFile f = plat::DiskFile::Open(Path("data"), plat::FileAccess::kRead);
  ASSERT_TRUE(f.IsOpen());
  char buf[100];
  struct Case {
    plat::Fault fault;
    // The fault lets "after" reads through, then strikes "times" reads, with -1 for no end. Two
    // times after one gives 40, -1, -1, 40, and a short read returns half of the 40 bytes asked
    // for.
    int times, after;
    std::vector<int64_t> results;  // of successive 40-byte reads at offset 0
  };
  const Case cases[] = {
      {plat::Fault::kFileRead, 1, 0, {-1, 40, 40}},
      {plat::Fault::kFileRead, 2, 1, {40, -1, -1, 40}},
      {plat::Fault::kFileShortRead, 1, 0, {20, 40}},
      {plat::Fault::kFileShortRead, -1, 2, {40, 40, 20, 20}},
  };
  for (const Case& c : cases) {
    plat::ArmFault(c.fault, c.times, c.after);
    for (size_t i = 0; i < c.results.size(); ++i)
      EXPECT_EQ(f.ReadAt(buf, 40, 0), c.results[i]) << "read " << i;
    plat::DisarmAllFaults();
  }
  plat::ArmFault(plat::Fault::kFileRead, 1);
  EXPECT_EQ(f.Read(buf, 10), -1);
  EXPECT_EQ(f.Seek(0, plat::FileOrigin::kCurrent), 0);  // a failed read takes nothing
  EXPECT_EQ(f.Read(buf, 10), 10);
}

TEST_F(DiskFileTest, WriteFaultLandsHalfAndReportsIt) {
  plat::DiskFile f = plat::DiskFile::Open(Path("out"), plat::FileAccess::kWrite);
  ASSERT_TRUE(f.IsOpen());
  plat::ArmFault(plat::Fault::kFileWrite, 1);
  // Half of the 8 bytes reach the file and the position moves with them, so the next write
  // continues after "abcd".
  EXPECT_EQ(f.Write("abcdefgh", 8), 4);
  EXPECT_EQ(f.Write("ij", 2), 2);
  f.Close();
  EXPECT_EQ(Get("out"), "abcdij");
}

// --- The replacing writer -------------------------------------------------------------------

TEST_F(DiskFileTest, ReplacementKeepsTheTargetsModeWhateverTheUmask) {
  struct Case {
    mode_t before, mask;
  };
  // The first case catches a mode that is left to the umask: 0644 under 077 would come out as
  // 0600. Mode 0000 shows that a file its owner cannot open can still be replaced, because a
  // rename needs rights on the folder, not on the file.
  const Case cases[] = {{0644, 077}, {0600, 022}, {0640, 0}, {0000, 022}};
  for (const Case& c : cases) {
    Put("kept", "old");
    ASSERT_EQ(chmod(Path("kept").c_str(), c.before), 0);
    umask(c.mask);
    EXPECT_TRUE(plat::WriteFileAtomic(Path("kept"), "new", 3));
    umask(022);
    EXPECT_EQ(ModeOf("kept"), c.before) << std::oct << c.before << " under umask " << c.mask;
    // After the mode has been checked, the file is made accessible again so that Get can read it
    // and the next round's Put can rewrite it.
    chmod(Path("kept").c_str(), 0600);
    EXPECT_EQ(Get("kept"), "new");
  }
}

TEST_F(DiskFileTest, NewFilesHonourTheUmask) {
  const mode_t masks[] = {077, 027, 022, 002};
  int n = 0;
  for (mode_t mask : masks) {
    const std::string atomic = "atomic" + std::to_string(n);
    // The number goes up here, after both names have used it, so each mask gets a matching pair of
    // new files.
    const std::string direct = "direct" + std::to_string(n++);
    umask(mask);
    EXPECT_TRUE(plat::WriteFileAtomic(Path(atomic), "x", 1));
    EXPECT_TRUE(plat::DiskFile::Open(Path(direct), plat::FileAccess::kWrite).IsOpen());
    umask(022);
    // New files ask for 0666 and lose the masked bits: 027 leaves 0640. A writer that kept its
    // temporary's private mode would fail this.
    EXPECT_EQ(ModeOf(atomic), 0666 & ~mask) << std::oct << mask;
    EXPECT_EQ(ModeOf(direct), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(DiskFileTest, FailedFolderFlushIsReported) {
  Put("save", "old");
  // Flushing the folder is what makes the rename itself last through a crash, and it comes after
  // the rename, so this failure finds the new file already in place.
  plat::ArmFault(plat::Fault::kFolderFlush, 1);
  EXPECT_FALSE(plat::WriteFileAtomic(Path("save"), "new", 3));
  EXPECT_TRUE(LogMentions("folder could not be flushed"));
  // The rename happened; only its durability is in doubt. No temporary stays.
  EXPECT_EQ(Get("save"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"save"});
  plat::ClearLog();
  // The fault was armed for one use, so the second write succeeds and logs nothing.
  EXPECT_TRUE(plat::WriteFileAtomic(Path("save"), "newer", 5));
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(DiskFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  Put("save", "old");
  plat::ArmFault(plat::Fault::kFileWrite, 1);
  EXPECT_FALSE(plat::WriteFileAtomic(Path("save"), "replacement", 11));
  EXPECT_EQ(Get("save"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"save"});
  // The injected failure carries the disk-full error, and the log must show that reason. "Success"
  // would mean the error code had been lost before it was logged.
  EXPECT_TRUE(LogMentions("No space left"));
  EXPECT_FALSE(LogMentions("Success"));
}

TEST_F(DiskFileTest, AbandonedWriterRemovesItsTemporary) {
  // The inner scope ends the writer's life without a commit, so its destructor has to do the
  // cleaning up.
  Put("save", "old");
  {
    plat::ReplacingWriter w;
    ASSERT_TRUE(w.Begin(Path("save")));
    ASSERT_TRUE(w.Write("half", 4));
    // The temporary is created in the target's own folder, since a rename can replace a file in
    // one step only within one file system.
    EXPECT_EQ(Names().size(), 2u);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"save"});
  EXPECT_EQ(Get("save"), "old");
}

TEST_F(DiskFileTest, StaleTemporariesOfDeadProcessesAreRemoved) {
  // Temporaries are named after the target, the writer's process id and a number, as in
  // ".save.<pid>.<number>.tmp". One is removed when the target matches, the rest is exactly those
  // two numbers and the process is gone; the files below each break one of these conditions,
  // except the first.
  const std::string dead = std::to_string(DeadPid());
  const std::string ours = std::to_string(getpid());
  Put("save", "old");
  Put(".save." + dead + ".3.tmp", "left by a crash");
  Put(".save.1.0.tmp", "pid 1 is alive");
  Put(".save." + ours + ".999.tmp", "our own, maybe in use");
  Put(".save." + dead + ".x.tmp", "not one of ours");
  // Its beginning matches a dead writer of "save", but what follows is two numbers instead of one,
  // so it belongs to the target "save.<pid>" and to a process that is still running.
  Put(".save." + dead + "." + ours + ".0.tmp", "a live writer of 'save.<pid>'");
  Put(".other." + dead + ".0.tmp", "another target's");
  // The sweep takes place as part of an ordinary replacing write, whose own temporary becomes
  // "save" and so does not appear in the list.
  EXPECT_TRUE(plat::WriteFileAtomic(Path("save"), "new", 3));
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {".other." + dead + ".0.tmp",
                                   ".save." + dead + "." + ours + ".0.tmp",
                                   ".save." + dead + ".x.tmp",
                                   ".save." + ours + ".999.tmp",
                                   ".save.1.0.tmp",
                                   "save"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

}  // namespace
