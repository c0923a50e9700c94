/*
 * Builds the demo data tree in temporary folders and reads it back through the code that uses such
 * data: the path resolver, the input script parser, the text database and the font. Each root
 * carries the process id, so test processes running side by side keep apart, and each test removes
 * what it wrote at its end. Tests that need the game's own lookups point the data root at the tree
 * before loading and change it back before the files go.
 */
#include "tools/lib/demo_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input_control.h"

#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the bytes as written. A file that can't be opened gives an empty string, so
  // a missing file shows up as a failed comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every entry below `root` that is not a folder, relative and sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_directory()) names.push_back(std::filesystem::relative(e.path(), root).string());
  // Directory iteration has no fixed order; sorting lets two listings be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DemoDataTree, BuildsTheFoldersAndFilesTheShellReads) {
  plat::SetLogMuted(true);
  // The extra level makes the build create a parent folder as well as the root itself.
  const std::string root =
      ::testing::TempDir() + "demo_tree_test_" + std::to_string(getpid()) + "/nested";
  ASSERT_TRUE(BuildDemoDataTree(root));
  for (const char* folder : {"Config/Dat", "Stream", "TXD", "Anim", "Act", "Movies", "models/peds",
                             "models/wprops", "models/accssory"})
    EXPECT_TRUE(IsFolder(root + "/" + folder)) << folder;
  const std::string version = ReadAll(root + "/Config/version.cfg");
  EXPECT_FALSE(version.empty());
  const std::string props = ReadAll(root + "/Config/Dat/PropHXDs.dat");
  EXPECT_EQ(props, "0\n");
  const std::vector<std::string> written = FilesBelow(root);
  for (const char* file :
       {"Config/Dat/PropHXDs.dat", "Config/version.cfg", "Stream/world.dir", "Stream/world.img"})
    EXPECT_NE(std::find(written.begin(), written.end(), file), written.end()) << file;
  // No writer's temporary (".<name>.<pid>.<n>.tmp") is left behind.
  for (const std::string& file : written) {
    const std::string base = std::filesystem::path(file).filename().string();
    // The length test has to come first: for a name shorter than four characters, size() - 4 would
    // wrap round and substr would throw.
    EXPECT_FALSE(base.size() > 4 && base[0] == '.' && base.substr(base.size() - 4) == ".tmp")
        << file;
  }

  // Again: the same tree, and nothing but the tree's files left behind.
  ASSERT_TRUE(BuildDemoDataTree(root));
  EXPECT_EQ(ReadAll(root + "/Config/version.cfg"), version);
  EXPECT_EQ(FilesBelow(root), written);

  // The resolver finds the data names the game uses.
  plat::SetDataRoot(root);
  // Backslashes and different letter case must still lead to Config/Dat/PropHXDs.dat.
  EXPECT_TRUE(plat::ResolveDataPath("CONFIG\\dat\\prophxds.DAT").has_value());
  plat::SetDataRoot("");
  std::error_code ec;
  // Removing the parent takes the nested root with it; the error code overload reports a failed
  // clean-up without throwing.
  std::filesystem::remove_all(std::filesystem::path(root).parent_path(), ec);
}

TEST(DemoDataTree, RefusesAnEmptyOrUnwritableRoot) {
  plat::SetLogMuted(true);
  EXPECT_FALSE(BuildDemoDataTree(""));
  const std::string file = ::testing::TempDir() + "demo_tree_blocker_" + std::to_string(getpid());
  // The unnamed stream closes at the end of this statement, leaving a plain file where the next
  // call would need a folder.
  std::ofstream(file) << "x";
  EXPECT_FALSE(BuildDemoDataTree(file + "/below"));
  std::filesystem::remove(file);
}

}  // namespace

TEST(DemoDataTree, InputScriptParsesWhole) {
  plat::SetLogMuted(true);
  const std::string root = ::testing::TempDir() + "demo_tree_script_" + std::to_string(getpid());
  ASSERT_TRUE(BuildDemoDataTree(root));
  std::vector<plat::input::InputEvent> events;
  EXPECT_TRUE(plat::input::ParseScript(ReadAll(root + "/input_script.txt"), &events));
  EXPECT_EQ(events.size(), 7u);
  std::filesystem::remove_all(root);
}
namespace {

std::u16string Text(const char* key) {
  char16_t wide[256];
  TextValueToWide(CTextDatabase::Lookup(key), wide, 256);
  return wide;
}

TEST(DemoDataTree, HasAnEnglishTextArchiveAndAFontSet) {
  plat::SetLogMuted(true);
  const std::string root = ::testing::TempDir() + "demo_text_test_" + std::to_string(getpid());
  ASSERT_TRUE(BuildDemoDataTree(root));
  plat::SetDataRoot(root);
  // Reset before loading, so text or font state from an earlier test cannot answer the lookups
  // below.
  ResetAllGameState();
  CTextDatabase::CreateArchiveDirectory();
  EXPECT_EQ(Text("RARC_LOADING"), u"Loading...");
  EXPECT_EQ(Text("SYS_ERROR"), u"Error");
  for (const char* key : {"SYS_INIT_FAILED", "SYS_APP_CREATE_ERROR", "SYS_SHADER_MODEL_ERROR",
                          "TUT_START1A", "TUT_NEWX1"})
    EXPECT_NE(Text(key), u"  ") << key;
  ASSERT_TRUE(CTextDatabase::LoadFrontEndTableByName("Frontend"));
  // The dash is U+2014, outside ASCII, so this also checks that such a character survives the
  // archive and the conversion to wide text.
  EXPECT_EQ(Text("FE_QUIT"), u"Quit \u2014 goodbye");
  ASSERT_TRUE(CTextDatabase::LoadCredits());
  EXPECT_EQ(Text("CRED_TITLE"), u"Credits");
  CTextFont::Initialise();
  EXPECT_EQ(CTextFont::FindNamedGlyph("heart"), 200);
  EXPECT_EQ(CTextFont::GetFixedStyle(4)->x, 60.0f);
  ResetAllGameState();
  plat::SetDataRoot("");
  std::filesystem::remove_all(root);
}

}  // namespace
