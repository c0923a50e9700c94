// The mission character triggers against stand-ins of the missions, the
// peds, the camera, the population and the HUD: one trigger a place, blips
// and their can-see marks, the ped made only in its band (or under a fade),
// the talk prompt for the nearest willing ped, the gift that must be held and
// is taken, and the conversation the talk button starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/pad.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/player_items.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/pickup_facts.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"

namespace {

// Nothing lives at these addresses. The fakes hand the pointers out and compare them, so the
// triggers may pass them along but must not read through them.
CPed* const kTriggerPed = reinterpret_cast<CPed*>(0x5000);
CPed* const kPlayerPed = reinterpret_cast<CPed*>(0x6000);
constexpr int32_t kHandle = 77;

// The mission number is ignored, so one setting of canStart and flags holds for all the missions a
// test uses.
struct FakeStory : StoryService {
  bool canStart = true;
  bool conversation = false;
  uint32_t flags = 0;
  std::vector<std::string> started;
  // Stays -1 until the setter is called, which keeps "never called" apart from a false that was
  // passed on.
  int movePeds = -1;
  bool CanStartMission(int32_t, bool) override { return canStart; }
  bool MissionStatus(int32_t, uint16_t*, uint32_t* out) override {
    *out = flags;
    return true;
  }
  bool ConversationRunning() override { return conversation; }
  void SetConversationMovePeds(bool on) override { movePeds = on; }
  bool StartConversation(const char* file, const char* path, CPed* const* peds,
                         int32_t count) override {
    // The order matters to the conversation: the player comes first and the trigger's ped second.
    // The start is recorded as "file:path", so one string comparison checks both.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(peds[0], kPlayerPed);
    EXPECT_EQ(peds[1], kTriggerPed);
    started.push_back(std::string(file) + ":" + path);
    return true;
  }
};

struct FakePeds : PedService {
  // The player's place comes from this object. PlayerPed gives only the marker pointer, which has
  // no position to read.
  CObject player;
  int32_t attitude = 0;
  int32_t created = 0, deleted = 0, putBack = 0;
  bool live = false;
  // Where the trigger's ped stands now. A test writes to it to act as if something had pushed the
  // ped away.
  CVector pedAt;
  int32_t money = 0, spent = 0;
  int32_t giftHeld = -1;  // the one gift kind the player has
  bool PlayerHasGiftItem(int32_t kind, int32_t count) override {
    return kind == giftHeld && count <= 1;
  }
  CEntity* PlayerPedEntity() override { return &player; }
  CPed* PlayerPed() override { return kPlayerPed; }
  // Every ped gets the same handle, so the fake stands for one live ped at a time, enough for
  // tests that have a single trigger near the camera.
  int32_t CreateTriggerPed(int32_t, int32_t, const CVector& at, float) override {
    ++created;
    live = true;
    pedAt = at;
    return kHandle;
  }
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    // Once the ped is deleted its handle leads to null, so the triggers can notice that it is
    // gone.
    return live && handle == kHandle ? kTriggerPed : nullptr;
  }
  void DeleteScriptPed(int32_t handle, int32_t) override {
    if (handle == kHandle) live = false;
    ++deleted;
  }
  bool PedPosition(CPed*, CVector& out) override {
    out = pedAt;
    return true;
  }
  void PutTriggerPedBack(CPed*, const CVector& at) override {
    // The position is really moved back, so that the next Update finds the ped in place and leaves
    // it alone.
    ++putBack;
    pedAt = at;
  }
  int32_t AttitudeTowards(const CPed*, int32_t) override { return attitude; }
  bool PlayerMoney(int32_t* out) override {
    *out = money;
    return true;
  }
  // Never refuses, even when the money would go below zero. Whether the player can pay has to be
  // settled through PlayerMoney before this is called.
  bool SpendPlayerMoney(int32_t amount) override {
    spent += amount;
    money -= amount;
    return true;
  }
};

struct FakeCamera : CameraService {
  CVector at{0.0f, 0.0f, 0.0f};
  int32_t fade = 0;
  bool CameraPosition(CVector& out) override {
    out = at;
    return true;
  }
  int32_t FadeState() override { return fade; }
};

struct FakeAI : AIService {
  // With these numbers a ped is made when the camera is more than 20 and less than 60 away and no
  // more than 10 above or below. The camera positions in the tests are chosen around these limits.
  bool TriggerDistances(PopulationTriggerDistances* out) override {
    out->minimum = 20.0f;
    out->removal = 60.0f;
    out->verticalBand = 10.0f;
    return true;
  }
};

struct FakeHud : HudService {
  // Handles count up from 3, so a 3 in a test means the first blip handed out and not its icon.
  int32_t nextBlip = 3;
  std::vector<int32_t> removed;
  int32_t canSee = -1;
  std::vector<std::string> prompts;
  int32_t AddCoordBlip(int32_t, const CVector&, int32_t, uint8_t, int32_t) override {
    return nextBlip++;
  }
  void RemoveBlip(int32_t blip) override { removed.push_back(blip); }
  void SetBlipCanSee(int32_t, bool on) override { canSee = on; }
  // A null key is stored as an empty string, because building a std::string from null is
  // undefined.
  void ShowPromptText(const char* key) override { prompts.emplace_back(key ? key : ""); }
};

class MissionTriggers : public ::testing::Test {
 protected:
  // The triggers and the pad are global state, so both are reset before and after each test. The
  // camera stands 40 from the origin, inside the band of 20 to 60, so a trigger near the player
  // gets its ped at the first Update.
  void SetUp() override {
    ResetMissionTriggersState();
    g_pads[0].current.actions[9] = 0.0f;
    peds.player.SetPosition(CVector(0.0f, 0.0f, 0.0f));
    camera.at = CVector(40.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    ResetMissionTriggersState();
    g_pads[0].current.actions[9] = 0.0f;
  }
  static CharacterTrigger At(float x, float y) {
    CharacterTrigger t;
    t.model = 5;
    t.position = CVector(x, y, 0.0f);
    // With the player at the origin, a trigger at x = 2 is within talking range and one at x = 30
    // is not.
    t.radius = 5.0f;
    std::strcpy(t.treeFile, "Talk.act");
    std::strcpy(t.nodePath, "/Global/Talk");
    return t;
  }

  FakeStory story;
  FakePeds peds;
  FakeCamera camera;
  FakeAI ai;
  FakeHud hud;
  ScopedService<StoryService> storyGuard{&story};
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<CameraService> cameraGuard{&camera};
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<HudService> hudGuard{&hud};
};

TEST_F(MissionTriggers, KeepsOneTriggerAPlaceAndRemovesByAreaAndPlace) {
  EXPECT_TRUE(CMissionTriggerMgr::AddTrigger(At(1.0f, 2.0f)));
  EXPECT_FALSE(CMissionTriggerMgr::AddTrigger(At(1.0f, 2.0f)));
  CharacterTrigger other = At(1.0f, 2.0f);
  // The same place with another model is a different trigger, so it is accepted where the exact
  // repeat above was refused.
  other.model = 6;
  EXPECT_TRUE(CMissionTriggerMgr::AddTrigger(other));
  EXPECT_EQ(CMissionTriggerMgr::Count(), 2);
  EXPECT_EQ(CMissionTriggerMgr::Get(0)->blip, 3);  // icon 3 by default: a blip at once
  CMissionTriggerMgr::RemoveTrigger(1, CVector(1.0f, 2.0f, 0.0f));  // another area
  EXPECT_EQ(CMissionTriggerMgr::Count(), 2);
  // Half a unit off in y is already another place, so nothing goes.
  CMissionTriggerMgr::RemoveTrigger(0, CVector(1.0f, 2.5f, 0.0f));
  EXPECT_EQ(CMissionTriggerMgr::Count(), 2);
  // Two triggers share this place but only one is removed, the earlier one with model 5. Its blip,
  // handle 3, goes with it.
  CMissionTriggerMgr::RemoveTrigger(0, CVector(1.0f, 2.0f, 9.0f));  // height is not asked
  ASSERT_EQ(CMissionTriggerMgr::Count(), 1);
  EXPECT_EQ(CMissionTriggerMgr::Get(0)->model, 6);
  EXPECT_EQ(hud.removed, std::vector<int32_t>{3});
}

TEST_F(MissionTriggers, HoldsTwentyFourAndRefusesMore) {
  // Each trigger has its own x, so none of them is refused as a repeat and the table really fills
  // up.
  for (int i = 0; i < kMaxCharacterTriggers; ++i)
    EXPECT_TRUE(CMissionTriggerMgr::AddTrigger(At(static_cast<float>(i), 0.0f)));
  // No trigger stands at x = 100, so only the full table can be the reason for the refusal.
  EXPECT_FALSE(CMissionTriggerMgr::AddTrigger(At(100.0f, 0.0f)));
  EXPECT_EQ(CMissionTriggerMgr::Count(), kMaxCharacterTriggers);
}

TEST_F(MissionTriggers, MakesThePedOnlyInItsBandOrUnderAFade) {
  CMissionTriggerMgr::AddTrigger(At(0.0f, 0.0f));
  // Without a fade the ped is made at 40, but not at 10 (too near), at 70 (too far) or at a height
  // of 15 (outside the band). Fade state 2 lifts the near limit and the height band: 10 across and
  // 50 up is about 51 away and still gets its ped.
  const struct {
    float cameraX, cameraZ;
    int32_t fade;
    bool made;
  } kCases[] = {{40.0f, 0.0f, 0, true},  {10.0f, 0.0f, 0, false},  {10.0f, 0.0f, 2, true},
                {70.0f, 0.0f, 0, false}, {40.0f, 15.0f, 0, false}, {10.0f, 50.0f, 2, true}};
  for (const auto& c : kCases) {
    // The ped and the count are cleared and the trigger is added afresh, so each case starts with
    // no ped and its count can only be 0 or 1.
    peds.live = false;
    peds.created = 0;
    camera.at = CVector(c.cameraX, 0.0f, c.cameraZ);
    camera.fade = c.fade;
    CMissionTriggerMgr::Reset();
    CMissionTriggerMgr::AddTrigger(At(0.0f, 0.0f));
    CMissionTriggerMgr::Update();
    EXPECT_EQ(peds.created, c.made ? 1 : 0) << c.cameraX << " " << c.cameraZ << " " << c.fade;
  }
}

TEST_F(MissionTriggers, PutsAPushedPedBackAndDropsItWhenTheCameraLeaves) {
  CMissionTriggerMgr::AddTrigger(At(0.0f, 0.0f));
  CMissionTriggerMgr::Update();
  ASSERT_TRUE(peds.live);
  // Pushed 1.5 from its place, which is far enough to be put back.
  peds.pedAt = CVector(1.5f, 0.0f, 0.0f);
  CMissionTriggerMgr::Update();
  EXPECT_EQ(peds.putBack, 1);
  CMissionTriggerMgr::Update();  // back in place: left alone
  EXPECT_EQ(peds.putBack, 1);
  // 80 is past the removal distance of 60. The ped is deleted, and the trigger's handle returns to
  // -1, the value for having no ped.
  camera.at = CVector(80.0f, 0.0f, 0.0f);
  CMissionTriggerMgr::Update();
  EXPECT_FALSE(peds.live);
  EXPECT_EQ(CMissionTriggerMgr::Get(0)->ped, -1);
}

TEST_F(MissionTriggers, TalkButtonStartsTheConversationOfTheNearestWillingPed) {
  CharacterTrigger t = At(2.0f, 0.0f);
  t.movePeds = false;
  t.attitudeValue = 50;  // operator 5: at least 50
  CMissionTriggerMgr::AddTrigger(t);
  // An attitude of 10 is below the 50 asked for, so the ped stands there but offers no talk.
  // Exactly 50, set further down, is enough.
  peds.attitude = 10;
  CMissionTriggerMgr::Update();
  EXPECT_FALSE(CMissionTriggerMgr::TalkPromptReady());
  peds.attitude = 50;
  CMissionTriggerMgr::Update();
  EXPECT_TRUE(CMissionTriggerMgr::TalkPromptReady());
  // Update only works out whether the prompt is due; the text goes to the HUD when this is called.
  // That is why exactly one "TALK" is expected after two updates.
  CMissionTriggerMgr::PostTalkPrompt();
  EXPECT_EQ(hud.prompts, std::vector<std::string>{"TALK"});
  EXPECT_TRUE(story.started.empty());
  // Action 9 is the talk button. Until it is pressed a ready prompt starts nothing.
  g_pads[0].current.actions[9] = 1.0f;
  CMissionTriggerMgr::Update();
  EXPECT_EQ(story.started, std::vector<std::string>{"Talk.act:/Global/Talk"});
  // The trigger's movePeds, false in this test, is handed to the story service when the talk
  // starts.
  EXPECT_EQ(story.movePeds, 0);
  // A running conversation withdraws the prompt although the player is still in range and the ped
  // still willing.
  story.conversation = true;
  CMissionTriggerMgr::Update();
  EXPECT_FALSE(CMissionTriggerMgr::TalkPromptReady());
}

TEST_F(MissionTriggers, AMissionThatCannotStartDropsThePedAndTheBlipsSight) {
  // The camera is 50 from the trigger, inside the band, while the player is 30 away and out of
  // talking range. The ped is made without any prompt being involved.
  camera.at = CVector(80.0f, 0.0f, 0.0f);
  CMissionTriggerMgr::AddTrigger(At(30.0f, 0.0f));
  CMissionTriggerMgr::Update();
  EXPECT_TRUE(peds.live);
  EXPECT_EQ(hud.canSee, 1);  // out of talk range, the mission can start
  // Nothing has moved, so only the mission's refusal can cause the ped to go and the blip's mark
  // to drop to 0.
  story.canStart = false;
  CMissionTriggerMgr::Update();
  EXPECT_FALSE(peds.live);
  EXPECT_EQ(hud.canSee, 0);
}

TEST_F(MissionTriggers, AMissionWithBitSixShowsNoBlipButItsPedStillTalks) {
  CharacterTrigger t = At(2.0f, 0.0f);
  t.mission = 4;
  CMissionTriggerMgr::AddTrigger(t);
  // The bit is raised after the trigger is added, so it is Update that has to clear the blip.
  story.flags = 1u << 6;
  CMissionTriggerMgr::Update();
  EXPECT_EQ(CMissionTriggerMgr::Get(0)->blip, -1);
  // A single Update both makes the ped and finds it ready to talk.
  EXPECT_TRUE(CMissionTriggerMgr::TalkPromptReady());
}

TEST_F(MissionTriggers, AGiftOfMoneyMustBeHeldAndIsTakenWhenTheTalkStarts) {
  CharacterTrigger t = At(2.0f, 0.0f);
  t.needsGift = true;
  t.giftKind = kGiftMoney500;
  std::strcpy(t.giftPrompt, "GIFT_YES");
  std::strcpy(t.noGiftPrompt, "GIFT_NO");
  CMissionTriggerMgr::AddTrigger(t);
  // One short of the 500 asked for. The button is held from the start, so only the missing money
  // keeps the conversation from starting.
  peds.money = 499;
  g_pads[0].current.actions[9] = 1.0f;
  CMissionTriggerMgr::Update();
  EXPECT_TRUE(story.started.empty());
  EXPECT_EQ(hud.prompts.back(), "GIFT_NO");
  EXPECT_FALSE(CMissionTriggerMgr::TalkPromptReady());
  // Now 500 of the 600 are spent, and the conversation starts in the same Update.
  peds.money = 600;
  CMissionTriggerMgr::Update();
  EXPECT_EQ(hud.prompts.back(), "GIFT_YES");
  EXPECT_EQ(peds.spent, 500);
  EXPECT_EQ(story.started.size(), 1u);
  CMissionTriggerMgr::PostTalkPrompt();  // the gift prompt shows instead of "TALK"
  EXPECT_NE(hud.prompts.back(), "TALK");
  story.started.clear();
  CMissionTriggerMgr::Update();  // one gift a ped
  EXPECT_TRUE(story.started.empty());
  EXPECT_EQ(peds.spent, 500);
}

// A gift kind below 21 names an item type: the first item of that type goes.
TEST_F(MissionTriggers, AGiftItemIsFoundByItsTypeAndOneIsTaken) {
  struct ItemTypes : ActionTreeService {
    bool PickupModel(int32_t model, PickupModelFacts* out) override {
      // Of the ten models in the range set below, only 702 has item type 2. The search has to pass
      // 700 and 701 before it finds the item to take.
      out->itemType = model == 702 ? 2 : 9;
      return true;
    }
    int32_t MaxCarried(int32_t) override { return 10; }
  } trees;
  ScopedService<ActionTreeService> guard(&trees);
  CPlayerItems::SetItemRange(700, 709);
  CPlayerItems::SetItemCount(702, 2);
  CharacterTrigger t = At(2.0f, 0.0f);
  t.needsGift = true;
  t.giftKind = 2;
  std::strcpy(t.giftPrompt, "GIFT_YES");
  std::strcpy(t.noGiftPrompt, "GIFT_NO");
  CMissionTriggerMgr::AddTrigger(t);
  g_pads[0].current.actions[9] = 1.0f;
  CMissionTriggerMgr::Update();
  // Two items of the right type are carried, yet the gift is refused. Whether the player has the
  // gift is asked of the ped service through PlayerHasGiftItem, and giftHeld doesn't name that
  // kind yet; CPlayerItems is where the item is taken from afterwards.
  EXPECT_EQ(hud.prompts.back(), "GIFT_NO");
  EXPECT_TRUE(story.started.empty());
  peds.giftHeld = 2;
  CMissionTriggerMgr::Update();
  EXPECT_EQ(story.started.size(), 1u);
  // One of the two items is gone. No money is spent, because this kind of gift has no price.
  EXPECT_EQ(CPlayerItems::GetItemCount(702), 1);
  EXPECT_EQ(peds.spent, 0);
  // The fixture doesn't reset the player's items, so the test does it itself. The checks above are
  // all EXPECTs, which let the test run on to this line.
  ResetPlayerItemsState();
}

TEST(MissionTriggerRules, CompareAttitudeUnderEachOperator) {
  // Operator 0 is equality with a small tolerance: 3.000001 is a different float from 3 but still
  // matches. Operator 1 fails on equal values, 2 wants less and 3 wants more. 4 and 5 both accept
  // equal values, and 5 refuses 2 against 3. An unknown operator such as 9 answers false.
  const struct {
    float attitude;
    int32_t op;
    float value;
    bool want;
  } kCases[] = {{3, 0, 3, true},         {3, 1, 3, false}, {2, 2, 3, true}, {3, 2, 3, false},
                {4, 3, 3, true},         {3, 4, 3, true},  {3, 5, 3, true}, {2, 5, 3, false},
                {3.000001f, 0, 3, true}, {3, 9, 3, false}};
  for (const auto& c : kCases)
    EXPECT_EQ(CompareAttitude(c.attitude, c.op, c.value), c.want) << c.attitude << " " << c.op;
  EXPECT_EQ(GiftMoney(kGiftMoney100), 100);
  EXPECT_EQ(GiftMoney(kGiftMoney1000), 1000);
  // A kind that names an item is worth no money, so 0 tells the two sorts of gift apart.
  EXPECT_EQ(GiftMoney(5), 0);
}

}  // namespace
