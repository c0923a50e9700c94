#include <gtest/gtest.h>

#include "ai/ai_provider.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_ally.h"
#include "ai/population/population_manager.h"
#include "app/core/frame_timer.h"
#include "peds/ped_mover.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

class RecordAnswersTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    CBroadcastStimulusManager::Create();
    StimulusTypeEntry e;
    e.priority = 7;
    e.duration = 2.0f;
    e.defaultRange = 6.0f;
    e.positionFromSource = 1;
    CBroadcastStimulusManager::SetTypeEntry(18, &e);
  }
  ScopedProvider<AIService, AIProvider> ai_;
};

// A bump stimulus is added once per source however often its peds touch.
TEST_F(RecordAnswersTest, ABumpStimulusIsHeldOncePerSource) {
  CPed* a = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(1, 0, 1), 0.0f);
  CPed* c = MakePed(CVector(2, 0, 1), 0.0f);
  ASSERT_TRUE(a && b && c);
  AIService& ai = svc::AI();
  ai.AddBumpStimulus(a, b);
  ai.AddBumpStimulus(a, c);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  ai.AddBumpStimulus(b, a);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 2);
  const CStimulus* s = CBroadcastStimulusManager::FindStimulus(a->AsEntity(), 18, -1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->target.Get(), b);
  ai.AddBumpStimulus(nullptr, a);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 2);
  // A restart drops them all.
  ai.ClearStimuli();
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 0);
}

// The current stimulus's subject and object, and a type's priority (0 without an entry).
TEST_F(RecordAnswersTest, TheCurrentStimulusNamesItsEntitiesAndPriority) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* src = MakePed(CVector(1, 0, 1), 0.0f);
  ASSERT_TRUE(ped && src);
  AIService& ai = svc::AI();
  CEntity* subject = nullptr;
  CEntity* object = nullptr;
  EXPECT_FALSE(ai.StimulusEntities(ped, &subject, &object));
  CBroadcastStimulusManager::AddStimulus(18, src->AsEntity(), ped->AsEntity(), nullptr, -1, -1);
  SetPedCurrentStimulus(ped, CBroadcastStimulusManager::LiveAt(0));
  ASSERT_TRUE(ai.StimulusEntities(ped, &subject, &object));
  EXPECT_EQ(subject, src);
  EXPECT_EQ(object, ped);
  EXPECT_EQ(ai.StimulusPriority(18), 7);
  EXPECT_EQ(ai.StimulusPriority(19), 0);
  EXPECT_EQ(ai.StimulusPriority(87), 0);
  EXPECT_EQ(ai.StimulusPriority(-1), 0);
}

// The evaluated entity lasts until it changes, the AI state is reset or the entity goes.
TEST_F(RecordAnswersTest, TheEvaluatedEntityIsARegisteredReference) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(1, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  AIService& ai = svc::AI();
  EXPECT_EQ(ai.EvaluatedEntity(ped), nullptr);
  ai.SetEvaluatedEntity(ped, other);
  EXPECT_EQ(ai.EvaluatedEntity(ped), other);
  ai.ResetAIState(ped);
  EXPECT_EQ(ai.EvaluatedEntity(ped), nullptr);
  CPed* gone = MakePed(CVector(2, 0, 1), 0.0f);
  ai.SetEvaluatedEntity(ped, gone);
  peds_.pop_back();
  delete gone;
  EXPECT_EQ(ai.EvaluatedEntity(ped), nullptr);
  // The sight start time is the AI state's own, shared by every asker.
  uint32_t* start = ai.SightStartTime(ped);
  ASSERT_NE(start, nullptr);
  *start = 1234;
  EXPECT_EQ(*ai.SightStartTime(ped), 1234u);
  EXPECT_EQ(ai.SightStartTime(nullptr), nullptr);
}

// The target kinds' entity list is the last-attacker ring; the ignore list excludes targets.
TEST_F(RecordAnswersTest, AttackersAndIgnoredPedsReachTargeting) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(1, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  AIService& ai = svc::AI();
  ai.NoteHit(ped, other);
  EXPECT_EQ(ai.EntityListCurrent(ped), other);
  EXPECT_FALSE(ai.ExcludesPed(ped, other));
  GetPedAI(ped)->state.AddToIgnoreList(other);
  EXPECT_TRUE(ai.ExcludesPed(ped, other));
  EXPECT_FALSE(ai.ExcludesPed(other, ped));
}

struct TetherCase {
  const char* name;
  int32_t kind;  // 0 none, 1 point
  float centreX;
  bool inUse;
  bool inside;
};
void PrintTo(const TetherCase& c, std::ostream* os) { *os << c.name; }
class TetherAnswers : public RecordAnswersTest, public ::testing::WithParamInterface<TetherCase> {};

// An untethered ped counts as inside, as the tether's own tests take it.
TEST_P(TetherAnswers, TheTetherIsInUseAndHoldsItsAnchor) {
  const TetherCase& t = GetParam();
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(ped, nullptr);
  if (t.kind == 1) ped->tether.SetToPoint(CVector(t.centreX, 0, 1), 3.0f);
  EXPECT_EQ(svc::AI().TetherInUse(ped), t.inUse);
  EXPECT_EQ(svc::AI().AnchorInsideTether(ped, 0.0f), t.inside);
}
INSTANTIATE_TEST_SUITE_P(Cases, TetherAnswers,
                         ::testing::Values(TetherCase{"None", 0, 0.0f, false, true},
                                           TetherCase{"Around", 1, 1.0f, true, true},
                                           TetherCase{"Away", 1, 10.0f, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ped gives way to its top leader only while tethered, and never to an ally below it or
// while it attacks.
TEST_F(RecordAnswersTest, GivingWayFollowsTheAllyChainAndTheAttack) {
  CPed* leader = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* follower = MakePed(CVector(1, 0, 1), 0.0f);
  CPed* stranger = MakePed(CVector(2, 0, 1), 0.0f);
  ASSERT_TRUE(leader && follower && stranger);
  ASSERT_TRUE(GetPedAllyInfo(leader)->RecruitAlly(follower, true));
  AIService& ai = svc::AI();
  EXPECT_EQ(ai.LeaderGivesWay(follower, leader), 0);  // untethered
  EXPECT_FALSE(follower->mover.ShouldGiveWay(leader));
  follower->tether.SetToPoint(follower->GetPosition(), 5.0f);
  EXPECT_EQ(ai.LeaderGivesWay(follower, leader), 1);
  EXPECT_TRUE(follower->mover.ShouldGiveWay(leader));
  EXPECT_EQ(ai.LeaderGivesWay(follower, stranger), -1);
  // The leader keeps its way from the ally below it.
  EXPECT_TRUE(ai.KeepsWayFrom(leader, follower));
  EXPECT_FALSE(leader->mover.ShouldGiveWay(follower));
  EXPECT_FALSE(ai.KeepsWayFrom(stranger, leader));
  GetPedAI(stranger)->queue.AddObjective(new AttackPedObjective(stranger, leader, 0));
  EXPECT_TRUE(ai.KeepsWayFrom(stranger, leader));
}

// The history the stuck test reads is the ped's own ring.
TEST_F(RecordAnswersTest, TheMoveHistoryIsThePedsRing) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(ped, nullptr);
  CVector ring[4];
  int32_t index = 0;
  ped->ResetPositionHistory();
  ASSERT_TRUE(svc::AI().MoveHistory(ped, ring, &index));
  EXPECT_EQ(index, -1);
  for (int32_t i = 0; i < 4; ++i) {
    ped->SetPositionXYZ(static_cast<float>(i), 0, 1);
    ped->RecordPosition();
  }
  ASSERT_TRUE(svc::AI().MoveHistory(ped, ring, &index));
  EXPECT_EQ(index, ped->recentPositionIndex);
  EXPECT_EQ(ring[index].x, 3.0f);
  EXPECT_FALSE(svc::AI().MoveHistory(nullptr, ring, &index));
}

// The steering's flags and its nearest close ped reach the conditions and target kinds.
TEST_F(RecordAnswersTest, TheSteeringAnswersAvoidanceAndItsTarget) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(1, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  AIService& ai = svc::AI();
  EXPECT_EQ(ai.AvoidanceFlags(ped), 0u);
  EXPECT_EQ(ai.NavigatorTarget2(ped), nullptr);
  PedSteering* s = GetPedSteering(ped);
  ASSERT_NE(s, nullptr);
  s->flags = PedSteering::kFlagPed | PedSteering::kFlagStop;
  s->nearestClosePed.Set(other);
  EXPECT_EQ(ai.AvoidanceFlags(ped), 0x42u);
  EXPECT_EQ(ai.NavigatorTarget2(ped), other);
}

// The global attitude modes are the switches the scripts set.
TEST_F(RecordAnswersTest, TheAttitudeModesAreTheScriptsSwitches) {
  AIService& ai = svc::AI();
  g_rumbleModeAmbient = 1;
  g_rumbleModeMission = 0;
  g_ignoreTruants = 1;
  EXPECT_TRUE(ai.RumbleAmbient());
  EXPECT_FALSE(ai.RumbleMission());
  EXPECT_TRUE(ai.IgnoreTruants());
  g_rumbleModeAmbient = g_rumbleModeMission = g_ignoreTruants = 0;
  EXPECT_FALSE(ai.RumbleAmbient() || ai.RumbleMission() || ai.IgnoreTruants());
}

// A name the attribute tree does not hold leaves the AI set as it was.
TEST_F(RecordAnswersTest, AnUnknownAISetIsRefused) {
  AIService& ai = svc::AI();
  EXPECT_FALSE(ai.SelectAIButes(nullptr));
  EXPECT_FALSE(ai.SelectAIButes(""));
  EXPECT_FALSE(ai.SelectAIButes("NoSuchSet"));
}

// Without a population nothing is told of trigger distances or fast culling.
TEST_F(RecordAnswersTest, TriggerDistancesNeedAPopulation) {
  PopulationTriggerDistances d;
  EXPECT_FALSE(svc::AI().TriggerDistances(&d));
  EXPECT_FALSE(svc::AI().PopulationFastCulling());
  EXPECT_FALSE(svc::AI().CharacterPresent(0));
}

// A deteriorated ped's death keeps its faction out of the deterioration zones a while.
TEST_F(RecordAnswersTest, ADeterioratedPedsDeathCoolsItsFactionDown) {
  CPopulationManager::Initialise();
  CPed* kept = MakePed(CVector(0, 0, 1), 0.0f, 4);
  CPed* turned = MakePed(CVector(1, 0, 1), 0.0f, 3);
  ASSERT_TRUE(kept && turned);
  turned->deteriorated = 1;
  svc::AI().PopulationPedDied(kept);
  svc::AI().PopulationPedDied(turned);
  EXPECT_FALSE(CPopulationManager::IsFactionCoolingDown(4));
  EXPECT_TRUE(CPopulationManager::IsFactionCoolingDown(3));
  CFrameTimer::m_gameTimeMs += 60000;
  EXPECT_FALSE(CPopulationManager::IsFactionCoolingDown(3));
  CPopulationManager::Shutdown();
}

}  // namespace
