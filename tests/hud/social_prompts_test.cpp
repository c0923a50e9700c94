/*
 * Checks how social prompts are chosen, drawn and loaded from layout records. The choice rules are
 * tested directly as functions of player and target facts. The component tests instead put those
 * facts in a fake AI service, run a frame of HUDSocial, and read back which action components are
 * visible, which buttons are bright and which picture slot was picked. The errand text is driven
 * through its own SetErrand and Render calls. The record tests build bytes in memory, compare them
 * or load them through an archive, and need no HUD fixture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/binary_table.h"
#include "hud/hud_social.h"
#include "services/ai_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

// Gives targets a non-null ped. The tests only pass the address along and never read through it.
CPed* const kPed = reinterpret_cast<CPed*>(0x1000);

// A target at `y` units straight ahead of a player at the origin, facing it.
SocialPromptTargetFacts TargetAt(float y) {
  SocialPromptTargetFacts t;
  t.ped = kPed;
  t.position[1] = y;
  // The player stands at the origin and the target lies along positive y, so a forward of -1 on
  // that axis points back at the player.
  t.forward[1] = -1.0f;
  t.emotion = 5;
  return t;
}

// One row of the rule table. setUp changes only the facts that matter to the row, starting from
// default facts and a target at 2 units. distanceSq is a squared distance handed over separately,
// so 4.0 means 2 units and the target's position stays as it was. An expected value of -1 means
// that no action is offered.
struct ChoiceCase {
  const char* name;
  void (*setUp)(SocialPromptPlayerFacts&, SocialPromptTargetFacts&);
  float distanceSq;
  bool fightShown;
  int friendly, hostile;
};

// Makes gtest print the row's name when a case fails, in place of the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class SocialChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SocialChoiceTest, TheFirstRuleThatAppliesPicksEachAction) {
  const ChoiceCase& c = GetParam();
  SocialPromptPlayerFacts p;
  SocialPromptTargetFacts t = TargetAt(2.0f);
  c.setUp(p, t);
  // Both actions come from one call, so each row also pins the action that its facts should leave
  // alone.
  const SocialChoice got = ChooseSocialActions(p, t, c.distanceSq, c.fightShown);
  EXPECT_EQ(got.friendly, c.friendly);
  EXPECT_EQ(got.hostile, c.hostile);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SocialChoiceTest,
    ::testing::Values(ChoiceCase{"plain_ped_greet_and_taunt", [](auto&, auto&) {}, 4.0f, false,
                                 kSocialGreet, kSocialTaunt},
                      // A special want wins over an attack and over being close enough to shove.
                      ChoiceCase{"special_want_only_greet_and_taunt",
                                 [](auto&, auto& t) {
                                   // In other rows attackingPlayer brings an apology and a free
                                   // target at this distance brings a shove. The wanted item has
                                   // to suppress both.
                                   t.wantedItem = 5;
                                   t.attackingPlayer = true;
                                   t.free = true;
                                 },
                                 1.0f, false, kSocialGreet, kSocialTaunt},
                      ChoiceCase{"ally_shows_neither",
                                 [](auto&, auto& t) {
                                   // The ally rule comes before the attack: an attacker outside
                                   // the chain would be offered an apology and a taunt.
                                   t.inAllyChain = true;
                                   t.attackingPlayer = true;
                                 },
                                 1.0f, false, -1, -1},
                      ChoiceCase{"kiss_within_one_unit",
                                 [](auto&, auto& t) {
                                   // The limit includes its edge: a squared distance of exactly
                                   // 1.0 still allows the kiss.
                                   t.free = true;
                                   t.readyToBeKissed = true;
                                   t.female = true;
                                 },
                                 1.0f, false, kSocialKiss, kSocialShove},
                      ChoiceCase{"no_kiss_past_one_unit",
                                 [](auto&, auto& t) {
                                   // The same facts at 1.01 lose the kiss but keep the shove, so
                                   // the shove reaches further than the kiss.
                                   t.free = true;
                                   t.readyToBeKissed = true;
                                   t.female = true;
                                 },
                                 1.01f, false, kSocialGreet, kSocialShove},
                      ChoiceCase{"mascot_gives_a_jock_a_gift",
                                 [](auto& p, auto& t) {
                                   p.mascot = true;
                                   t.faction = kSocialFactionJock;
                                 },
                                 4.0f, false, kSocialGift, kSocialTaunt},
                      ChoiceCase{"attacker_gets_an_apology",
                                 [](auto&, auto& t) { t.attackingPlayer = true; }, 4.0f, false,
                                 kSocialApologize, kSocialTaunt},
                      ChoiceCase{"held_gift_flag_one",
                                 [](auto&, auto& t) {
                                   // The gift needs the right flag as well as the item: bit 1 of
                                   // giftFlags is set here, and the player holds what the target
                                   // wants.
                                   t.free = true;
                                   t.wantedItem = 22;
                                   t.canReceiveGift = true;
                                   t.giftFlags = 1u << 1;
                                   t.playerHoldsWanted = true;
                                 },
                                 4.0f, false, kSocialGift, kSocialTaunt},
                      ChoiceCase{"gift_flag_two_blocks_the_gift",
                                 [](auto&, auto& t) {
                                   // Differs from the row before only in bit 2, which overrides
                                   // bit 1 and drops the friendly action back to a greeting.
                                   t.free = true;
                                   t.wantedItem = 22;
                                   t.canReceiveGift = true;
                                   t.giftFlags = (1u << 1) | (1u << 2);
                                   t.playerHoldsWanted = true;
                                 },
                                 4.0f, false, kSocialGreet, kSocialTaunt},
                      ChoiceCase{"authority_with_points",
                                 [](auto& p, auto& t) {
                                   // Punishment points turn the greeting into an apology when the
                                   // target is an authority, with no attack involved.
                                   t.authority = true;
                                   p.punishmentPoints = 10;
                                 },
                                 4.0f, false, kSocialApologize, kSocialTaunt},
                      ChoiceCase{"flirt_after_the_art_class",
                                 [](auto& p, auto& t) {
                                   t.female = true;
                                   t.statsClass = 3;
                                   p.classGate = true;
                                 },
                                 4.0f, false, kSocialFlirt, kSocialTaunt},
                      ChoiceCase{"no_flirt_with_the_old",
                                 [](auto& p, auto& t) {
                                   // Same facts as the flirt row plus the old flag, which alone is
                                   // enough to bring back the greeting.
                                   t.female = true;
                                   t.statsClass = 3;
                                   t.old = true;
                                   p.classGate = true;
                                 },
                                 4.0f, false, kSocialGreet, kSocialTaunt},
                      ChoiceCase{"humiliate_at_2_7_only_while_fighting",
                                 [](auto&, auto& t) {
                                   // 2.7 lies between the two squared reaches, 2.46 for a fresh
                                   // choice and 3.0 once the fight prompt is showing. With
                                   // fightShown true the wider one applies, and in the next row
                                   // the same distance gives a taunt.
                                   t.free = true;
                                   t.emotion = 4;
                                 },
                                 2.7f, true, kSocialGreet, kSocialHumiliate},
                      ChoiceCase{"no_humiliate_at_2_7_otherwise",
                                 [](auto&, auto& t) {
                                   t.free = true;
                                   t.emotion = 4;
                                 },
                                 2.7f, false, kSocialGreet, kSocialTaunt},
                      ChoiceCase{"burn_once_gate_b_opens",
                                 [](auto& p, auto& t) {
                                   // Gate B is set together with three target flags and an emotion
                                   // of 2. The friendly side stays a greeting, so the burn
                                   // replaces only the taunt.
                                   p.gateB = true;
                                   t.refC = true;
                                   t.refA = true;
                                   t.refB = true;
                                   t.emotion = 2;
                                 },
                                 4.0f, false, kSocialGreet, kSocialBurn},
                      ChoiceCase{"makeup_turns_greet_into_apology",
                                 [](auto&, auto& t) {
                                   t.refA = true;
                                   t.wantedItem = 1;
                                   t.socialState = 1;
                                 },
                                 4.0f, false, kSocialApologize, kSocialTaunt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SocialCommonTest, TheLockAnExchangeAndTheActionsOwnBlockEachDim) {
  SocialPromptPlayerFacts p;
  SocialPromptTargetFacts t = TargetAt(2.0f);
  EXPECT_TRUE(SocialCommonTest(p, t, kSocialTaunt));
  // The block list starts at the first action kind, so a kind has to be shifted by
  // kHudSocialFirstAction before it is used as an index.
  t.blocked[kSocialTaunt - kHudSocialFirstAction] = 1;
  EXPECT_FALSE(SocialCommonTest(p, t, kSocialTaunt));
  // A block belongs to one action: the taunt is refused while the greeting still passes with the
  // same facts.
  EXPECT_TRUE(SocialCommonTest(p, t, kSocialGreet));
  t.exchangeInProgress = true;
  EXPECT_FALSE(SocialCommonTest(p, t, kSocialGreet));
  // Cleared again so that the next refusal can come only from the player's lock.
  t.exchangeInProgress = false;
  p.socialLock = true;
  EXPECT_FALSE(SocialCommonTest(p, t, kSocialGreet));
  // Fresh player facts drop the lock set above, which leaves the unknown kind as the reason for
  // the refusal.
  EXPECT_FALSE(SocialCommonTest(SocialPromptPlayerFacts{}, t, 37)) << "not an action kind";
}

// Answers the HUD's request for facts with whatever the test stored. The facts are copied out even
// when answers is false, so that case proves that the return value is obeyed and not merely that
// the data was empty.
struct FakeSocial : AIService {
  bool answers = true;
  SocialPromptPlayerFacts player;
  SocialPromptTargetFacts target;
  bool SocialPromptFacts(SocialPromptPlayerFacts* p, SocialPromptTargetFacts* t) override {
    *p = player;
    *t = target;
    return answers;
  }
};

// Runs HUDSocial against the fake service. The guard is declared after ai, so it is destroyed
// first and the service is never left registered after its object has gone.
class SocialPromptTest : public hudfixture::HudTest {
 protected:
  FakeSocial ai;
  std::optional<ScopedService<AIService>> guard;
  // Registers the fake before the HUD is initialised, so the real service is not the one in place
  // while the components start up.
  void BeforeInitialise() override { guard.emplace(&ai); }
  HUDSocial& Social() { return *HUDManager::Get<HUDSocial>(kHudSocial); }
  bool Visible(int kind) { return HUDManager::GetComponent(kind)->IsVisible(); }
  // Shows the component again before each draw, so every frame starts from the same visible state
  // whatever the last one decided.
  void Frame() {
    Social().SetVisible(true);
    Social().Draw();
  }
};

TEST_F(SocialPromptTest, APedAtSixUnitsGetsPromptsAndOneJustPastDoesNot) {
  // The reach of 6 units includes its edge. The second target is only 0.01 further away and loses
  // the prompt along with both actions.
  ai.target = TargetAt(6.0f);
  Frame();
  EXPECT_TRUE(Social().promptShown);
  EXPECT_TRUE(Visible(kSocialGreet));
  EXPECT_TRUE(Visible(kSocialTaunt));
  EXPECT_TRUE(Social().shown.bright[0]);
  EXPECT_TRUE(Social().shown.bright[2]);
  ai.target = TargetAt(6.01f);
  Frame();
  EXPECT_FALSE(Social().promptShown);
  EXPECT_FALSE(Visible(kSocialGreet));
  EXPECT_FALSE(Visible(kSocialTaunt));
}

TEST_F(SocialPromptTest, CrouchingAVehicleADogOrNoAnswerRemoveEveryPrompt) {
  struct Row {
    const char* name;
    void (*set)(FakeSocial&);
  };
  for (const Row& r : {Row{"crouch", [](FakeSocial& f) { f.player.crouching = true; }},
                       Row{"vehicle", [](FakeSocial& f) { f.player.inVehicle = true; }},
                       Row{"faded", [](FakeSocial& f) { f.player.screenFaded = true; }},
                       Row{"dog", [](FakeSocial& f) { f.target.dog = true; }},
                       Row{"no answer", [](FakeSocial& f) { f.answers = false; }}}) {
    // Every row starts from facts that do show a prompt, and the assertion below confirms it. The
    // row then changes one thing, so the loss of the prompt can be put down to that change.
    ai.player = {};
    ai.target = TargetAt(2.0f);
    ai.answers = true;
    Frame();
    ASSERT_TRUE(Social().promptShown) << r.name;
    r.set(ai);
    Frame();
    EXPECT_FALSE(Social().promptShown) << r.name;
    for (int kind = kHudSocialFirstAction; kind < kHudSocialFirstAction + kSocialActionKinds;
         ++kind)
      EXPECT_FALSE(Visible(kind)) << r.name << " " << kind;
  }
}

TEST_F(SocialPromptTest, TheNeverChosenActionsStayHiddenAndTheTopButtonDim) {
  // Forced visible first, since otherwise the check after the frame would pass even if drawing
  // never hid them.
  for (int kind : {kSocialSmoothTalk, kSocialFollow, kSocialStop, kSocialDismiss, kSocialJoin})
    HUDManager::GetComponent(kind)->SetVisible(true);
  ai.target = TargetAt(2.0f);
  Frame();
  for (int kind : {kSocialSmoothTalk, kSocialFollow, kSocialStop, kSocialDismiss, kSocialJoin})
    EXPECT_FALSE(Visible(kind)) << kind;
  EXPECT_TRUE(Social().shown.buttons);
  // Index 1 is the top button. Indices 0 and 2 belong to the friendly and the hostile action, as
  // the tests around this one show.
  EXPECT_FALSE(Social().shown.bright[1]);
}

TEST_F(SocialPromptTest, AnAllyDimsBothButtons) {
  ai.target = TargetAt(2.0f);
  ai.target.inAllyChain = true;
  Frame();
  // An ally still counts as a target, so the prompt itself stays up although neither action can be
  // used.
  EXPECT_TRUE(Social().promptShown);
  EXPECT_FALSE(Social().shown.bright[0]);
  EXPECT_FALSE(Social().shown.bright[2]);
}

TEST_F(SocialPromptTest, ABlockedActionHidesItselfAndDimsItsButton) {
  ai.target = TargetAt(2.0f);
  ai.target.blocked[kSocialTaunt - kHudSocialFirstAction] = 1;
  Frame();
  const auto* taunt = HUDManager::Get<HUDSocialAction>(kSocialTaunt);
  // The picture is still picked for a blocked action. Only its brightness and visibility change,
  // and the friendly button is left alone.
  EXPECT_EQ(taunt->shown.slot, 43);
  EXPECT_FALSE(taunt->shown.bright);
  EXPECT_FALSE(Visible(kSocialTaunt));
  EXPECT_FALSE(Social().shown.bright[2]);
  EXPECT_TRUE(Social().shown.bright[0]);
}

TEST_F(SocialPromptTest, HumiliateStaysShownInsideTheWiderFightReach) {
  ai.target = TargetAt(1.6f);  // 2.56 squared: past 2.46, inside 3.0
  ai.target.free = true;
  ai.target.emotion = 4;
  Frame();
  EXPECT_TRUE(Visible(kSocialTaunt)) << "not yet fighting: too far to humiliate";
  // At 1.5 units the squared distance is 2.25, inside the narrow reach of 2.46, so humiliate can
  // start. TargetAt returns fresh facts, which is why free and emotion are set again.
  ai.target = TargetAt(1.5f);
  ai.target.free = true;
  ai.target.emotion = 4;
  Frame();
  ASSERT_TRUE(Visible(kSocialHumiliate));
  // Moves only the position and keeps the prompt from the last frame, so 2.56 is now measured
  // against the wider reach. The same distance gave a taunt at the start of the test.
  ai.target.position[1] = 1.6f;
  Frame();
  EXPECT_TRUE(Visible(kSocialHumiliate)) << "already showing, the reach is 3.0";
}

TEST_F(SocialPromptTest, TheShovePictureFromBehindIsTheWedgieOrThePinch) {
  ai.target = TargetAt(1.0f);
  ai.target.free = true;
  ai.target.female = true;
  // Points the same way as the line from player to target, so the player sees the target's back.
  ai.target.forward[1] = 1.0f;  // facing away from the player
  Frame();
  EXPECT_EQ(HUDManager::Get<HUDSocialAction>(kSocialShove)->shown.slot, 46);
  // From behind, the picture depends on the target: slot 46 for the female one above, slot 45 for
  // this one, with full health well over humiliateHealth.
  ai.target.female = false;
  ai.target.emotion = 5;
  ai.target.healthFraction = 1.0f;
  ai.target.humiliateHealth = 0.0f;
  Frame();
  EXPECT_EQ(HUDManager::Get<HUDSocialAction>(kSocialShove)->shown.slot, 45);
  // Turning the target round is the only change, and it brings back the plain shove picture in
  // slot 42.
  ai.target.forward[1] = -1.0f;
  Frame();
  EXPECT_EQ(HUDManager::Get<HUDSocialAction>(kSocialShove)->shown.slot, 42);
}

TEST_F(SocialPromptTest, AGreetAtAnErrandGiverShowsTheErrandPictureAndFadesTheTextIn) {
  auto* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  // The text has to be set before the frame, because the greeting's frame only starts the fade and
  // does not supply the words.
  errands->SetErrand(false, "HELLO", 1, 2.0f);
  ai.target = TargetAt(2.0f);
  ai.target.scenario = true;
  ai.target.errandCount = 1;
  Frame();
  EXPECT_EQ(HUDManager::Get<HUDSocialAction>(kSocialGreet)->shown.slot, 84);
  EXPECT_TRUE(HUDManager::Get<HUDSocialGreet>(kSocialGreet)->showErrandIcon);
  ASSERT_TRUE(errands->fadeIn);
  // Each Render covers 30% of what is left. From 0 the fade goes to 0.3, then to 0.3 + 0.3 * 0.7 =
  // 0.51. Fading out keeps 70% per call, so 0.51 becomes 0.357.
  errands->Render();
  EXPECT_FLOAT_EQ(errands->fade, 0.3f);
  errands->Render();
  EXPECT_FLOAT_EQ(errands->fade, 0.51f);
  errands->fadeIn = false;
  errands->Render();
  EXPECT_FLOAT_EQ(errands->fade, 0.51f * 0.7f);
}

TEST_F(SocialPromptTest, AnEmptyErrandKeyClearsTheTextAndANewNumberFlashesIt) {
  auto* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  errands->SetErrand(true, "HELLO", 2, 1.0f);
  EXPECT_STREQ(errands->key, "HELLO");
  EXPECT_EQ(errands->flashTarget, 1.0f);
  // Reset by hand so that the next call can show whether it starts a new flash.
  errands->flashTarget = 0.0f;
  errands->SetErrand(true, "HELLO", 2, 1.0f);
  EXPECT_EQ(errands->flashTarget, 0.0f) << "the same key and number do not flash";
  errands->SetErrand(true, "HELLO", 2, 3.0f);
  EXPECT_EQ(errands->flashTarget, 1.0f);
  // A null key empties the text, so no separate clearing call is needed.
  errands->SetErrand(false, nullptr, 0, 0.0f);
  EXPECT_STREQ(errands->key, "");
  const std::string longKey(64, 'K');
  // A key that is too long is cut to its first 31 characters rather than refused.
  errands->SetErrand(false, longKey.c_str(), 0, 0.0f);
  EXPECT_EQ(std::string(errands->key), std::string(31, 'K'));
}

TEST(SocialRecords, TheWritersMatchHandWrittenBytes) {
  SocialRecordSpec s;
  s.width = 100, s.height = 60, s.x = -50, s.y = 300, s.pictureWidth = 32, s.pictureHeight = 32;
  s.anchorH = "Center";
  // Numbers are 16 bits wide with the low byte first: -50 is 0xFFCE and becomes CE FF, and 300 is
  // 0x012C and becomes 2C 01. The two anchor names follow, each padded with zeros to 8 bytes, for
  // 28 bytes in all.
  const std::vector<uint8_t> want = {100, 0,   60,  0,   0xCE, 0xFF, 0x2C, 1,   32, 0,
                                     32,  0,   'C', 'e', 'n',  't',  'e',  'r', 0,  0,
                                     'T', 'o', 'p', 0,   0,    0,    0,    0};
  EXPECT_EQ(BuildSocialRecord(s), want);
  SocialErrandsRecordSpec e;
  e.text = {1, 2, 3, 4}, e.second = {5, 6, 7, 8};
  e.textX = 10, e.textY = 20, e.iconX = 30, e.iconY = 40, e.iconWidth = 16, e.iconHeight = 17;
  // Two groups of four single bytes come first, then six 16-bit numbers and the two anchors: 8 +
  // 12 + 16 = 36 bytes. The anchors were not set here, so they show the defaults Left and Top.
  const std::vector<uint8_t> wantErrands = {1,  2, 3,  4, 5,   6,   7,   8, 10,  0,   20,  0,
                                            30, 0, 40, 0, 16,  0,   17,  0, 'L', 'e', 'f', 't',
                                            0,  0, 0,  0, 'T', 'o', 'p', 0, 0,   0,   0,   0};
  EXPECT_EQ(BuildSocialErrandsRecord(e), wantErrands);
}

TEST(SocialRecords, TheBoxLoadsAndTheBurnKeepsWholeOffsets) {
  SocialRecordSpec s;
  // Odd sizes are chosen so that centring the picture leaves a half: (101 - 32) / 2 = 34.5 and (61
  // - 32) / 2 = 14.5. The taunt keeps the half and the burn drops it, giving 34 and 14 from the
  // same record.
  s.width = 101, s.height = 61, s.x = 20, s.y = 300, s.pictureWidth = 32, s.pictureHeight = 32;
  const std::vector<uint8_t> table =
      BuildHtb({{"Social_Taunt", BuildSocialRecord(s)}, {"Social_Burn", BuildSocialRecord(s)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), static_cast<uint32_t>(table.size()));
  ASSERT_NE(a, nullptr);
  HUDSocialTaunt taunt;
  HUDSocialBurn burn;
  a->LoadRecord(&taunt, "Social_Taunt");
  a->LoadRecord(&burn, "Social_Burn");
  // The archive goes before the checks, so the components must hold their own copies of the
  // values.
  DeleteHtbArchive(a);
  EXPECT_FLOAT_EQ(taunt.box.left, 20.0f);
  EXPECT_FLOAT_EQ(taunt.box.top, 300.0f);
  EXPECT_FLOAT_EQ(taunt.box.width, 101.0f);
  EXPECT_FLOAT_EQ(taunt.offsetH, 34.5f);
  EXPECT_FLOAT_EQ(taunt.offsetV, 14.5f);
  EXPECT_FLOAT_EQ(burn.offsetH, 34.0f);
  EXPECT_FLOAT_EQ(burn.offsetV, 14.0f);
}

TEST(SocialRecords, AShortRecordLeavesTheDefaults) {
  std::vector<uint8_t> cut = BuildSocialRecord(SocialRecordSpec{});
  // A full record has 28 bytes. Cutting it to 20 removes the whole second anchor, and the load
  // must then leave the box width at its default.
  cut.resize(20);
  const std::vector<uint8_t> table = BuildHtb({{"Social", cut}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), static_cast<uint32_t>(table.size()));
  ASSERT_NE(a, nullptr);
  HUDSocialTaunt taunt;
  a->LoadRecord(&taunt, "Social");
  DeleteHtbArchive(a);
  EXPECT_EQ(taunt.box.width, 0.0f);
}

}  // namespace
