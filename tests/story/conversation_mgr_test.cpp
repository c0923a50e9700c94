// The conversation manager: its participant list, the placement round the
// anchor, the start and end with what they save and put back, and the text
// table a tree file names.
#include "story/conversations/conversation_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/hud_service.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/case_names.h"
#include "world/entities/pools.h"

namespace {

// Tests the conversation manager from its two helpers up to whole conversations. Tables of cases
// drive ConversationTextTableName and ConversationPlacement, which need no peds.
// ConversationMgrTest then makes peds, puts them on the manager's participant list and goes
// through Start, Update and End, checking what is changed and put back. The list and the running
// state are static, so the fixture resets them on both sides of a test, and it keeps the peds in
// made_ to delete them before the pools close.
struct TableCase {
  const char* name;
  const char* tree;
  const char* table;
};
class ConversationTableNameTest : public ::testing::TestWithParam<TableCase> {};
TEST_P(ConversationTableNameTest, IsTheBaseNameWithoutItsExtension) {
  char out[64];
  ConversationTextTableName(GetParam().tree, out, sizeof out);
  EXPECT_STREQ(out, GetParam().table);
}
// Both kinds of slash part the folders, and the last one of either kind starts the name, so a path
// that mixes them still gives "conv". A name as short as "ab" has no room for an extension and
// gives an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, ConversationTableNameTest,
                         ::testing::Values(TableCase{"Default", "Act/dialog.act", "dialog"},
                                           TableCase{"BackslashThenSlash", "Act\\Sub/conv.act",
                                                     "conv"},
                                           TableCase{"NoFolder", "conv.act", "conv"},
                                           TableCase{"Backslash", "Act\\talk.act", "talk"},
                                           TableCase{"TooShort", "ab", ""}),
                         CaseName());

struct PlaceCase {
  const char* name;
  float x, y;
  bool moved;
  float wantX, wantY;
};
class ConversationPlacementTest : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(ConversationPlacementTest, KeepsParticipantsBetweenTheDistances) {
  const PlaceCase& c = GetParam();
  CVector target(-1.0f, -1.0f, -1.0f);
  // The anchor is at height 5 and the participant at 7, which shows that distance is measured
  // flat. At (0, 3) the flat distance is 3 and the ped stays, although in space it would be about
  // 3.6 and over the limit.
  EXPECT_EQ(ConversationPlacement(CVector(0.0f, 0.0f, 5.0f), CVector(c.x, c.y, 7.0f), 1.0f, 3.0f,
                                  &target),
            c.moved);
  // A case that does not move leaves its wanted position at 0, 0, which must not be compared.
  if (!c.moved) return;
  EXPECT_NEAR(target.x, c.wantX, 1e-5f);
  EXPECT_NEAR(target.y, c.wantY, 1e-5f);
  EXPECT_EQ(target.z, 7.0f) << "the height is the participant's own until the ground is found";
}
// Both limits are inclusive. A ped outside them is moved along its own direction: (6, 8) is 10
// away, so it is scaled by 3 / 10 to (1.8, 2.4), while (0, -0.5) is pushed out to (0, -1).
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationPlacementTest,
    ::testing::Values(PlaceCase{"TenAwayComesToThree", 10.0f, 0.0f, true, 3.0f, 0.0f},
                      PlaceCase{"TooCloseGoesToOne", 0.0f, -0.5f, true, 0.0f, -1.0f},
                      PlaceCase{"AtTheMinimumStays", 1.0f, 0.0f, false, 0, 0},
                      PlaceCase{"AtTheMaximumStays", 0.0f, 3.0f, false, 0, 0},
                      PlaceCase{"DiagonalKeepsItsDirection", 6.0f, 8.0f, true, 1.8f, 2.4f}),
    CaseName());

class ConversationMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that random numbers drawn during a test do not shift the sequence for the tests
    // after it.
    randomState_ = plat::CRandState();
    CPools::Initialise();
    ResetConversationMgrState();
    plat::SetLogMuted(true);
  }
  void TearDown() override {
    // The manager lets go of the peds first, then the peds are deleted, and the pools close last;
    // in another order something would still refer to what is already gone.
    ResetConversationMgrState();
    for (CPed* p : made_) delete p;
    CPools::ShutDown();
    plat::CSRand(randomState_);
    plat::SetLogMuted(false);
  }
  // The fixture owns the ped through made_. A test that deletes one itself has to take it off that
  // list.
  CPed* Make(float x, float y) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    made_.push_back(p);
    p->SetPosition(CVector(x, y, 0.0f));
    return p;
  }
  std::vector<CPed*> made_;
  uint32_t randomState_ = 0;
};

TEST_F(ConversationMgrTest, TheListHoldsEightAndCountsOnlyWhileActive) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CConversationMgr::AddParticipant(Make(0, 0)), i);
  CPed* ninth = Make(0, 0);
  // The eight slots are 0 to 7, so the answer 8 means that the list was full. The count stays at 8
  // and the ninth ped is not on it.
  EXPECT_EQ(CConversationMgr::AddParticipant(ninth), 8);
  EXPECT_EQ(CConversationMgr::GetParticipantCount(), 8);
  EXPECT_FALSE(CConversationMgr::IsParticipant(made_[0])) << "no conversation runs";
  CConversationMgr::ClearParticipants();
  EXPECT_EQ(CConversationMgr::GetParticipantCount(), 0);
}

TEST_F(ConversationMgrTest, StartPlacesTurnsAndTargetsAndEndPutsThemBack) {
  CPed* leader = Make(0.0f, 0.0f);
  CPed* other = Make(10.0f, 0.0f);
  // The two peds start with different origins, so the end has to restore what each one had and
  // cannot just write a common default.
  other->createdBy = kPedCreatedScript;
  ASSERT_FALSE(CConversationMgr::Start("Act/dialog.act", "/Global/None")) << "no participants";
  EXPECT_FALSE(CConversationMgr::IsActive());

  CConversationMgr::StartWithTwo(leader, other, "Act/dialog.act", "/Global/None");
  ASSERT_TRUE(CConversationMgr::IsActive()) << "it runs whatever the node did";
  // The leader at 0 is the anchor and stays put. The other ped comes in from 10 to the greatest
  // distance allowed, which leaves the centre halfway between them.
  EXPECT_NEAR(other->GetPosition().x, kConversationMaxDistance, 1e-4f);
  EXPECT_NEAR(CConversationMgr::GetCentre().x, kConversationMaxDistance / 2, 1e-4f);
  EXPECT_TRUE(CConversationMgr::IsParticipant(other));
  EXPECT_TRUE(CConversationMgr::IsParticipantEntity(other->AsEntity()));
  EXPECT_EQ(leader->createdBy, kPedCreatedMission);
  EXPECT_EQ(other->createdBy, kPedCreatedMission);
  EXPECT_EQ(leader->grapplePartner, other);
  EXPECT_FALSE(CConversationMgr::Start("Act/dialog.act", "/Global/None")) << "one at a time";

  // Switched off while the conversation runs, so the check after End can see it switched on again.
  CConversationMgr::SetMovePeds(false);
  CConversationMgr::End();
  EXPECT_FALSE(CConversationMgr::IsActive());
  EXPECT_FALSE(CConversationMgr::IsParticipant(other));
  EXPECT_TRUE(CConversationMgr::s_movePeds) << "every end puts placement back on";
  EXPECT_EQ(leader->createdBy, kPedCreatedAmbient);
  EXPECT_EQ(other->createdBy, kPedCreatedScript);
  EXPECT_EQ(leader->grapplePartner, nullptr);
  EXPECT_EQ(CConversationMgr::GetParticipantCount(), 2) << "the list survives the end";
}

TEST_F(ConversationMgrTest, EachParticipantStartsListeningAndNeutralUntilItsStanceIsSet) {
  CPed* a = Make(0, 0);
  CPed* b = Make(1, 0);
  CConversationMgr::AddParticipant(a);
  CConversationMgr::AddParticipant(b);
  StoryProvider story;
  // Starting at -1 makes a query that answers true without writing its result fail the checks
  // below.
  int32_t status = -1, mood = -1;
  ASSERT_TRUE(story.ConversationStatus(b, &status));
  ASSERT_TRUE(story.ConversationMood(b, &mood));
  EXPECT_EQ(status, kConversationListening);
  EXPECT_EQ(mood, kConversationNeutral);
  // Index 1 is the second ped added, b. Index 2 is refused because just two peds are on the list.
  EXPECT_TRUE(story.SetConversationStance(1, kConversationCheering, kConversationAggressive));
  EXPECT_FALSE(story.SetConversationStance(2, 1, 1)) << "an empty slot";
  EXPECT_FALSE(story.SetConversationStance(-1, 1, 1));
  story.ConversationStatus(b, &status);
  story.ConversationMood(b, &mood);
  EXPECT_EQ(status, kConversationCheering);
  EXPECT_EQ(mood, kConversationAggressive);
  EXPECT_FALSE(story.ConversationStatus(Make(5, 5), &status)) << "not on the list";
  CConversationMgr::ClearParticipants();
  // The same ped comes back as the first entry and listens again, so the stance belongs to the
  // entry in the list and not to the ped.
  CConversationMgr::AddParticipant(b);
  story.ConversationStatus(b, &status);
  EXPECT_EQ(status, kConversationListening) << "a new list starts afresh";
}

// Which conversation table is loaded, as the text database would hold it.
struct TableHud : HudService {
  // The name is copied into a string, so the check does not depend on how long the caller's buffer
  // lives.
  void LoadConversationTable(const char* name) override { loaded = name; }
  void UnloadConversationTable() override { loaded = "(none)"; }
  std::string loaded = "(none)";
};

TEST_F(ConversationMgrTest, TheTreeFilesTableIsLoadedWhileTheConversationRuns) {
  TableHud hud;
  ScopedService<HudService> guard{&hud};
  CConversationMgr::AddParticipant(Make(0.0f, 0.0f));
  // A null node does not stop the start: the table is still loaded, and it stays until End unloads
  // it.
  CConversationMgr::Start("Act\\Sub/conv.act", nullptr);
  EXPECT_EQ(hud.loaded, "conv");
  CConversationMgr::End();
  EXPECT_EQ(hud.loaded, "(none)");
}

TEST_F(ConversationMgrTest, OneParticipantIsNotMovedAndWithoutMovePedsNobodyIs) {
  CPed* alone = Make(4.0f, 4.0f);
  CConversationMgr::AddParticipant(alone);
  CConversationMgr::Start("Act/dialog.act", nullptr);
  EXPECT_TRUE(CConversationMgr::IsActive());
  EXPECT_EQ(alone->GetPosition().x, 4.0f);
  EXPECT_EQ(alone->grapplePartner, nullptr);
  CConversationMgr::End();

  // The first ped is still on the list after End, so this makes two, 16 apart. That is further
  // than a conversation allows, and the ped would be moved if placement were on.
  CPed* far = Make(20.0f, 4.0f);
  CConversationMgr::AddParticipant(far);
  // Has to come after the previous End, which turns placement back on, and before the Start it is
  // meant for.
  CConversationMgr::SetMovePeds(false);
  CConversationMgr::Start("Act/dialog.act", nullptr);
  EXPECT_EQ(far->GetPosition().x, 20.0f);
  CConversationMgr::End();
}

TEST_F(ConversationMgrTest, ALongOrMissingTreeFileIsRefused) {
  CConversationMgr::AddParticipant(Make(0, 0));
  EXPECT_FALSE(CConversationMgr::Start(nullptr, "/Global/A"));
  // A name of 100 characters is refused as a whole and not cut to fit, so the tree file still
  // reads as the default afterwards.
  EXPECT_FALSE(CConversationMgr::Start(std::string(100, 'a').c_str(), "/Global/A"));
  EXPECT_FALSE(CConversationMgr::IsActive());
  EXPECT_STREQ(CConversationMgr::GetTreeFile(), kConversationDefaultTree);
}

TEST_F(ConversationMgrTest, TheConversationEndsWhenTheLeaderRunsOutOfNodes) {
  CConversationMgr::AddParticipant(Make(0, 0));
  CConversationMgr::Start("Act/dialog.act", "/Global/None");
  ASSERT_TRUE(CConversationMgr::IsActive());
  // Start leaves the conversation active even though the node was not found. It is the first
  // update that sees the leader has nothing to play and ends it.
  CConversationMgr::Update();
  EXPECT_FALSE(CConversationMgr::IsActive()) << "no node was found to play";
}

TEST_F(ConversationMgrTest, ALeaderDeletedMidConversationEndsItWithoutBeingTouched) {
  CPed* leader = Make(0.0f, 0.0f);
  CPed* other = Make(2.0f, 0.0f);
  other->createdBy = kPedCreatedScript;
  CConversationMgr::StartWithTwo(leader, other, "Act/dialog.act", "/Global/None");
  ASSERT_TRUE(CConversationMgr::IsActive());
  // The leader was made first, so it is the front entry. It has to leave made_ before the delete,
  // or TearDown would delete it a second time.
  made_.erase(made_.begin());
  delete leader;
  // The manager has to notice that the leader is gone without reading the freed ped, and still
  // restore the one who remains.
  CConversationMgr::Update();
  EXPECT_FALSE(CConversationMgr::IsActive());
  EXPECT_EQ(other->createdBy, kPedCreatedScript) << "the ped still here is put back";
}

TEST_F(ConversationMgrTest, TheDialogCastIsTheRunningConversationsParticipants) {
  // Puts a real StoryProvider behind svc::Story(), so the lookups below go the way other code's
  // would.
  ScopedProvider<StoryService, StoryProvider> story;
  CPed* leader = Make(0.0f, 0.0f);
  CPed* other = Make(2.0f, 0.0f);
  CConversationMgr::StartWithTwo(leader, other, "Act/dialog.act", "/Global/None");
  ASSERT_TRUE(CConversationMgr::IsActive());
  ASSERT_NE(other->animModel, nullptr);
  EXPECT_EQ(svc::Story().DialogCastModel(1), other->animModel);
  // Index 5 is past the two participants and gives null.
  EXPECT_EQ(svc::Story().DialogCastModel(5), nullptr);
  CConversationMgr::End();
  // The list outlives the end of a conversation, yet index 0 gives null now, so the cast depends
  // on a running conversation and not on the list alone.
  EXPECT_EQ(svc::Story().DialogCastModel(0), nullptr);
}

}  // namespace
