#include "ai/social/ped_emotions.h"

#include <gtest/gtest.h>

#include "ai/social/social_tables.h"
#include "tests/ai/ai_world_support.h"

namespace {
using namespace social;

struct MoodCase {
  const char* name;
  MoodInputs in;
  int32_t aggression, liking, emotion;
};

MoodInputs Between(int32_t faction, int32_t target) {
  MoodInputs in;
  in.faction = faction;
  in.targetFaction = target;
  return in;
}

TEST(PedEmotionModel, MoodsWorkedOutByHand) {
  MoodInputs nerdJock = Between(1, 2);
  MoodInputs townPlayer = Between(kFactionTownperson, kFactionPlayer1);
  townPlayer.likingOffset = 1;
  MoodInputs townPlayerSpecial = townPlayer;
  townPlayerSpecial.specialTarget = true;
  MoodInputs teacherAdjusted = Between(8, 6);
  teacherAdjusted.adjusted = true;
  teacherAdjusted.adjustAggression = 2;
  teacherAdjusted.adjustLiking = -3;
  MoodInputs jockGirl = Between(2, 5);
  jockGirl.targetFemale = true;
  MoodInputs limited = Between(2, 1);
  limited.limits = ModelMoodLimits(100);
  const MoodCase cases[] = {
      // Aggression -3, and -1 for the respect sign; the jock's own feeling is not hostile.
      {"a nerd facing a jock", nerdJock, -4, -3, kVScared},
      // The town's grown-ups hold back with the player: aggression 0, liking 1.
      {"a townperson facing the player", townPlayer, 0, 1, kDismissive},
      // Dismissive towards its special target is read at (0+2, 1-2).
      {"the same, the player its special target", townPlayerSpecial, 0, 1, kAnnoyed},
      // An adjustment set for the student lifts the grown-up's restraint.
      {"a teacher pushed towards aggression", teacherAdjusted, 4, -3, kAggressive},
      // A jock with a preppy girl: aggression 1 -1 +1 (respect), liking 0 +2.
      {"a jock facing a girl", jockGirl, 1, 2, kFriendly},
      // A jock bullying a nerd (7, -3) on model 100, kept to -1..1 and -1..3.
      {"a model's own limits", limited, 1, -1, kUnfriendly},
  };
  for (const MoodCase& c : cases) {
    int32_t a = 99, l = 99;
    EXPECT_EQ(ComputeEmotion(c.in, &a, &l), c.emotion) << c.name;
    EXPECT_EQ(a, c.aggression) << c.name;
    EXPECT_EQ(l, c.liking) << c.name;
  }
}

TEST(PedEmotionModel, TeachersAreCalmWithEveryStudentFaction) {
  const int32_t students[] = {1, 2, 3, 4, 5, 6, 11, 12, 13};
  for (int32_t student : students)
    for (int32_t attitude = 0; attitude <= 4; ++attitude)
      for (int32_t offset = -1; offset <= 1; ++offset) {
        MoodInputs in = Between(8, student);
        in.attitude = attitude;
        in.aggressionOffset = in.likingOffset = offset;
        in.targetSize = 4;
        int32_t a = 99, l = 99;
        const int32_t e = ComputeEmotion(in, &a, &l);
        EXPECT_EQ(a, 0) << student << " " << attitude;
        EXPECT_GE(l, 0);
        EXPECT_LE(l, 3);
        EXPECT_TRUE(e == kDismissive || e == kFriendly) << e;
      }
}

TEST(PedEmotionModel, RespectSigns) {
  EXPECT_EQ(RespectSignOf(0, 0), 1);
  EXPECT_EQ(RespectSignOf(-1, 9), -1);
  EXPECT_EQ(RespectSignOf(-1, 10), 1);
  EXPECT_EQ(RespectSignOf(2, -21), -1);
}

class PedEmotionsTest : public AiWorldTest {
 protected:
  void TearDown() override {
    ReleaseAllPedEmotions();
    AiWorldTest::TearDown();
  }
  // The record with no personality, so the faction tables alone speak.
  CPedEmotions* Plain(CPed* ped) {
    CPedEmotions* e = GetPedEmotions(ped);
    if (e) e->aggressionOffset = e->likingOffset = 0;
    return e;
  }
};

TEST_F(PedEmotionsTest, AskingForAggressionFromACalmMoodTakesTheFirstNearestCell) {
  CPed* teacher = MakePed(CVector(0, 0, 0), 0.0f, 8);
  CPed* student = MakePed(CVector(1, 0, 0), 0.0f, 6);
  CPedEmotions* e = Plain(teacher);
  ASSERT_NE(e, nullptr);
  Plain(student);
  int32_t a = 99, l = 99;
  ASSERT_EQ(e->GetEmotionTowards(student, true, &a, &l), kDismissive);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(l, 0);
  e->SetEmotionTowards(student, kAggressive, false, false);
  EXPECT_EQ(e->adjustAggression, 2);
  EXPECT_EQ(e->adjustLiking, -3);
  EXPECT_TRUE(e->adjusted);
  EXPECT_EQ(e->emotionTarget.Get(), student->AsEntity());
  EXPECT_EQ(e->lockedEmotion, -1);
  EXPECT_EQ(e->GetEmotionTowards(student, true), kAggressive);
}

TEST_F(PedEmotionsTest, RequestsAddUpForTheSameTargetAndLocksHold) {
  CPed* owner = MakePed(CVector(0, 0, 0), 0.0f, 2);
  CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 1);
  CPed* third = MakePed(CVector(2, 0, 0), 0.0f, 1);
  CPedEmotions* e = Plain(owner);
  ASSERT_NE(e, nullptr);
  // From (5, -5) the nearest Friendly cell is (1, 1).
  e->ApplyEmotionRequest(other, kFriendly, false, false, kAggressive, 5, -5);
  EXPECT_EQ(e->adjustAggression, -4);
  EXPECT_EQ(e->adjustLiking, 6);
  e->ApplyEmotionRequest(other, kFriendly, true, false, kAggressive, 5, -5);
  EXPECT_EQ(e->adjustAggression, -8);
  EXPECT_EQ(e->adjustLiking, 12);
  EXPECT_EQ(e->lockedEmotion, kFriendly);
  // Locked: the emotion is given back without working it out.
  EXPECT_EQ(e->GetEmotionTowards(other), kFriendly);
  // Keeping a lock takes the new emotion; without either the lock goes.
  e->ApplyEmotionRequest(other, kScared, false, true, kScared, 0, 0);
  EXPECT_EQ(e->lockedEmotion, kScared);
  // Already that emotion, for a new target: the adjustment starts from nothing.
  e->ApplyEmotionRequest(third, kScared, false, false, kScared, 0, 0);
  EXPECT_EQ(e->adjustAggression, 0);
  EXPECT_EQ(e->adjustLiking, 0);
  EXPECT_EQ(e->emotionTarget.Get(), third->AsEntity());
  EXPECT_EQ(e->lockedEmotion, -1);
  EXPECT_EQ(e->GetEmotionTowards(nullptr), kDismissive);
  e->SetEmotionTowards(nullptr, kAggressive, true, false);
  EXPECT_EQ(e->lockedEmotion, -1);
}

TEST_F(PedEmotionsTest, RecordsFollowTheirPeds) {
  CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, kFactionTownperson);
  CPedEmotions* e = GetPedEmotions(ped);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->owner, ped);
  EXPECT_EQ(GetPedEmotions(ped), e);
  EXPECT_EQ(e->aggressionOffset, 0);  // a townperson's
  EXPECT_GE(e->likingOffset, -1);
  EXPECT_LE(e->likingOffset, 3);
  EXPECT_EQ(e->currentEmotion, kDismissive);
  EXPECT_EQ(GetPedEmotions(nullptr), nullptr);
}

}  // namespace
