// The point-of-interest tracks over real POIs, their groups and the AI's
// answers; the peds' movement orders and the speech manager are recorded.
#include "acttree/controller/poi_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "ai/population/ped_group.h"
#include "app/core/frame_timer.h"
#include "gameplay/poi_manager.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "services/story_service.h"
#include "services/track_speech_request.h"
#include "tests/ai/errand_track_support.h"
#include "world/entities/points_of_interest.h"

namespace {

constexpr int32_t kSeatSlot = 20;

// The AI with its POI groups switched on; the member update only puts the
// ped in place (or not) as the test says.
struct GroupsOnAI : AIProvider {
  bool POIGroupsEnabled() override { return true; }
  bool UpdatePOIGroupMember(CPed* ped) override {
    ++memberUpdates;
    ped->SetPedFlag(kPedFlagPoiGroupLink, inPlace ? 1 : 0);
    return true;
  }
  bool inPlace = true;
  int32_t memberUpdates = 0;
};

struct POIPeds : FakeMover {
  bool IsAmbient(CPed* p) override { return p && p->IsAmbient(); }
  bool CreatedBy(CPed* p, uint8_t* by) override {
    if (!p) return false;
    *by = p->createdBy;
    return true;
  }
  PedActionRequests* ActionRequests(CPed* p) override { return p ? p->Requests() : nullptr; }
  int32_t PedModelIndex(const CPed* p) override { return p ? p->modelIndex : -1; }
  bool PlayerPosition(CVector& out) override {
    if (!player) return false;
    out = player->GetPosition();
    return true;
  }
  void SetLookAtPoint(CPed*, const CVector& at) override { lookAt = at; }
  CVector lookAt{9, 9, 9};
};

struct Speech : AudioService {
  bool CanSpeak(CEntity*, int32_t) override { return true; }
  int32_t RequestTrackSpeech(const TrackSpeechRequest& r) override {
    said.push_back(r.event);
    return 0;
  }
  std::vector<int32_t> said;
};

struct Speaking : StoryService {
  bool IsSpeaking(CPed* p) override { return p && p == speaker; }
  CPed* speaker = nullptr;
};

class POITracksTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    ClearPedPOILinks();
    ReleasePOIGroups();
    OpenDynamicPOIPool();
    CPOIManager::Create();
    ped_ = MakePed(CVector(0, 0, 1), 0.0f);
    ASSERT_NE(ped_, nullptr);
    peds_.player = MakePed(CVector(0, -4, 1), 0.0f);
    context_.Ped = ped_;
    context_.ActionState = &state_;
    context_.Controller = &controller_;
  }
  void TearDown() override {
    pois_.clear();
    CPOIManager::Destroy();
    CloseDynamicPOIPool();
    ClearPedPOILinks();
    ReleasePOIGroups();
    ReleaseAllPedAI();
    AiWorldTest::TearDown();
  }
  // A placed POI of the type at the point, with a group when asked; the ped
  // takes a slot and joins the group.
  CStaticPOI* Place(int32_t type, const CVector& at, bool withGroup, float heading = 0.0f) {
    auto poi = std::make_unique<CStaticPOI>();
    poi->type = type;
    poi->SetPosition(at);
    poi->SetHeading(heading);
    poi->facing = heading;
    if (withGroup) poi->AttachGroup(ai_->CreatePOIGroup(poi.get(), 4, CPOI::kAnyPedType, 0));
    poi->SetActive(true);
    pois_.push_back(std::move(poi));
    return pois_.back().get();
  }
  void Join(CPOI* poi, CPed* ped) { ASSERT_TRUE(poi->AddPed(ped->AsEntity(), true)); }

  ScopedProvider<AIService, GroupsOnAI> ai_;
  POIPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  Speech speech_;
  ScopedService<AudioService> speechGuard_{&speech_};
  Speaking speaking_;
  ScopedService<StoryService> speakingGuard_{&speaking_};
  std::vector<std::unique_ptr<CStaticPOI>> pois_;
  CPed* ped_ = nullptr;
  PedActionState state_;
  ActionController controller_;
  ActionContext context_;
};

TEST_F(POITracksTest, MoveToPOIWalksThereThenTurnsToItsHeading) {
  MoveToPOITrack none;
  none.Start(&context_);
  EXPECT_FALSE(none.Update(0.03f));  // no POI
  CPOI* poi = Place(0, CVector(4, 5, 1), false, 0.0f);
  Join(poi, ped_);
  MoveToPOITrack t;
  t.Image().Set<uint8_t>(offsetof(MoveToPOITrackImage, turnOnArrival), 1);
  t.Start(&context_);
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(peds_.orders.size(), 1u);
  EXPECT_FLOAT_EQ(peds_.orders[0].point.x, 4.0f);
  EXPECT_EQ(peds_.orders[0].flags, 0x14u);
  EXPECT_FLOAT_EQ(peds_.orders[0].speed, 0.4f);
  EXPECT_FLOAT_EQ(peds_.orders[0].radius, 0.3f);
  // There: the ped faces +y, the heading asks for (cos 0, sin 0) = +x.
  peds_.accept = false;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_FALSE(t.Arrived());
  EXPECT_FLOAT_EQ(ped_->Requests()->FaceDirection[0], 1.0f);
  EXPECT_FLOAT_EQ(ped_->Requests()->IntentionDirection[1], 0.0f);
  ped_->SetHeading(-kPi / 2);  // forward (1, 0)
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(t.Arrived());
}

// An ambient ped stands up after its seated time; a mission ped stays until the node ends.
struct SitCase {
  uint8_t createdBy;
  float nodeTime;
  bool seated;
};
class SitDown : public POITracksTest, public ::testing::WithParamInterface<SitCase> {};

TEST_P(SitDown, AmbientPedsStandUpAfterTheirTime) {
  const SitCase& c = GetParam();
  ped_->createdBy = c.createdBy;
  CPOI* poi = Place(0, CVector(1, 1, 1), false);
  Join(poi, ped_);
  SitDownTrack t;
  t.Image().Set<float>(offsetof(SitDownTrackImage, longest), 10.0f);
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_FLOAT_EQ(t.SeatedTime(), 10.0f);
  EXPECT_TRUE(ped_->Requests()->GetActionRequest(kSeatSlot)->flags & ActionRequestSlot::kHeld);
  controller_.Elapsed = c.nodeTime;
  EXPECT_EQ(t.Update(0.03f), c.seated);
  t.End();
  EXPECT_FALSE(ai_->PedHasPOI(ped_));
  EXPECT_EQ(poi->CountOccupied(), 0);
  EXPECT_FALSE(ped_->Requests()->GetActionRequest(kSeatSlot)->flags & ActionRequestSlot::kHeld);
}

INSTANTIATE_TEST_SUITE_P(POI, SitDown,
                         ::testing::Values(SitCase{kPedCreatedAmbient, 9.9f, true},
                                           SitCase{kPedCreatedAmbient, 10.1f, false},
                                           SitCase{kPedCreatedMission, 500.0f, true}));

TEST_F(POITracksTest, SitDownDrawsItsTimeBetweenTheBoundsAndNeedsAPOI) {
  SitDownTrack t;
  EXPECT_FALSE(t.Start(&context_));  // no POI
  EXPECT_GE(t.SeatedTime(), 10.0f);
  EXPECT_LE(t.SeatedTime(), 20.0f);
}

TEST_F(POITracksTest, SpectatorsWatchOnlyAWatchingPOIWithAGroup) {
  CPOI* hangOut = Place(2, CVector(3, 3, 1), true);
  Join(hangOut, ped_);
  SpectatorTrack wrong;
  wrong.Start(&context_);
  EXPECT_FALSE(wrong.Update(0.03f));
  hangOut->RemovePed(ped_->AsEntity());
  CPOI* watch = Place(1, CVector(3, 3, 1), true);
  Join(watch, ped_);
  SpectatorTrack t;
  t.Image().Set<float>(offsetof(SpectatorTrackImage, longest), 20.0f);
  t.Start(&context_);
  EXPECT_TRUE(t.Update(0.03f));
  // The ped faces +y: it looks at the POI and one unit on.
  EXPECT_FLOAT_EQ(peds_.lookAt.x, 3.0f);
  EXPECT_FLOAT_EQ(peds_.lookAt.y, 4.0f);
  controller_.Elapsed = 20.5f;  // past both bounds and every draw between them
  EXPECT_FALSE(t.Update(0.03f));
  ped_->SetPedFlag(kPedFlagSpectatorInPlace, 1);
  t.End();
  EXPECT_FLOAT_EQ(peds_.lookAt.MagnitudeSqr(), 0.0f);
  EXPECT_FALSE(ai_->PedHasPOI(ped_));
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagSpectatorInPlace), 0);
}

class HangOut : public POITracksTest {
 protected:
  // The ped and a friend in place at a hang-out POI; the friend's model differs.
  void Gather(const CVector& at) {
    poi_ = Place(2, at, true);
    friend_ = MakePed(at + CVector(1, 0, 0), 0.0f);
    friend_->modelIndex = 7;
    Join(poi_, ped_);
    Join(poi_, friend_);
  }
  POIGroupTalkFacts Talk() {
    POIGroupTalkFacts talk;
    EXPECT_TRUE(ai_->POIGroupTalk(ped_, &talk));
    return talk;
  }
  CPOI* poi_ = nullptr;
  CPed* friend_ = nullptr;
};

TEST_F(HangOut, AGroupNearThePlayerStartsTalkingAndTakesTurns) {
  Gather(CVector(0, 0, 1));
  HangOutTrack t;
  t.Start(&context_);
  // Not yet in place: no line.
  ai_->inPlace = false;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(speech_.said.empty());
  ai_->inPlace = true;
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(speech_.said.size(), 1u);
  EXPECT_EQ(speech_.said[0], 102);
  EXPECT_TRUE(Talk().active);
  EXPECT_EQ(Talk().speaker, ped_);
  // The friend, of another model, answers once the ped has finished.
  speaking_.speaker = ped_;
  context_.Ped = friend_;
  HangOutTrack answer;
  answer.Start(&context_);
  speech_.said.clear();
  EXPECT_TRUE(answer.Update(0.03f));
  EXPECT_TRUE(speech_.said.empty());
  speaking_.speaker = nullptr;
  EXPECT_TRUE(answer.Update(0.03f));
  ASSERT_EQ(speech_.said.size(), 1u);
  EXPECT_EQ(speech_.said[0], 79);
  EXPECT_EQ(Talk().speaker, friend_);
  // The same model may not answer itself: the friend waits for the ped.
  speech_.said.clear();
  EXPECT_TRUE(answer.Update(0.03f));
  EXPECT_TRUE(speech_.said.empty());
}

TEST_F(HangOut, FarFromThePlayerNoConversationStarts) {
  Gather(CVector(0, 30, 1));
  ped_->SetPosition(CVector(0, 30, 1));
  HangOutTrack t;
  t.Start(&context_);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(speech_.said.empty());
  EXPECT_FALSE(Talk().active);
}

TEST_F(HangOut, AloneTheConversationStopsAndLeavingBreaksTheGroupUp) {
  Gather(CVector(0, 0, 1));
  POIGroupTalkFacts talk;
  talk.active = true;
  talk.event = 79;
  ai_->SetPOIGroupTalk(ped_, talk);
  poi_->RemovePed(friend_->AsEntity());
  HangOutTrack t;
  t.Start(&context_);
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_FALSE(Talk().active);
  EXPECT_EQ(Talk().event, POIGroupTalkFacts::kNoLine);
  EXPECT_TRUE(speech_.said.empty());
  CPOIGroup* group = poi_->group;
  // The POI goes: the track ends by itself and the ped leaves at its end.
  poi_->RemovePed(ped_->AsEntity());
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(t.EndedItself());
  Join(poi_, ped_);
  ped_->SetPedFlag(kPedFlagStrafing, 1);
  t.End();
  EXPECT_EQ(group->breakingUp, 1);
  EXPECT_FALSE(ai_->PedHasPOI(ped_));
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagPoiGroupLink), 0);
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagStrafing), 0);
}

TEST_F(POITracksTest, TheGroupsMemberUpdateMarksAPedInItsPlace) {
  CPOI* poi = Place(2, CVector(0, 0, 1), true);
  Join(poi, ped_);
  // A placed POI's member stands on the point itself, turned half a turn from the ring's start.
  const float turn = poi->group->startAngle + kPi;
  const CVector stand = poi->GetPosition();
  ped_->SetPosition(stand);
  ped_->SetHeading(std::atan2(-std::cos(turn), std::sin(turn)));
  EXPECT_TRUE(ai_->AIProvider::UpdatePOIGroupMember(ped_));
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagPoiGroupLink), 1);
  // Away from its place it walks back and is not in place.
  ped_->SetPosition(stand + CVector(5, 0, 0));
  EXPECT_TRUE(ai_->AIProvider::UpdatePOIGroupMember(ped_));
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagPoiGroupLink), 0);
  poi->RemovePed(ped_->AsEntity());
  EXPECT_FALSE(ai_->AIProvider::UpdatePOIGroupMember(ped_));
}

TEST_F(POITracksTest, APedMakesADynamicPOIAndItsTargetJoinsIt) {
  GenerateDynamicPOITrack make;
  EXPECT_TRUE(make.Start(&context_));
  PedPOIFacts facts;
  ASSERT_TRUE(ai_->PedPOI(ped_, &facts));
  // One unit in front of the ped, which faces +y.
  EXPECT_NEAR(facts.position[0], 0.0f, 1e-5f);
  EXPECT_NEAR(facts.position[1], 1.0f, 1e-5f);
  EXPECT_EQ(CPOIManager::CountDynamic(), 1);
  CPed* other = MakePed(CVector(2, 0, 1), 0.0f);
  context_.Ped = other;
  peds_.target = ped_->AsEntity();
  JoinDynamicPOITrack join;
  EXPECT_TRUE(join.Start(&context_));
  EXPECT_EQ(GetPedPOI(other->AsEntity()), GetPedPOI(ped_->AsEntity()));
  // A ped that has a POI joins none.
  JoinDynamicPOITrack again;
  EXPECT_FALSE(again.Start(&context_));
  ClearPOITrack clear;
  clear.Start(&context_);
  EXPECT_FALSE(clear.Update(0.03f));
  EXPECT_FALSE(ai_->PedHasPOI(other));
}

TEST_F(POITracksTest, ScriptedAmbientLeavesAnyPOIButAScenario) {
  for (int32_t type : {0, 3}) {
    CPOI* poi = Place(type, CVector(2, 2, 1), false);
    Join(poi, ped_);
    ScriptedAmbientTrack t;
    t.Start(&context_);
    EXPECT_TRUE(t.Update(0.03f));
    t.End();
    EXPECT_EQ(ai_->PedHasPOI(ped_), type == 3);
    poi->RemovePed(ped_->AsEntity());
  }
}

}  // namespace
