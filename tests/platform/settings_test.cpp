/*
 * Tests a store of text settings kept as key=value lines in settings.cfg. The fixture points the
 * config folder at a private temporary one, and the tests set values, save, reload and look at the
 * file's bytes, or write a damaged file and see what loads. The store and the log belong to the
 * process, so each test starts and ends with a reload and a cleared log.
 */
#include "platform/settings_control.h"
#include "platform/paths_control.h"
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = plat::EnvironmentValue("TMPDIR").value_or("");
    std::string templ = (base.empty() ? std::string("/tmp") : base) + "/plat_settings_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    // The folder is set before the reload, so the store forgets earlier values and next reads from
    // here.
    plat::SetConfigFolder(dir_);
    plat::settings::SetMemoryOnly(false);
    plat::settings::Reload();
    // Muted lines are still counted, which the checks on LogLineCount rely on.
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override {
    plat::settings::SetMemoryOnly(false);
    plat::settings::Reload();
    plat::SetConfigFolder("");
    plat::SetLogMuted(false);
    plat::ClearLog();
    // The file goes first because rmdir removes only an empty folder.
    unlink(File().c_str());
    rmdir(dir_.c_str());
  }
  std::string File() const { return dir_ + "/settings.cfg"; }
  void WriteFile(const std::string& text) {
    std::ofstream out(File(), std::ios::binary);
    out << text;
  }
  std::string ReadFile() {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string dir_;
};

TEST_F(SettingsTest, ValuesSurviveASaveAndReload) {
  // Leading and trailing spaces, a tab and a second = must all come back, so a line is split at
  // its first = and the value is not trimmed.
  plat::settings::SetString("user/Display/Name", "  spaced = value\twith tab ");
  plat::settings::SetInt("user/Display/Width", 1280);
  plat::settings::SetInt("machine/Big", INT64_MIN);
  plat::settings::SetString("machine/Empty", "");
  ASSERT_TRUE(plat::settings::Save());
  plat::settings::Reload();
  EXPECT_EQ(plat::settings::GetString("user/Display/Name"), "  spaced = value\twith tab ");
  EXPECT_EQ(plat::settings::GetInt("user/Display/Width"), 1280);
  EXPECT_EQ(plat::settings::GetInt("machine/Big"), INT64_MIN);
  EXPECT_EQ(plat::settings::GetString("machine/Empty"), "");
  // An empty value is present as text but is no number, which differs from reading it as 0.
  EXPECT_FALSE(plat::settings::GetInt("machine/Empty").has_value());
}

TEST_F(SettingsTest, RefusesKeysAndValuesThatWouldCorruptTheFile) {
  plat::settings::SetString("good", "1");
  struct Case {
    std::string key;
    std::string value;
  };
  // An = in the key would move the split, a leading # would turn the line into a comment, and line
  // ends or zero bytes would break the line up. The last key and the last value are refused for
  // their length.
  const Case cases[] = {
      {"", "x"},
      {"a=b", "x"},
      {"line\nbreak", "x"},
      {"#comment", "x"},
      {"cr\r", "x"},
      {std::string("nul\0key", 7), "x"},
      {std::string(300, 'k'), "x"},
      {"v1", "two\nlines"},
      {"v2", "ends\r"},
      {"v3", std::string("nul\0value", 9)},
      {"v4", std::string(5000, 'v')},
  };
  for (const Case& c : cases) {
    const size_t before = plat::LogLineCount();
    plat::settings::SetString(c.key, c.value);
    EXPECT_GT(plat::LogLineCount(), before) << c.key.substr(0, 20);
    EXPECT_FALSE(plat::settings::GetString(c.key).has_value()) << c.key.substr(0, 20);
  }
  ASSERT_TRUE(plat::settings::Save());
  // The earlier sound value is saved, and none of the refused ones left a trace.
  EXPECT_EQ(ReadFile(), "good=1\n");
}

TEST_F(SettingsTest, ACorruptFileLoadsWhatIsSoundAndSkipsTheRest) {
  static const char kText[] =
      "# written by hand\r\n"
      "width=800\r\n"
      "no equals sign here\n"
      "=novalue\n"
      "\x01\x02\xff garbage=\x03\n"
      "height=600\n"
      "bad=\x7f\n"
      "nul=a\0b\n"
      "last=unterminated";
  // No reload is needed, as the store reads the file at the first lookup after SetUp's reload.
  // Taking sizeof less 1 keeps the zero byte inside the text and drops just the literal's own
  // terminator.
  WriteFile(std::string(kText, sizeof kText - 1));
  EXPECT_EQ(plat::settings::GetInt("width"), 800);
  EXPECT_EQ(plat::settings::GetInt("height"), 600);
  EXPECT_EQ(plat::settings::GetString("last"), "unterminated");
  EXPECT_FALSE(plat::settings::GetString("bad").has_value());
  EXPECT_FALSE(plat::settings::GetString("nul").has_value());
  EXPECT_GT(plat::LogLineCount(), 0u);
}

TEST_F(SettingsTest, AHugeFileIsNotReadIntoMemory) {
  std::string text = "key=value\n";
  // Adds 2 MiB after a sound first line. The key is still not found, so an oversized file is
  // refused whole and not read up to a limit.
  text += std::string(2 << 20, 'x');
  WriteFile(text);
  EXPECT_FALSE(plat::settings::GetString("key").has_value());
  EXPECT_GT(plat::LogLineCount(), 0u);
  // The store still works and a save replaces the bad file.
  plat::settings::SetInt("key", 3);
  ASSERT_TRUE(plat::settings::Save());
  EXPECT_EQ(ReadFile(), "key=3\n");
}

TEST_F(SettingsTest, IntegersOutOfRangeOrWithJunkAreNotNumbers) {
  // Two values beyond 64 bits, trailing letters, no digits, and a trailing space: the whole text
  // must be a number in range, so 12abc does not read as 12.
  const char* bad[] = {"99999999999999999999", "-99999999999999999999", "12abc", "abc", "1 "};
  for (const char* v : bad) {
    plat::settings::SetString("n", v);
    EXPECT_FALSE(plat::settings::GetInt("n").has_value()) << v;
  }
  plat::settings::SetString("n", "9223372036854775807");
  EXPECT_EQ(plat::settings::GetInt("n"), INT64_MAX);
  plat::settings::SetString("n", "-42");
  EXPECT_EQ(plat::settings::GetInt("n"), -42);
}

TEST_F(SettingsTest, SaveFailsCleanlyWhenTheFolderCannotBeMade) {
  // A plain file stands where the config folder's parent should be, so the folder cannot be
  // created.
  const std::string blocker = dir_ + "/blocker";
  { std::ofstream(blocker) << "file"; }
  plat::SetConfigFolder(blocker + "/sub");
  plat::settings::SetInt("k", 1);
  EXPECT_FALSE(plat::settings::Save());
  // Back to the real folder, and the blocker removed, so that TearDown finds its file and can
  // delete the folder.
  plat::SetConfigFolder(dir_);
  unlink(blocker.c_str());
}

}  // namespace
