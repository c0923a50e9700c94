/*
 * Checks cover profiles from text to stored record, then the cover points that peds choose from.
 * The text is parsed directly or loaded by CCoverManager::Init from a temporary data root; points
 * are added for a script, scored for a ped and drawn at random by score, while Update frees points
 * whose hold has run out. The manager's data is static, so the fixtures release it to keep one
 * test's profiles and points out of the next.
 */
#include "ai/population/cover_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/ped_cover_writer.h"

namespace {

std::vector<CoverProfile> Parse(const std::string& text) {
  std::vector<CoverProfile> out;
  ParseCoverProfiles(text.data(), static_cast<uint32_t>(text.size()), out);
  return out;
}

// One line, laid out byte by byte as a profile is stored.
TEST(CoverProfileFile, AProfileLineFillsTheStoredRecord) {
  const auto p = Parse("Guard 0.5 12 2 1 4 0.25 0.2 2 3 1 4 1\r\n");
  ASSERT_EQ(p.size(), 1u);
  // The 72 bytes are a 24-byte name, seven 4-byte floats, four 4-byte integers and a last four
  // bytes that begin with the flag. Numbers are little-endian: 0.5 is 0x3F000000 and is stored as
  // 00 00 00 3F. The comparison also covers the bytes after the name, so the parser must leave
  // them zero.
  const uint8_t expected[72] = {
      'G',  'u',  'a',  'r',  'd',  0,    0,    0,    0,    0,    0,    0,     // name
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     //
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x41, 0x00, 0x00, 0x00, 0x40,  // 0.5 12 2
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0x3E,  // 1 4 0.25
      0xCD, 0xCC, 0x4C, 0x3E, 2,    0,    0,    0,    3,    0,    0,    0,     // 0.2 2 3
      1,    0,    0,    0,    4,    0,    0,    0,    1,    0,    0,    0};    // 1 4 flag
  EXPECT_EQ(std::memcmp(&p[0], expected, sizeof expected), 0);
}

TEST(CoverProfileFile, OmittedValuesKeepTheirDefaults) {
  // Only the first two values are written; the other five floats, the four integers and the flag
  // must come from the defaults.
  const auto p = Parse(WritePedCover({{"Skirmish", {0.75f, 8.0f}, {}}}));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_STREQ(p[0].name, "Skirmish");
  const float values[7] = {0.75f, 8.0f, 3.0f, 1.0f, 5.0f, 0.2f, 0.2f};
  for (int32_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(p[0].values[i], values[i]) << i;
  const int32_t ints[4] = {1, 3, 1, 3};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p[0].ints[i], ints[i]) << i;
  EXPECT_EQ(p[0].flag, 0);
}

TEST(CoverProfileFile, CommentsBlankLinesAndCommasAreSkipped) {
  std::string text = WritePedCover(DemoPedCover(), true);
  // Three kinds of line that must yield no profile are put in front: an empty one, an indented
  // comment and one holding just a tab.
  text = "\r\n   # a note\r\n\t\r\n" + text;
  const auto p = Parse(text);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_STREQ(p[0].name, "Guard");
  EXPECT_FLOAT_EQ(p[0].values[1], 12.0f);
  EXPECT_EQ(p[0].ints[3], 4);
  EXPECT_STREQ(p[1].name, "Skirmish");
}

// Of the 40 letters 23 are kept, leaving room for the terminator in the 24-byte field. The rest of
// the word must still be skipped, or it would be taken for the first value.
TEST(CoverProfileFile, ALongNameIsCutAndItsValuesStillRead) {
  const std::string name(40, 'N');
  const auto p = Parse(name + " 9 8\n");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(std::strlen(p[0].name), 23u);
  EXPECT_FLOAT_EQ(p[0].values[0], 9.0f);
  EXPECT_FLOAT_EQ(p[0].values[1], 8.0f);
  // A line past 350 characters is cut, never run past.
  const auto q = Parse(std::string(1000, 'x') + " 1\n");
  ASSERT_EQ(q.size(), 1u);
  // The cut at 350 characters drops the 1 at the end of the line, so the first value stays at its
  // default of 0.5.
  EXPECT_FLOAT_EQ(q[0].values[0], 0.5f);
}

TEST(CoverProfileFile, EmptyTextHasNoProfiles) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("# only a comment\n\n").empty());
}

class CoverFileTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    ReleaseCoverData();
    TempDataRootTest::TearDown();
  }
};

// Lookup is by the whole name with its case: neither another case nor a prefix matches. After the
// release the name is unknown, so a pointer found earlier must not be used any longer.
TEST_F(CoverFileTest, InitReadsTheProfilesAndFindsThemByExactName) {
  Put("Config/Dat/PedCover.dat", WritePedCover(DemoPedCover()));
  CCoverManager::Init();
  EXPECT_EQ(CCoverManager::ProfileCount(), 2);
  const CoverProfile* p = CCoverManager::FindProfile("Skirmish");
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->values[1], 8.0f);
  EXPECT_EQ(CCoverManager::FindProfile("skirmish"), nullptr);
  EXPECT_EQ(CCoverManager::FindProfile("Skirm"), nullptr);
  ReleaseCoverData();
  EXPECT_EQ(CCoverManager::FindProfile("Skirmish"), nullptr);
}

// Init on an absent file is no error; the manager is simply left empty.
TEST_F(CoverFileTest, AMissingFileLeavesNoProfiles) {
  CCoverManager::Init();
  EXPECT_EQ(CCoverManager::ProfileCount(), 0);
  EXPECT_EQ(CCoverManager::FindProfile("Guard"), nullptr);
}

// Releases cover data before each test as well as after it, so points or profiles left by an
// earlier test cannot join the draw. The peds' AI data goes before the base fixture is torn down.
class CoverManagerTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    ReleaseCoverData();
  }
  void TearDown() override {
    ReleaseCoverData();
    ReleaseAllPedAI();
    AiWorldTest::TearDown();
  }
  // Adds a point for script 7 that aims from where it stands. The result is used unchecked, so a
  // test must stay below the manager's limit of fifty points.
  CoverPoint* Point(const CVector& at, float heading = 0.0f) {
    CoverPoint* p = CCoverManager::AddCoverPoint(7);
    p->position = p->aimPoint = at;
    p->heading = heading;
    return p;
  }
  void Neighbour(CPed* ped, CPed* n) { ped->nearbyPeds[ped->nearbyCount++].Set(n); }
  ScopedProvider<AIService, AIProvider> ai_;
};

struct ScoreCase {
  const char* name;
  float pointDistance;
  float targetBearingDeg;  // of the target seen from the point, against its heading
  bool chosen;
};
class CoverScoreTest : public CoverManagerTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(CoverScoreTest, TooFarOrFacingAwayIsNeverChosen) {
  const ScoreCase& c = GetParam();
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CoverPoint* p = Point(CVector(0, c.pointDistance, 1));  // faces +y
  const float a = c.targetBearingDeg * kPi / 180.0f;
  // Puts the foe 5 units from the point, with the bearing measured from +y towards -x. At 80
  // degrees the offset is about (-4.9, 0.9), still just ahead of the point; at 100 degrees it
  // falls behind its side line.
  CPed* foe = MakePed(p->position + CVector(-std::sin(a) * 5.0f, std::cos(a) * 5.0f, 0), 0.0f, 2);
  ped->SetTarget(foe);
  // The choice is a random draw, so it is repeated; with a single point every draw must give the
  // same answer.
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(CCoverManager::ChooseCover(ped) == p, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Points, CoverScoreTest,
                         ::testing::Values(ScoreCase{"Near", 5.0f, 0.0f, true},
                                           ScoreCase{"TwentyFiveAway", 25.0f, 0.0f, false},
                                           ScoreCase{"AimEightyDegrees", 5.0f, 80.0f, true},
                                           ScoreCase{"AimHundredDegrees", 5.0f, 100.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverManagerTest, NeighboursBlockOrAddToAPoint) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f, 1);
  CoverPoint* p = Point(CVector(0, 4, 1));
  const float alone = CCoverManager::ScoreCoverPoint(ped, *p);
  EXPECT_FLOAT_EQ(alone, 30.0f);  // (10 - 4) x 5
  CPed* mate = MakePed(CVector(2, 4, 1), 0.0f, 1);
  Neighbour(ped, mate);
  EXPECT_FLOAT_EQ(CCoverManager::ScoreCoverPoint(ped, *p), alone + 18.0f);
  CPed* foe = MakePed(CVector(-5, 4, 1), 0.0f, 2);
  ped->SetAttitudeToType(2, 0);
  Neighbour(ped, foe);
  // A foe 5 units from the point outweighs the 48 reached so far and makes the score negative,
  // which rules the point out even though it is the only one.
  EXPECT_LT(CCoverManager::ScoreCoverPoint(ped, *p), 0.0f);
  EXPECT_EQ(CCoverManager::ChooseCover(ped), nullptr);
  // Farther off an enemy adds its distance.
  foe->SetPositionXYZ(-10, 4, 1);
  EXPECT_FLOAT_EQ(CCoverManager::ScoreCoverPoint(ped, *p), alone + 18.0f + 10.0f);
  // Anyone standing on the point blocks it.
  mate->SetPositionXYZ(0, 4.5f, 1);
  // The blocking wins over any bonus: half a unit from the point, the same mate that added 18 now
  // makes it unusable.
  EXPECT_LT(CCoverManager::ScoreCoverPoint(ped, *p), 0.0f);
}

TEST_F(CoverManagerTest, AWeightOfZeroIsNeverACandidate) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CoverPoint* p = Point(CVector(0, 2, 1));
  // At 2 units the point would be worth (10 - 2) x 5 = 40, so nothing but the weight keeps it out.
  p->weight = 0.0f;
  EXPECT_EQ(CCoverManager::ChooseCover(ped), nullptr);
  p->weight = 1.0f;
  EXPECT_EQ(CCoverManager::ChooseCover(ped), p);
}

// A point is closed to a ped while another one is its user and the hold runs. Once the full 1000
// ms have passed, Update clears the user and the point is open again.
TEST_F(CoverManagerTest, AHeldPointWaitsForItsHoldTime) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(10, 0, 1), 0.0f);
  CoverPoint* p = Point(CVector(0, 2, 1));
  p->user.Set(other);
  p->holdTimer.Start(1000);
  EXPECT_EQ(CCoverManager::ChooseCover(ped), nullptr);
  p->user.Set(ped);
  EXPECT_EQ(CCoverManager::ChooseCover(ped), p);  // its own point stays open to it
  p->user.Set(other);
  CFrameTimer::m_gameTimeMs += 1000;
  CCoverManager::Update();
  EXPECT_EQ(p->user.Get(), nullptr);
  EXPECT_EQ(CCoverManager::ChooseCover(ped), p);
}

// The scores are (10 - 1) x 5 = 45 and (10 - 9) x 5 = 5, so the nearer point should win 45 of 50
// draws, about 900 in 1000. The limits of 850 and 950 lie some five standard deviations away,
// which leaves room for chance.
TEST_F(CoverManagerTest, DrawsFollowTheScores) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CoverPoint* nearer = Point(CVector(0, 1, 1));   // 45
  CoverPoint* farther = Point(CVector(0, 9, 1));  // 5
  int32_t nearCount = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    CoverPoint* c = CCoverManager::ChooseCover(ped);
    ASSERT_TRUE(c == nearer || c == farther);
    nearCount += c == nearer;
  }
  EXPECT_GT(nearCount, 850);
  EXPECT_LT(nearCount, 950);
  // A tether that leaves the nearer point out gives the farther one.
  ped->tether.SetToPoint(CVector(0, 9, 1), 2.0f);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(CCoverManager::ChooseCover(ped), farther);
}

// Script 1 gets 30 points and script 2 the 20 that still fit; the last ten calls return null.
// Removing script 1 leaves those 20 and makes room again.
TEST_F(CoverManagerTest, ScriptsOwnTheirPointsAndFiftyIsTheMost) {
  for (int32_t i = 0; i < 60; ++i) {
    CoverPoint* p = CCoverManager::AddCoverPoint(i < 30 ? 1 : 2);
    EXPECT_EQ(p != nullptr, i < 50) << i;
  }
  EXPECT_EQ(CCoverManager::CoverPointCount(), 50);
  svc::AI().RemoveCoverPoints(1);
  EXPECT_EQ(CCoverManager::CoverPointCount(), 20);
  CoverPoint* p = CCoverManager::AddCoverPoint(3);
  EXPECT_TRUE(CCoverManager::IsCoverPoint(p));
  CCoverManager::RemoveScriptCover(3);
  // After the removal the pointer serves only as a value to ask about; it must not be read
  // through.
  EXPECT_FALSE(CCoverManager::IsCoverPoint(p));
}

}  // namespace
