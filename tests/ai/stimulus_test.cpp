/*
 * Exercises the manager's list of live stimuli: adding, refreshing, expiring and replacing
 * records, and choosing the best one for a ped. A type entry must be set before a stimulus of that
 * type can be added, so the fixture creates the manager and enters one type ahead of each test.
 * Adding only stores a record; whether a ped perceives it is worked out when that ped asks. The
 * tests share the manager and the frame timer's game time, which they push forward by hand to age
 * records without running a game loop.
 */
#include "ai/paths/stimulus_manager.h"

#include <gtest/gtest.h>

#include "tests/ai/ai_world_support.h"
#include "tests/support/case_names.h"

namespace {

constexpr int32_t kSwing = 14;

// The three distances set here, 5, 15 and 20, are the limits that the case table and the range
// checks rely on. Changing one moves the point at which observers stop sensing. targetFirst is
// left at its default, which the ordering test needs for its plain stimuli.
class StimulusTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    CBroadcastStimulusManager::Create();
    StimulusTypeEntry swing;
    swing.priority = 3;
    swing.duration = 2.0f;
    swing.defaultRange = 5.0f;
    swing.sightRange = 20.0f;
    swing.defaultAuthorityRange = 15.0f;
    swing.positionFromSource = 1;
    CBroadcastStimulusManager::SetTypeEntry(kSwing, &swing);
  }
};

// The emitter stands at the origin; the observer on the +x axis.
struct SenseCase {
  const char* name;
  float x;
  bool facingEmitter;
  bool wall;  // across the axis at x = 6
  // Faction 8 is given the authority range and 6 is not: at 12 units, looking away, an observer of
  // faction 8 senses the stimulus and one of faction 6 does not.
  int32_t faction;
  int32_t flag;  // a flag set on the observer, -1 none
  bool want;
};

class StimulusBroadcastTest : public StimulusTest,
                              public ::testing::WithParamInterface<SenseCase> {};

TEST_P(StimulusBroadcastTest, ReachesThePedsThatCanPerceiveIt) {
  const SenseCase& c = GetParam();
  CPed* emitter = MakePed(CVector(0, 0, 1), 0.0f);
  // The observer is on the +x side, so a heading of kPi / 2 looks back along -x at the emitter and
  // -kPi / 2 looks away from it.
  CPed* observer = MakePed(CVector(c.x, 0, 1), c.facingEmitter ? kPi / 2 : -kPi / 2, c.faction);
  ASSERT_TRUE(emitter && observer);
  if (c.flag >= 0) observer->SetPedFlag(c.flag, 1);
  if (c.wall) Building(kWallModel, CVector(6, 0, 0));
  CBroadcastStimulusManager::AddStimulus(kSwing, emitter->AsEntity(), nullptr, nullptr, -1, -1);
  // One record exists in every row, also where the observer must not sense it, so a null result
  // below comes from the perception check and not from a refused add.
  ASSERT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  EXPECT_EQ(CBroadcastStimulusManager::FindBestStimulusForPed(observer) != nullptr, c.want);
  // The emitter never senses what it caused.
  EXPECT_EQ(CBroadcastStimulusManager::FindBestStimulusForPed(emitter), nullptr);
}

// At 12 units the default range of 5 is exceeded, so faction 6 needs sight: within 20, facing the
// emitter, with no wall between. 25 fails on distance alone. For faction 8, 12 lies inside the
// authority range of 15 and needs neither facing nor a clear line, while 16 lies outside it and
// looking away rules out sight. The flag row stands at 4, where the observer would otherwise sense
// the stimulus.
INSTANTIATE_TEST_SUITE_P(
    Table, StimulusBroadcastTest,
    ::testing::Values(SenseCase{"WithinRangeFacingAway", 4, false, false, 6, -1, true},
                      SenseCase{"WithinRangeBehindWall", 4, false, true, 6, -1, true},
                      SenseCase{"InSightClearLine", 12, true, false, 6, -1, true},
                      SenseCase{"InSightBehindWall", 12, true, true, 6, -1, false},
                      SenseCase{"InSightLookingAway", 12, false, false, 6, -1, false},
                      SenseCase{"BeyondSightRange", 25, true, false, 6, -1, false},
                      SenseCase{"TeacherInAuthorityRangeBehindWall", 12, false, true, 8, -1, true},
                      SenseCase{"TeacherBeyondAuthorityRange", 16, false, false, 8, -1, false},
                      SenseCase{"IgnoresStimuli", 4, true, false, 6, kPedFlagIgnoresStimuli,
                                false}),
    CaseName());

TEST_F(StimulusTest, ATargetAlwaysSensesAndTypesWithoutEntriesAreIgnored) {
  CPed* source = MakePed(CVector(0, 0, 1), 0.0f);
  // At 60 units the ped is beyond all three ranges of the type, the largest being 20, so only
  // being the target can make it sense the stimulus.
  CPed* target = MakePed(CVector(60, 0, 1), 0.0f);
  CBroadcastStimulusManager::AddStimulus(kSwing, source->AsEntity(), target->AsEntity(), nullptr,
                                         -1, -1);
  EXPECT_NE(CBroadcastStimulusManager::FindBestStimulusForPed(target), nullptr);
  CBroadcastStimulusManager::AddStimulus(2, source->AsEntity(), nullptr, nullptr, -1, -1);
  CBroadcastStimulusManager::AddStimulus(87, source->AsEntity(), nullptr, nullptr, -1, -1);
  // A negative type has to be turned away before it is used to look up an entry. The count stays
  // at 1, from the first call.
  CBroadcastStimulusManager::AddStimulus(-1, source->AsEntity(), nullptr, nullptr, -1, -1);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  const CStimulus* s = CBroadcastStimulusManager::LiveAt(0);
  EXPECT_FLOAT_EQ(s->position.x, 0.0f);  // from the source by the type's rule
  EXPECT_FLOAT_EQ(s->range, 5.0f);
  EXPECT_FLOAT_EQ(s->authorityRange, 15.0f);
  EXPECT_EQ(s->GetSourcePed(), source);
  EXPECT_EQ(s->GetTargetPed(), target);
}

TEST_F(StimulusTest, RefreshingKeepsOneRecordAndCountsNewFrames) {
  CPed* source = MakePed(CVector(0, 0, 1), 0.0f);
  auto add = [&] {
    CBroadcastStimulusManager::AddStimulus(kSwing, source->AsEntity(), nullptr, nullptr, -1, -1);
  };
  add();
  // A second report from the same source and type at the same game time finds the existing record
  // and leaves repeatCount at 0; only a report at a later time raises it.
  add();
  ASSERT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  CStimulus* s = CBroadcastStimulusManager::LiveAt(0);
  EXPECT_EQ(s->repeatCount, 0);
  CFrameTimer::m_gameTimeMs += 20;
  add();
  EXPECT_EQ(s->repeatCount, 1);
  EXPECT_EQ(s->timeStamp, CFrameTimer::m_gameTimeMs);
  EXPECT_EQ(CBroadcastStimulusManager::FindStimulus(source->AsEntity(), kSwing, -1), s);
  // The third argument takes part in the match: the record was added with -1, so asking for 1
  // finds nothing.
  EXPECT_EQ(CBroadcastStimulusManager::FindStimulus(source->AsEntity(), kSwing, 1), nullptr);
  // It lives 2 s after its last report.
  CFrameTimer::m_gameTimeMs += 2000;
  // The age counts from the refresh, not from the first add, which is 2020 ms back by now. The
  // limit is inclusive: a record aged exactly 2000 ms stays, and one aged 2001 ms goes.
  CBroadcastStimulusManager::Update();
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  CFrameTimer::m_gameTimeMs += 1;
  CBroadcastStimulusManager::Update();
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 0);
}

TEST_F(StimulusTest, AFullListReplacesTheOldest) {
  std::vector<CObject*> sources;
  for (int i = 0; i < kStimulusPoolSize; ++i) {
    sources.push_back(new CObject);
    CBroadcastStimulusManager::AddStimulus(kSwing, sources.back(), nullptr, nullptr, -1, -1);
    // Moving the clock between adds gives each record its own time stamp, so sources[0] is clearly
    // the oldest. The whole fill must stay within the 2 s lifetime, or the later Update would drop
    // more than the one record expected.
    CFrameTimer::m_gameTimeMs += 1;
  }
  ASSERT_EQ(CBroadcastStimulusManager::LiveCount(), kStimulusPoolSize);
  CObject* extra = new CObject;
  CBroadcastStimulusManager::AddStimulus(kSwing, extra, nullptr, nullptr, -1, -1);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), kStimulusPoolSize);
  EXPECT_EQ(CBroadcastStimulusManager::FindStimulus(sources[0], kSwing, -1), nullptr);
  EXPECT_NE(CBroadcastStimulusManager::FindStimulus(sources[1], kSwing, -1), nullptr);
  EXPECT_NE(CBroadcastStimulusManager::FindStimulus(extra, kSwing, -1), nullptr);
  // A source that dies leaves a stimulus with nothing: the next update ends it.
  delete extra;
  CBroadcastStimulusManager::Update();
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), kStimulusPoolSize - 1);
  // The records are cleared while their sources still exist, and only then are the sources
  // deleted.
  CBroadcastStimulusManager::RemoveAll();
  for (CObject* o : sources) delete o;
}

TEST_F(StimulusTest, ReleasingAStimulusTakesItFromThePedsThatHoldIt) {
  CPed* source = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* near = MakePed(CVector(2, 0, 1), 0.0f);
  CBroadcastStimulusManager::AddStimulus(kSwing, source->AsEntity(), nullptr, nullptr, -1, -1);
  // Finding a stimulus does not make the ped hold it; this call does. Without it the check after
  // the removal would pass without testing anything.
  SetPedCurrentStimulus(near, CBroadcastStimulusManager::FindBestStimulusForPed(near));
  ASSERT_NE(GetPedCurrentStimulus(near), nullptr);
  EXPECT_TRUE(CBroadcastStimulusManager::RemoveStimuliOfPedOfType(source, kSwing));
  EXPECT_EQ(GetPedCurrentStimulus(near), nullptr);
  // The result tells whether anything was removed. The call before took the source's only record,
  // so this one returns false.
  EXPECT_FALSE(CBroadcastStimulusManager::RemoveStimuliOfPed(source));
}

TEST_F(StimulusTest, BroadcastTypesMakeEveryPedASource) {
  CPed* a = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(30, 0, 1), 0.0f);
  ASSERT_TRUE(a && b);
  const float step = CFrameTimer::GetFrameDeltaSeconds();
  // The step is a divisor below, so it must be above zero.
  ASSERT_GT(step, 0.0f);
  AddBroadcastStimulusType(kSwing, 0.0f);
  AddBroadcastStimulusType(3, 2.0f);  // no entry: listed, but raises nothing
  UpdateBroadcastStimuli();
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 2);
  // 0 seconds lasts until removed; 2 seconds ends after 2 s of frames.
  const int frames = static_cast<int>(std::ceil(2.0f / step)) + 1;
  for (int i = 0; i < frames; ++i) UpdateBroadcastStimuli();
  EXPECT_EQ(BroadcastStimulusTypeCount(), 1);
  EXPECT_EQ(CBroadcastStimulusManager::LiveCount(), 2);
  RemoveBroadcastStimulusType(kSwing);
  EXPECT_EQ(BroadcastStimulusTypeCount(), 0);
}

TEST_F(StimulusTest, TargetFirstThenPriorityThenDistance) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* far = MakePed(CVector(3, 0, 1), 0.0f);
  CPed* near = MakePed(CVector(1, 0, 1), 0.0f);
  StimulusTypeEntry loud;
  loud.priority = 9;
  loud.duration = 2.0f;
  loud.defaultRange = 5.0f;
  loud.positionFromSource = 1;
  CBroadcastStimulusManager::SetTypeEntry(20, &loud);
  // A copy of loud that differs only in its low priority and targetFirst, so winning against loud
  // can be due only to the target rule.
  StimulusTypeEntry aimed = loud;
  aimed.priority = 1;
  aimed.targetFirst = 1;
  CBroadcastStimulusManager::SetTypeEntry(21, &aimed);
  CBroadcastStimulusManager::AddStimulus(kSwing, far->AsEntity(), nullptr, nullptr, -1, -1);
  CBroadcastStimulusManager::AddStimulus(kSwing, near->AsEntity(), nullptr, nullptr, -1, -1);
  // Both swings have priority 3, so distance decides: 1 beats 3. Next, type 20 wins from the
  // farther ped with priority 9 over 3, and last, type 21 wins with priority 1 because p is its
  // target.
  EXPECT_EQ(CBroadcastStimulusManager::FindBestStimulusForPed(p)->GetSourcePed(), near);
  CBroadcastStimulusManager::AddStimulus(20, far->AsEntity(), nullptr, nullptr, -1, -1);
  EXPECT_EQ(CBroadcastStimulusManager::FindBestStimulusForPed(p)->type, 20);
  CBroadcastStimulusManager::AddStimulus(21, far->AsEntity(), p->AsEntity(), nullptr, -1, -1);
  EXPECT_EQ(CBroadcastStimulusManager::FindBestStimulusForPed(p)->type, 21);
}

}  // namespace
