// The tracks that press a ped's virtual buttons and ask for a named node,
// made by name and run against a stand-in ped service.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "acttree/controller/action_request_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "acttree/controller/reward_tracks.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Each test makes a track, writes its parameters into the raw record at offsetof positions, and
// then calls Start, Update and, where it matters, End by hand. Four fake services stand in for the
// game: they answer from plain members that a test sets beforehand and store what the track asked
// of them. The fixture installs them for the length of one test and pins the game time, so a
// stamped time can be compared exactly. Ped pointers are only addresses of ints, so no code
// reached from here may read through them.
struct Requests : PedService {
  PedActionRequests requests;
  PedActionRequests partnerRequests;
  CPed* partner = nullptr;
  uint32_t attackAt = 0, blockAt = 0;
  float health = 50.0f, maxHealth = 100.0f;
  bool hasHealth = true;
  int sets = 0;
  // Only the grapple partner has its own requests. Any other ped, a conversation speaker included,
  // shares the first set.
  PedActionRequests* ActionRequests(CPed* ped) override {
    return ped && ped == partner ? &partnerRequests : &requests;
  }
  CPed* GrapplePartner(CPed*) override { return partner; }
  bool PedHealth(CPed*, float* h, float* m) override {
    *h = health;
    *m = maxHealth;
    return hasHealth;
  }
  // Only the setting kind changes the stored health, while calls of every kind are counted. A
  // track that asked for another kind would leave the health where it was.
  void ChangeHealth(CPed*, int32_t how, float amount) override {
    if (how == kHealthSet) health = amount;
    ++sets;
  }
  void SetLastAttackTime(CPed*, uint32_t ms) override { attackAt = ms; }
  void SetLastBlockTime(CPed*, uint32_t ms) override { blockAt = ms; }
};

struct History : HudService {
  bool active = true;
  int highlights = 0, adds = 0;
  int32_t lastHighlight[2] = {}, lastAdd[3] = {};
  bool ButtonHistoryActive() override { return active; }
  void HighlightButtonHistory(int32_t button, int32_t value) override {
    ++highlights;
    lastHighlight[0] = button;
    lastHighlight[1] = value;
  }
  void AddToButtonHistory(int32_t row, int32_t button, int32_t value) override {
    ++adds;
    lastAdd[0] = row;
    lastAdd[1] = button;
    lastAdd[2] = value;
  }
};

struct Conversation : StoryService {
  // Slots left empty, like indices outside 0 to 7, answer null, which is how a test gets a
  // participant who is not there.
  CPed* participants[8] = {};
  CPed* ConversationParticipant(int32_t i) override {
    return i >= 0 && i < 8 ? participants[i] : nullptr;
  }
};

struct Armour : AIService {
  float bonus = 150.0f;
  bool ArmorBonusHealth(CPed*, float* h) override {
    *h = bonus;
    return true;
  }
};

class ActionRequestTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.Ped = reinterpret_cast<CPed*>(&tag_);  // only passed through
    // The game time is a static shared by the whole test program, so the old value is kept and put
    // back in TearDown.
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 4321;
  }
  void TearDown() override { CFrameTimer::m_gameTimeMs = savedTime_; }
  Requests peds_;
  // Each guard is declared after the service it points to. Members are destroyed in reverse order,
  // so the guard goes first and the service outlives its registration.
  ScopedService<PedService> guard_{&peds_};
  History hud_;
  ScopedService<HudService> hudGuard_{&hud_};
  Conversation story_;
  ScopedService<StoryService> storyGuard_{&story_};
  Armour ai_;
  ScopedService<AIService> aiGuard_{&ai_};
  ActionContext context_;
  int tag_ = 0;
  uint32_t savedTime_ = 0;
};

TEST_F(ActionRequestTracks, TheRecordsCarryTheirDefaults) {
  auto press = MadeTrack<ActionRequestTrack>("ActionRequest");
  ASSERT_NE(press, nullptr);
  // Sizes and defaults are read from the raw record, so a field added, moved or resized in an
  // image struct shows up here.
  EXPECT_EQ(press->Image().Size(), 44u);
  EXPECT_EQ(press->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_EQ(press->Image().Get<int32_t>(offsetof(ActionRequestTrackImage, slot)), 0);
  EXPECT_EQ(press->Image().Get<int32_t>(offsetof(ActionRequestTrackImage, kind)), 1);
  auto node = MadeTrack<ActionNodeRequestTrack>("ActionNodeRequest");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Image().Size(), 40u);
  EXPECT_EQ(node->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  auto dialog = MadeTrack<DialogActionNodeRequestTrack>("DialogActionNodeRequest");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Image().Size(), 48u);
  EXPECT_EQ(dialog->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  using H = ActionRegisterButtonHistoryTrackImage;
  auto history = MadeTrack<ActionRegisterButtonHistoryTrack>("ActionRegisterButtonHistory");
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Image().Size(), 52u);
  EXPECT_EQ(history->Image().Get<int32_t>(offsetof(H, row)), 1);
  EXPECT_EQ(history->Image().Get<int32_t>(offsetof(H, button)), 7);
  EXPECT_EQ(history->Image().Get<int32_t>(offsetof(H, highlight)), 1);
  auto armour = MadeTrack<GiveArmorBonusTrack>("GiveArmorBonus");
  ASSERT_NE(armour, nullptr);
  EXPECT_EQ(armour->Image().Size(), 32u);
  // Unlike the request tracks above, the armour and reward tracks start with the keep-alive byte
  // at 0.
  EXPECT_EQ(armour->Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  EXPECT_FLOAT_EQ(armour->Image().Get<float>(offsetof(GiveArmorBonusTrackImage, targetHealth)),
                  100.0f);
  // Two names are registered for rewards. They are made through the base Track type, since only
  // the common record is looked at.
  for (const char* name : {"RewardPlayer", "GivePlayerReward"}) {
    auto reward = MadeTrack<Track>(name);
    ASSERT_NE(reward, nullptr) << name;
    EXPECT_EQ(reward->Image().Size(), 28u) << name;
    EXPECT_EQ(reward->Image().Get<uint8_t>(kTrackKeepAliveOffset), 0) << name;
  }
}

TEST_F(ActionRequestTracks, ADialogRequestWaitsOneUpdateThenAsksTheSelectedPed) {
  // Stand-ins only compared, never read.
  static int partnerTag = 0, speakerTag = 0;
  CPed* partner = reinterpret_cast<CPed*>(&partnerTag);
  CPed* speaker = reinterpret_cast<CPed*>(&speakerTag);
  peds_.partner = partner;
  story_.participants[2] = speaker;
  // Selector 8 means the track's own ped and 9 its grapple partner, while lower numbers pick a
  // conversation participant. Of the two slots tried, 2 is filled and 5 is empty. The last member
  // tells which request set to look in, and it is true for the speaker because the fake gives that
  // ped the shared set.
  const struct {
    int32_t selector;
    CPed* asked;  // whose requests get the node; null: nobody, the track ends
    bool own;
  } cases[] = {
      {8, context_.Ped, true}, {9, partner, false}, {2, speaker, true}, {5, nullptr, false}};
  for (const auto& c : cases) {
    // Both sets are cleared, or a "Talk" left by the row before could pass for this row's request.
    peds_.requests.SetRequestedNodeName(0);
    peds_.partnerRequests.SetRequestedNodeName(0);
    DialogActionNodeRequestTrack t;
    using Img = DialogActionNodeRequestTrackImage;
    t.Image().Set<uint32_t>(offsetof(Img, node), ComputeNameHash("Talk"));
    t.Image().Set<int32_t>(offsetof(Img, participant), c.selector);
    // With this flag set, a false answer from the second update can only mean that nobody was
    // found to ask.
    t.Image().Set<uint8_t>(offsetof(Img, keepRunning), 1);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.02f)) << "the first update waits for the dialogue";
    EXPECT_EQ(peds_.requests.RequestedNodeName, 0u);
    EXPECT_EQ(t.Update(0.02f), c.asked != nullptr) << c.selector;
    const PedActionRequests& asked = c.own ? peds_.requests : peds_.partnerRequests;
    if (c.asked) EXPECT_EQ(asked.RequestedNodeName, ComputeNameHash("Talk")) << c.selector;
  }
}

TEST_F(ActionRequestTracks, AButtonIsHighlightedAtStartAndAddedOnceWhenItsValuesHold) {
  using Img = ActionRegisterButtonHistoryTrackImage;
  // The rows stand on both sides of the limits: button 24 is accepted and 25 is not, highlight 3
  // is accepted and 4 is not, while button 0 and highlight -1 fall below. The last two rows have
  // valid numbers but lack an active history or a ped.
  const struct {
    int32_t button, highlight;
    bool active, entity, added;
  } cases[] = {{7, 1, true, true, true},   {24, 3, true, true, true}, {0, 1, true, true, false},
               {25, 1, true, true, false}, {7, 4, true, true, false}, {7, -1, true, true, false},
               {7, 1, false, true, false}, {7, 1, true, false, false}};
  for (const auto& c : cases) {
    // Assigning a fresh object clears the counters in place. Its address stays the same, so the
    // registered service pointer remains valid.
    hud_ = History{};
    hud_.active = c.active;
    ActionContext context;
    int entityTag = 0;
    if (c.entity) context.Ped = reinterpret_cast<CPed*>(&entityTag);
    ActionRegisterButtonHistoryTrack t;
    t.Image().Set<int32_t>(offsetof(Img, button), c.button);
    t.Image().Set<int32_t>(offsetof(Img, highlight), c.highlight);
    t.Image().Set<int32_t>(offsetof(Img, row), 0);
    t.Image().Set<uint8_t>(offsetof(Img, buttonValue), 1);
    ASSERT_TRUE(t.Start(&context));
    // The highlight is sent at Start for every row, even those whose values are later refused.
    // Only the adding is filtered.
    EXPECT_EQ(hud_.highlights, 1);
    EXPECT_EQ(hud_.lastHighlight[0], c.button);
    EXPECT_EQ(hud_.lastHighlight[1], c.highlight);
    EXPECT_FALSE(t.Update(0.02f));
    // The track has already answered false, and a further update must not add a second entry.
    EXPECT_FALSE(t.Update(0.02f));
    EXPECT_EQ(hud_.adds, c.added ? 1 : 0) << c.button << "/" << c.highlight;
    if (c.added) {
      EXPECT_EQ(hud_.lastAdd[0], 0);
      EXPECT_EQ(hud_.lastAdd[1], c.button);
      EXPECT_EQ(hud_.lastAdd[2], 1);
    }
  }
}

TEST_F(ActionRequestTracks, TheArmourBonusAddsFourAnUpdateUpToItsTarget) {
  const struct {
    float health, bonus;
    int updatesRunning;  // updates that answer true before the last
    bool endsItself;
    float after;
  } cases[] = {
      {90.0f, 100.0f, 2, true, 100.0f},    // 94, 98, then 102 passes: set to 100, false
      {96.0f, 100.0f, 0, false, 100.0f},   // 100 reaches but does not pass it: runs on
      {100.0f, 100.0f, 3, false, 100.0f},  // at the target: nothing, runs on
      {120.0f, 100.0f, 3, false, 120.0f},  // above: nothing
  };
  for (const auto& c : cases) {
    peds_.health = c.health;
    peds_.sets = 0;
    ai_.bonus = c.bonus;
    GiveArmorBonusTrack t;
    ASSERT_TRUE(t.Start(&context_));
    // Start replaces the default target of 100 with the bonus the service reports. The cut-off
    // case below uses 150, where the two values differ.
    EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(GiveArmorBonusTrackImage, targetHealth)),
                    c.bonus);
    int running = 0;
    bool ended = false;
    // Six updates are enough for the first row to end and put a bound on the rows that run on.
    for (int i = 0; i < 6 && !ended; ++i) {
      if (t.Update(0.02f))
        ++running;
      else
        ended = true;
    }
    EXPECT_EQ(ended, c.endsItself) << c.health;
    // The count is compared only for a row that ends itself. The others use up all six updates.
    if (c.endsItself) EXPECT_EQ(running, c.updatesRunning) << c.health;
    EXPECT_TRUE(t.End());
    EXPECT_FLOAT_EQ(peds_.health, c.after) << c.health;
    // At or above the target neither the updates nor End may touch the health, so no call at all
    // is counted.
    if (c.health >= c.bonus) EXPECT_EQ(peds_.sets, 0) << c.health;
  }
  // Cut off early, the end gives the rest.
  peds_.health = 10.0f;
  ai_.bonus = 150.0f;
  GiveArmorBonusTrack cut;
  ASSERT_TRUE(cut.Start(&context_));
  EXPECT_TRUE(cut.Update(0.02f));
  EXPECT_FLOAT_EQ(peds_.health, 14.0f);
  // One update gave 10 + 4 = 14. End sets the health straight to the target, which supplies the
  // remaining 136 at once.
  EXPECT_TRUE(cut.End());
  EXPECT_FLOAT_EQ(peds_.health, 150.0f);
}

TEST_F(ActionRequestTracks, ARequestPressesItsSlotAndAHeldOneIsReleasedAtTheEnd) {
  // Slot 6 is the held request, which alone is marked released at the end. Slot 12 is the one that
  // also stamps the block time.
  const struct {
    int32_t slot, kind;
    uint8_t keepRunning;
    bool pressed, releasedAtEnd, block;
  } cases[] = {
      {5, 1, 0, true, false, false},   {6, 2, 1, true, true, false}, {12, 1, 0, true, false, true},
      {47, 1, 0, false, false, false},  // past the last slot: refused, no fault
      {-3, 2, 0, false, false, false},
  };
  for (const auto& c : cases) {
    // The request set and the block time live in the fixture, so each row clears what the last one
    // left.
    peds_.requests.ClearActionRequests();
    peds_.blockAt = 0;
    ActionRequestTrack t;
    t.Image().Set<int32_t>(offsetof(ActionRequestTrackImage, slot), c.slot);
    t.Image().Set<int32_t>(offsetof(ActionRequestTrackImage, kind), c.kind);
    t.Image().Set<uint8_t>(offsetof(ActionRequestTrackImage, keepRunning), c.keepRunning);
    ASSERT_TRUE(t.Start(&context_));
    // Whether the track goes on depends on its flag alone. A refused slot changes nothing in the
    // answer.
    EXPECT_EQ(t.Update(0.02f), c.keepRunning != 0) << c.slot;
    EXPECT_EQ(peds_.requests.IsActionRequestPressed(c.slot), c.pressed) << c.slot;
    EXPECT_EQ(peds_.blockAt, c.block ? 4321u : 0u) << c.slot;
    EXPECT_TRUE(t.End());
    // A slot outside the range gives null here, so the release flag is checked only where a slot
    // exists.
    const ActionRequestSlot* slot = peds_.requests.GetActionRequest(c.slot);
    if (slot)
      EXPECT_EQ((slot->flags & ActionRequestSlot::kReleased) != 0, c.releasedAtEnd) << c.slot;
  }
}

TEST_F(ActionRequestTracks, WithoutAControllerThatPlaysTheNodeTheRequestRunsAsItsFlagsSay) {
  // Any one of the three flags keeps the track running while the node is not playing. With all of
  // them off it ends after its first update.
  const struct {
    uint8_t retry, whilePlaying, keepRunning;
    bool runs;
  } cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
  for (const auto& c : cases) {
    peds_.requests.SetRequestedNodeName(0);
    ActionNodeRequestTrack t;
    t.Image().Set<uint32_t>(offsetof(ActionNodeRequestTrackImage, node), ComputeNameHash("Hop"));
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, retryUntilPlaying), c.retry);
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, runWhilePlaying), c.whilePlaying);
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, keepRunning), c.keepRunning);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_EQ(t.Update(0.02f), c.runs);
    // The name is left in the ped's requests whatever the flags say, so even a track that ends at
    // once has made its request.
    EXPECT_EQ(peds_.requests.RequestedNodeName, ComputeNameHash("Hop"));
    EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(ActionNodeRequestTrackImage, playing)), 0);
  }
  ActionNodeRequestTrack alone;
  // Start accepts a null context. The missing ped matters only at the first update, which ends the
  // track.
  ASSERT_TRUE(alone.Start(nullptr));
  EXPECT_FALSE(alone.Update(0.02f)) << "no ped: the track ends";
}

}  // namespace
