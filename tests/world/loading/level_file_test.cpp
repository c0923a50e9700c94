/*
 * Checks the reading of level files, from single text lines up to a demo level whose placements
 * must find their models. The fixture swaps fakes in for the loading screen, texture store, sky
 * and entities; they append to two shared logs, so a test runs CFileLoader::LoadLevel and then
 * compares what was shown and asked, order included. The plain tests need no fixture: they feed
 * text to the line readers, from a file, a memory block or a CFileBuffer, and check both the
 * cleaned line and how far the reader moved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/demo_level.h"
#include "world/models/vehicle_model_info.h"
#include "tools/lib/ide_archive_writer.h"
#include "tools/lib/level_file_writer.h"
#include "world/loading/file_loader.h"
#include "world/region/ipl_file.h"
#include "app/core/loading_progress.h"
#include "world/models/model_info.h"
#include "render/render_provider.h"
#include "world/region/world_provider.h"

namespace {

// The logs are function statics, so they outlive a test; SetUp empties them to keep one test's
// entries out of the next.
std::vector<std::pair<std::string, std::string>>& Shown() {
  static std::vector<std::pair<std::string, std::string>> shown;
  return shown;
}
// One log for several services, told apart by a prefix such as "txd:", so a single comparison also
// checks the order between them.
std::vector<std::string>& Asked() {
  static std::vector<std::string> asked;
  return asked;
}

struct FakeLoadingScreen : ShellService {
  void ShowLoadingMessage(const char* t, const char* m) override { Shown().emplace_back(t, m); }
};

class LevelFileTest : public ModelTableTest {
 protected:
  FakeLoadingScreen loadingScreen_;
  // Set after the base's set-up, which registers the game's own services.
  std::optional<ScopedService<ShellService>> shell_;
  // The texture store, the sky and the world's entities note what they are asked; the rest of
  // each provider stays.
  struct LevelTextures : RenderProvider {
    void SetImagePath(const char* p) override { Asked().push_back(std::string("image:") + p); }
    void AddTexDictionary(const char* p) override { Asked().push_back(std::string("txd:") + p); }
    void LoadSkyDome(const char* p) override { Asked().push_back(std::string("sky:") + p); }
  } textures_;
  struct LevelEntities : WorldProvider {
    void PlaceDummiesOnGround() override { Asked().push_back("dummies"); }
  } entities_;
  // Optional, because the guards must be made in SetUp, after the base has registered its
  // services, and not when the fixture is constructed.
  std::optional<ScopedService<RenderService>> texturesGuard_;
  std::optional<ScopedService<WorldService>> entitiesGuard_;
  void SetUp() override {
    ModelTableTest::SetUp();
    shell_.emplace(&loadingScreen_);
    Shown().clear();
    Asked().clear();
    texturesGuard_.emplace(&textures_);
    entitiesGuard_.emplace(&entities_);
  }
  void TearDown() override {
    // The guards go in reverse order of their making and before the base's tear-down, which so
    // runs with the fakes out of the way.
    entitiesGuard_.reset();
    texturesGuard_.reset();
    shell_.reset();
    ModelTableTest::TearDown();
  }
};

TEST(LevelFileBytes, WriterMatchesHandWrittenText) {
  LevelFileWriter w;
  w.Comment("demo");
  w.Line("IMAGEPATH", "TXD\\ls");
  w.Line("IMGIDE", "Config\\defs");
  w.Exit();
  // Lines end in CR LF, a keyword and its argument are parted by one blank, and EXIT stands
  // without an argument.
  EXPECT_EQ(w.Text(), "# demo\r\nIMAGEPATH TXD\\ls\r\nIMGIDE Config\\defs\r\nEXIT\r\n");
}

TEST_F(LevelFileTest, KeywordsCommentsAndExit) {
  IdeBlockWriter ide;
  IdeObjectRecord r;
  r.index = 9, r.name = "crate", r.txd = "props";
  ide.Objects({r}, false, 9, 9);
  // Written with a slash but named "Config\defs" in the level file, so the loader has to accept
  // backslashes as separators.
  ASSERT_TRUE(WriteIdeArchive(root_ + "/Config/defs", {ide.Block()}));
  Put("Config/level.dat",
      "# comment line\n"
      "   IMAGEPATHX TXD\\ls\n"
      "TEXDICTION,TXD\\ls\\generic.txd\n"
      "COLFILE 0 coll\\world.col\n"
      "IMGIDE Config\\defs\n"
      "SKY_DOME blue\n"
      "SOMETHING else\n"
      "EXIT\n"
      "IMGIDE never\\read\n");
  CFileLoader::LoadLevel("Config/level.dat");
  // "IMAGEPATHX" counts as IMAGEPATH, its argument still from character 10
  // (so it keeps a blank); the comma reads as a blank.
  const std::vector<std::string> want = {"image: TXD\\ls", "txd:TXD\\ls\\generic.txd",
                                         "sky:\\MODELS\\SKYDOME\\blue.nif", "dummies"};
  // COLFILE and the unknown keyword leave no entry here. The sky's bare name "blue" is widened to
  // a full model path, and the dummies are placed once the lines are done.
  EXPECT_EQ(Asked(), want);
  // Model 9 exists only in the archive, so finding it shows that IMGIDE was carried out.
  EXPECT_NE(CModelInfo::GetModelInfo(9), nullptr);
  ASSERT_FALSE(Shown().empty());
  // Two titles occur: the level's path for its own lines, and the archive loader's name for the
  // archive it opens, which is checked apart.
  for (const auto& [title, message] : Shown()) {
    if (title == "CFileLoader::LoadIDEimage") {
      EXPECT_EQ(message, "Config\\defs");
      continue;
    }
    EXPECT_EQ(title, "Config/level.dat");
    EXPECT_NE(message.find("comment"), 0u);
    EXPECT_EQ(message.find("never"), std::string::npos);
  }
  // The first message is the second line of the file: the comment before it was not shown, and the
  // leading blanks are gone.
  EXPECT_EQ(Shown().front().second, "IMAGEPATHX TXD\\ls");
  EXPECT_EQ(Shown().back().second, "Done loading level");
}

TEST_F(LevelFileTest, MissingLevelFileIsReportedAndDefinesNothing) {
  CFileLoader::LoadLevel("Config/none.dat");
  EXPECT_TRUE(LogMentions("cannot be opened"));
  EXPECT_TRUE(Shown().empty());
  // With no file there is no message, not even the closing one, yet the dummies are still placed.
  EXPECT_EQ(Asked(), std::vector<std::string>{"dummies"});
}

TEST_F(LevelFileTest, DataLinesBlankControlsHighBytesAndCommas) {
  // The literals are split after \x01 and \xE9 because c and d are hex digits and would be taken
  // into the escapes. The two long lines sit at and beyond the 349 characters that one call can
  // return.
  Put("lines.txt", std::string("\t a,b\x01"
                               "c\xE9"
                               "d\r\n\r\n") +
                       std::string(349, 'x') + "\n" + std::string(360, 'y') + "\n");
  FileHandle f = FileOpen("lines.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(ReadDataLine(f), "a b c d");
  EXPECT_STREQ(ReadDataLine(f), "");
  EXPECT_EQ(std::string(ReadDataLine(f)), std::string(349, 'x'));
  EXPECT_STREQ(ReadDataLine(f), "");  // the line end left behind by a full buffer
  // 360 characters come back as 349 and then 11: a long line is split over calls, not cut off.
  EXPECT_EQ(std::string(ReadDataLine(f)), std::string(349, 'y'));
  EXPECT_EQ(std::string(ReadDataLine(f)), std::string(11, 'y'));
  // Null marks the end of the file, which keeps it apart from an empty line.
  EXPECT_EQ(ReadDataLine(f), nullptr);
  FileClose(f);
}

TEST(DataLineFromBuffer, LineEndsAndConsumedCounts) {
  struct Case {
    std::string text;
    uint32_t left;
    const char* line;
    uint32_t consumed;
  };
  // The count takes in skipped blanks and the line end: "ab,c" and CR LF make 6, two blanks, x and
  // LF make 4. A lone CR or a zero byte also ends a line and counts as one; with 2 bytes left,
  // "abc" yields "ab".
  const Case cases[] = {
      {"ab,c\r\nnext", 10, "ab c", 6},     {"  x\nz", 5, "x", 4}, {"x\ry", 3, "x", 2},
      {std::string("x\0y", 3), 3, "x", 2}, {"abc", 2, "ab", 2},   {"", 0, "", 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that fails to write the count is caught, even
    // for empty input.
    uint32_t used = 99;
    EXPECT_STREQ(ReadDataLineFromBuffer(c.text.data(), c.left, &used), c.line) << c.text;
    EXPECT_EQ(used, c.consumed) << c.text;
  }
  const std::string longLine(400, 'q');
  uint32_t used = 0;
  EXPECT_EQ(std::string(ReadDataLineFromBuffer(longLine.data(), 400, &used)),
            std::string(349, 'q'));
  // Of the 400 bytes, 51 stay unread for the next call.
  EXPECT_EQ(used, 349u);
}

}  // namespace

namespace {
// Acts as its own section and instance loader, whatever section is asked for, and counts the
// instances whose model is defined at that moment. A placement with an unknown model therefore
// shows up as a count too low.
struct CountInstances : IplFileFormat::IplLoader,
                        IplFileFormat::SectionLoader,
                        IplFileFormat::ObjectInstanceLoader {
  int count = 0;
  SectionLoader* GetSectionLoader(uint32_t) override { return this; }
  ObjectInstanceLoader* GetInstanceLoader(uint32_t) override { return this; }
  void LoadInstance(const IplFileFormat::Instance& r) override {
    count += CModelInfo::GetModelInfo(r.modelIndex) != nullptr;
  }
};

TEST_F(LevelFileTest, DemoLevelDefinesTheModelsItsPlacementsUse) {
  ASSERT_TRUE(BuildDemoLevel(root_));
  // Both level files are loaded before the placements are read, since LoadInstance looks the
  // models up in the table they fill.
  CFileLoader::LoadLevel("Config/Dat/default.dat");
  CFileLoader::LoadLevel("Config\\world.dat");
  EXPECT_EQ(Asked().front(), "image:TXD\\ls");
  for (const char* name :
       {"demo_box", "demo_tower", "nogo_demo_marker", "demo_shed", "walkable_demo_yard", "bike"})
    EXPECT_GE(CModelInfo::GetModelIndexByName(name), 500) << name;
  const CBaseModelInfo* bike = CModelInfo::GetModelInfo(CModelInfo::GetModelIndexByName("bike"));
  ASSERT_NE(bike, nullptr);
  // The kind is asserted first because the static_casts below are valid only for a vehicle record.
  ASSERT_EQ(bike->kind, kModelInfoVehicle);
  EXPECT_EQ(static_cast<const CVehicleModelInfo*>(bike)->vehicleClass, 1);
  EXPECT_FLOAT_EQ(static_cast<const CVehicleModelInfo*>(bike)->wheelScale, 0.6f);
  const std::pair<const char*, int> kWant[] = {
      {"demo_west.ipb", 12}, {"demo_east.ipb", 2}, {"demo_dorm.ipb", 2}};
  const std::vector<DemoStreamItem> items = DemoPlacementItems();
  // Asserted, as the loop indexes kWant by the item's position.
  ASSERT_EQ(items.size(), std::size(kWant));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].name, kWant[i].first);
    // A fresh counter for each item, so the counts do not add up across files.
    CountInstances counter;
    IplLoadContext ctx;
    ctx.wholeLoad = true;
    EXPECT_EQ(ReadBinaryIpl(counter, items[i].bytes.data(), items[i].bytes.size(), ctx),
              IplReadResult::kDone);
    EXPECT_EQ(counter.count, kWant[i].second) << items[i].name;
  }
}
}  // namespace

namespace {
TEST(DataLineFromBuffer, FileBufferAdvancesLineByLineAndStopsAtItsSize) {
  const char text[] = "a,b\r\n\n  c";
  CFileBuffer buffer;
  // The 9 characters are copied without their terminating zero, so the reader has to stop by size.
  buffer.data = new uint8_t[sizeof text - 1];
  std::memcpy(buffer.data, text, sizeof text - 1);
  buffer.size = sizeof text - 1;
  EXPECT_STREQ(buffer.ReadDataLine(), "a b");
  // "a,b" with CR LF is 5 bytes; the empty line then takes 1 and "  c" the last 3, which brings
  // the position to 9, the size.
  EXPECT_EQ(buffer.position, 5u);
  EXPECT_STREQ(buffer.ReadDataLine(), "");
  EXPECT_STREQ(buffer.ReadDataLine(), "c");
  EXPECT_EQ(buffer.position, buffer.size);
  // At the end this reader returns an empty string, not null, so a caller must compare position
  // with size to tell the end from a blank line.
  EXPECT_STREQ(buffer.ReadDataLine(), "");
  EXPECT_EQ(buffer.position, buffer.size);
}
}  // namespace
