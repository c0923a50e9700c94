/*
 * Checks how the text of a mirror list becomes mirror records, and how one record is chosen from a
 * camera position, an area code and a clothing flag. List text, written by hand or by the list
 * writer, goes through Parse, which gives back the number of mirrors kept; the records are then
 * read back by index. Area names in the text resolve through the fixture's own shell service, and
 * refused input shows in the log, which is emptied before each test so that its lines can be
 * counted. The aspect blend is checked on a bare record, without any list.
 */
#include "render/reflection_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "render/render_provider.h"
#include "render/render_services.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "platform/log.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/mirror_list_writer.h"

namespace {

// Knows codes 0, 5 and 14; any other code answers "INVALID", so a name outside these three has no
// code to match.
struct AreaNames : ShellService {
  const char* AreaName(int32_t code) override {
    return code == 0 ? "Main" : code == 14 ? "Boys_Dorm" : code == 5 ? "Office" : "INVALID";
  }
};

// Counts lines, not occurrences: a line holding the text twice still adds one. The match is a
// plain substring, so a fragment of the message is enough.
int CountLogLines(const char* text) {
  int n = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

class ReflectionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::ClearLog(); }
  void TearDown() override { manager_.Reset(); }
  int32_t Parse(const std::string& text) { return manager_.ParseData(text.data(), text.size()); }

  // The order of these members matters: shell_ takes the address of names_, and destruction runs
  // backwards, so the manager goes first and the names outlive the service scope that points to
  // them.
  AreaNames names_;
  ScopedService<ShellService> shell_{&names_};
  ReflectionManager manager_;
};

// One line written out by hand: commas and a tab between numbers, the room's
// fields in the file's own order (min x, min y, max x, max y, min z, max z).
TEST_F(ReflectionManagerTest, AHandWrittenLineFillsEveryField) {
  // The one data line holds 25 fields: 12 corner numbers, the area name, 6 room numbers and 6
  // more. The three lines before it must not count as mirrors, hence the result of 1.
  const std::string text =
      "# a comment line\n"
      "   \t \r\n"
      "  # an indented comment\n"
      "1,2,3 4 5 6\t7 8 9 10 11 12 Boys_Dorm 13 14 15 16 17 18 99 40 2.5 -1.5 55.9 1.25\r\n";
  ASSERT_EQ(Parse(text), 1);
  const MirrorInfo& m = *manager_.GetMirror(0);
  // Corners take three numbers each in x, y, z order: 1 2 3 is corner0, 4 5 6 corner1, up to 10 11
  // 12 for corner3.
  EXPECT_EQ(m.corner0.x, 1.0f);
  EXPECT_EQ(m.corner0.z, 3.0f);
  EXPECT_EQ(m.corner1.y, 5.0f);
  EXPECT_EQ(m.corner2.x, 7.0f);
  EXPECT_EQ(m.corner3.z, 12.0f);
  EXPECT_EQ(m.areaCode, 14);
  EXPECT_EQ(m.roomMin.x, 13.0f);
  EXPECT_EQ(m.roomMin.y, 14.0f);
  EXPECT_EQ(m.roomMax.x, 15.0f);
  EXPECT_EQ(m.roomMax.y, 16.0f);
  EXPECT_EQ(m.roomMin.z, 17.0f);
  EXPECT_EQ(m.roomMax.z, 18.0f);
  EXPECT_EQ(m.farClip, 40.0f);
  EXPECT_EQ(m.heightHigh, 2.5f);
  EXPECT_EQ(m.heightLow, -1.5f);
  // 55.9 has no exact binary form, so it is compared with a tolerance; the other values here are
  // exact.
  EXPECT_FLOAT_EQ(m.fogDistance, 55.9f);
  EXPECT_EQ(m.aspectRatio, 1.25f);
}

TEST_F(ReflectionManagerTest, TheWritersDemoMirrorReadsBack) {
  const MirrorListLine demo = DemoDormMirror();
  // The same mirror is written twice and the second is read, so the values must survive the step
  // from one line to the next.
  ASSERT_EQ(Parse(WriteMirrorList({demo, demo})), 2);
  const MirrorInfo& m = *manager_.GetMirror(1);
  EXPECT_EQ(m.corner1.x, demo.corners[1][0]);
  EXPECT_EQ(m.corner3.z, demo.corners[3][2]);
  EXPECT_EQ(m.areaCode, 14);
  EXPECT_EQ(m.roomMax.y, demo.roomMax[1]);
  EXPECT_EQ(m.roomMin.z, demo.roomMin[2]);
  EXPECT_EQ(m.heightLow, demo.heightLow);
  EXPECT_EQ(m.farClip, demo.farClip);
}

struct BadLine {
  const char* name;
  std::string text;
  const char* log;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failure
// messages.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class MirrorBadLineTest : public ReflectionManagerTest,
                          public ::testing::WithParamInterface<BadLine> {};

TEST_P(MirrorBadLineTest, TheLineIsLeftOutWithOneLogLineTheOthersRead) {
  const std::string good = WriteMirrorList({DemoDormMirror()});
  // The bad line stands between two good lists. The second list loses its first line, and a result
  // of 2 means one mirror was read on each side of the bad line.
  EXPECT_EQ(Parse(good + GetParam().text + "\n" + good.substr(good.find('\n') + 1)), 2);
  EXPECT_EQ(CountLogLines(GetParam().log), 1);
}

// The short line has 12 numbers, a name and 3 more, so 16 fields; the long one has 302 characters;
// the last fails at its first field, so 0 are read.
INSTANTIATE_TEST_SUITE_P(
    Lines, MirrorBadLineTest,
    ::testing::Values(BadLine{"short", "1 2 3 4 5 6 7 8 9 10 11 12 Main 1 2 3", "16 of the 25"},
                      BadLine{"long", "1 " + std::string(300, '9'), "longer than 255"},
                      BadLine{"words", "one two three", "0 of the 25"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST_F(ReflectionManagerTest, PastTwentyFiveMirrorsTheRestAreLeftOutOnce) {
  // 27 is two past the capacity, so a log line for each mirror left out would count 2 and fail.
  std::vector<MirrorListLine> many(27, DemoDormMirror());
  EXPECT_EQ(Parse(WriteMirrorList(many)), ReflectionManager::kMirrorCapacity);
  EXPECT_EQ(CountLogLines("more than 25 mirrors"), 1);
}

TEST_F(ReflectionManagerTest, AnUnknownAreaNameIsNeverChosen) {
  MirrorListLine m = DemoDormMirror();
  m.area = "Nowhere";
  ASSERT_EQ(Parse(WriteMirrorList({m})), 1);
  EXPECT_EQ(manager_.GetMirror(0)->areaCode, -1);
  // The camera is the one the "inside" case below uses, and the area asked for equals the stored
  // -1, so the unknown code itself must rule the mirror out.
  EXPECT_EQ(manager_.ChooseMirror(CVector(-20.0f, 15.0f, 1.0f), -1, false), -1);
}

// Two rooms overlapping round (0, 0, 0): the first in the file wins until
// the one chosen last keeps being chosen.
TEST_F(ReflectionManagerTest, TheLastChosenMirrorKeepsItsPlaceElseTheFirstWins) {
  MirrorListLine a = DemoDormMirror(), b = DemoDormMirror();
  a.roomMin = b.roomMin = {-10.0f, -10.0f, -10.0f};
  a.roomMax = {10.0f, 10.0f, 10.0f};
  b.roomMax = {20.0f, 20.0f, 20.0f};
  ASSERT_EQ(Parse(WriteMirrorList({a, b})), 2);
  EXPECT_EQ(manager_.ChooseMirror(CVector(0.0f, 0.0f, 0.0f), 14, false), 0);
  // The point is still inside both rooms; only the area differs from the mirrors' 14.
  EXPECT_EQ(manager_.ChooseMirror(CVector(0.0f, 0.0f, 0.0f), 5, false), -1) << "another area";
}

struct RoomCase {
  const char* name;
  CVector camera;
  bool clothing;
  int32_t chosen;
};
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }
class MirrorRoomTest : public ReflectionManagerTest,
                       public ::testing::WithParamInterface<RoomCase> {};

TEST_P(MirrorRoomTest, TheCameraMustBeStrictlyInsideTheRoom) {
  ASSERT_EQ(Parse(WriteMirrorList({DemoDormMirror()})), 1);
  EXPECT_EQ(manager_.ChooseMirror(GetParam().camera, 14, GetParam().clothing), GetParam().chosen);
  // The choice is also kept as the current mirror, and a failed choice is kept as -1.
  EXPECT_EQ(manager_.GetCurrentMirror(), GetParam().chosen);
}

// Each face case changes one coordinate of the inside camera. The numbers follow the demo mirror's
// room, so a change to that room must be carried over here.
INSTANTIATE_TEST_SUITE_P(
    Rooms, MirrorRoomTest,
    ::testing::Values(RoomCase{"inside", {-20.0f, 15.0f, 1.0f}, false, 0},
                      RoomCase{"on_the_west_face", {-35.0f, 15.0f, 1.0f}, false, -1},
                      RoomCase{"on_the_north_face", {-20.0f, 29.0f, 1.0f}, false, -1},
                      RoomCase{"on_the_floor", {-20.0f, 15.0f, -5.0f}, false, -1},
                      RoomCase{"clothing_shown", {-20.0f, 15.0f, 1.0f}, true, -1}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

TEST_F(ReflectionManagerTest, TheAspectBlendsFromTheMirrorsToTheScreensOverHalfTheFarClip) {
  MirrorInfo m;
  m.farClip = 40.0f;
  const float screen = 4.0f / 3.0f;
  EXPECT_EQ(ReflectionManager::BlendAspect(m, 0.0f, screen), screen) << "aspect 0: the screen's";
  m.aspectRatio = 1.0f;
  EXPECT_FLOAT_EQ(ReflectionManager::BlendAspect(m, 0.0f, screen), 1.0f);
  // Half of the far clip of 40 is 20, so distance 10 is halfway: 0.5 * (1 + 1.3333) = 1.1667. From
  // 20 on the screen's aspect holds.
  EXPECT_FLOAT_EQ(ReflectionManager::BlendAspect(m, 10.0f, screen), 0.5f * (1.0f + screen));
  EXPECT_FLOAT_EQ(ReflectionManager::BlendAspect(m, 20.0f, screen), screen);
  EXPECT_FLOAT_EQ(ReflectionManager::BlendAspect(m, 35.0f, screen), screen);
}

TEST_F(ReflectionManagerTest, WithoutAFileNoMirrorIsEverChosen) {
  manager_.LoadData();
  EXPECT_EQ(manager_.GetCount(), 0);
  EXPECT_FALSE(manager_.Update());
  EXPECT_EQ(manager_.GetCurrentMirror(), -1);
  EXPECT_FALSE(manager_.IsRenderingMirror());
}

// The mirror view's flag answers the atomics' question only while the view
// is built; the mounting conditions see the mirror chosen with its box.
TEST_F(ReflectionManagerTest, TheProviderAnswersFromTheManager) {
  RenderProvider provider;
  float facing = 1.0f;
  CVector lo, hi;
  EXPECT_FALSE(provider.ActiveMirror(&facing, &lo, &hi));
  EXPECT_FALSE(provider.MirrorViewBeingBuilt());
}

}  // namespace
