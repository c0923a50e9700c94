// The ped's seven effect slots and the tracks that fill and empty them: an
// effect hung on a named socket (or the one nearest a pending hit), only on
// the surface asked for, taken off again at once or faded, and the breath a
// track hangs on its own in the season and place it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acttree/controller/effect_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "gameplay/chapter_info.h"
#include "peds/ped.h"
#include "peds/ped_effects.h"
#include "peds/ped_provider.h"
#include "services/effect_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

constexpr int32_t kSpark = 5, kBreath = 6;

// Effects that run once made until killed or faded; "spark" and "breath" are defined.
struct SlotEffects : EffectService {
  int32_t EffectIdByName(const char* name) override {
    const std::string n(name);
    return n == "spark" ? kSpark : n == "breath" ? kBreath : -1;
  }
  void* CreateSocketEffect(int32_t id) override {
    if (count >= 16) return nullptr;
    made[count] = id;
    return &made[count++];
  }
  bool AttachEffectToSocket(void* e, AM_RenObj*, int32_t socket) override {
    if (!attachable) return false;
    attached.push_back({e, socket});
    return true;
  }
  void DetachEffect(void* e) override { detached.push_back(e); }
  bool EffectRunning(void* e) override { return e && !Gone(e) && !ended; }
  void KillEffect(void* e) override { killed.push_back(e); }
  void SlowKillEffect(void* e, float s) override {
    faded.push_back(e);
    fadeSeconds = s;
  }
  void SetEffectParticleParam2(void*, float v) override { levels.push_back(v); }
  bool Gone(void* e) const {
    return std::count(killed.begin(), killed.end(), e) + std::count(faded.begin(), faded.end(), e);
  }
  int32_t made[16] = {};
  int32_t count = 0;
  bool attachable = true, ended = false;
  std::vector<std::pair<void*, int32_t>> attached;
  std::vector<void*> detached, killed, faded;
  std::vector<float> levels;
  float fadeSeconds = 0.0f;
};

struct Participants : StoryService {
  CPed* ConversationParticipant(int32_t index) override { return index == 2 ? ped : nullptr; }
  CPed* ped = nullptr;
};

class PedEffectSlotsTest : public WorldTest {
 protected:
  static constexpr int32_t kPedModel = 20;
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kPedModel, 0.5f);
    desc_.socketOffsets = new AM_SocketOffSet[2];
    desc_.socketOffsets[0].nameKey = ComputeNameHash("Head");
    desc_.socketOffsets[1].nameKey = ComputeNameHash("Mouth");
    desc_.socketOffsetCount = 2;
    ped_ = new CPed(kPedModel, 0);
    ped_->animModel->model = &desc_;
    context_.Ped = ped_;
    context_.ActionState = &hit_;
    std::memcpy(text_.data(), "spark", 6);
    std::memcpy(text_.data() + 8, "HEAD", 5);
    std::memcpy(text_.data() + 16, "mouth", 6);
    std::memcpy(text_.data() + 24, "breath", 7);
    std::memcpy(text_.data() + 32, "Tail", 5);
  }
  void TearDown() override {
    delete ped_;
    WorldTest::TearDown();
  }
  template <typename T>
  void Names(T& t, uint32_t effect, uint32_t socket) {
    t.SetTemplate(TrackTemplate{&tree_, 0});
    t.Image().template Set<uint32_t>(24, TreeBody::TextSlot(effect));
    if (socket != ~0u) t.Image().template Set<uint32_t>(28, TreeBody::TextSlot(socket));
  }
  // An attach track for the effect on the socket (~0u: none).
  bool Attach(uint32_t effect, uint32_t socket, int32_t surface = -1) {
    const size_t before = fx_.attached.size();
    AddAttachedEffectTrack t;
    Names(t, effect, socket);
    if (surface != -1) t.Image().Set<int32_t>(32, surface);
    EXPECT_FALSE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.1f));
    t.End();
    return fx_.attached.size() > before;
  }
  void Detach(uint32_t socket, float fade, uint8_t stop) {
    DetachEffectTrack t;
    EXPECT_FLOAT_EQ(t.Image().Get<float>(32), 1.0f);
    EXPECT_EQ(t.Image().Get<uint8_t>(36), 1);
    Names(t, 0, socket);
    t.Image().Set<float>(32, fade);
    t.Image().Set<uint8_t>(36, stop);
    EXPECT_FALSE(t.Start(&context_));
  }

  SlotEffects fx_;
  ScopedService<EffectService> fxGuard_{&fx_};
  ScopedProvider<PedService, PedProvider> peds_;
  AM_Model desc_;
  CPed* ped_ = nullptr;
  PedActionState hit_;
  ActionContext context_;
  std::vector<uint8_t> text_ = std::vector<uint8_t>(40, 0);
  TreeBody tree_{text_.data(), 40};
};

// A named socket takes the first free slot; seven fill them all and an eighth
// hangs nothing; a socket the model lacks, an unknown effect or a refused
// attachment (killed again) leave the slots as they were.
TEST_F(PedEffectSlotsTest, AnEffectTakesTheFirstFreeSlotOnTheNamedSocket) {
  EXPECT_TRUE(Attach(0, 8));
  ASSERT_NE(ped_->effectAttachments, nullptr);
  EXPECT_EQ(ped_->effectAttachments->At(0).socket, 0);
  EXPECT_EQ(ped_->effectAttachments->At(0).definition, kSpark);
  EXPECT_FALSE(Attach(0, 32)) << "no such socket";
  EXPECT_FALSE(Attach(32, 8)) << "no such effect";
  for (int i = 1; i < PedEffectAttachments::kSlots; ++i) EXPECT_TRUE(Attach(0, 16));
  EXPECT_EQ(ped_->effectAttachments->At(6).socket, 1);
  const int32_t made = fx_.count;
  EXPECT_FALSE(Attach(0, 8)) << "every slot busy";
  EXPECT_EQ(fx_.count, made);

  fx_.ended = true;  // every effect played out: the slots are free again
  fx_.attachable = false;
  EXPECT_FALSE(Attach(0, 8));
  EXPECT_EQ(fx_.detached.size(), 1u) << "the refused one is taken off and killed";
  EXPECT_EQ(fx_.killed.back(), fx_.detached.back());
}

// A surface filter of 1 or more hangs the effect only on that surface.
TEST_F(PedEffectSlotsTest, TheSurfaceFilterMatchesWhereThePedStands) {
  struct Case {
    int32_t filter;
    uint8_t standing;
    bool hung;
  } cases[] = {{-1, 3, true}, {0, 3, true}, {3, 3, true}, {3, 4, false}, {1, 0, false}};
  for (const Case& c : cases) {
    ped_->surfaceType = c.standing;
    EXPECT_EQ(Attach(0, 8, c.filter), c.hung) << c.filter << " on " << int(c.standing);
  }
}

// Without a socket name only a pending hit places it, at the socket nearest
// the hit point; a model without sockets hangs nothing.
TEST_F(PedEffectSlotsTest, WithoutASocketOnlyAPendingHitPlacesIt) {
  EXPECT_FALSE(Attach(0, ~0u));
  hit_.flagByte = 1;
  desc_.socketOffsetCount = 0;
  EXPECT_FALSE(Attach(0, ~0u)) << "no socket to be nearest";
}

// Detaching finds the effect by definition and socket: a fade of 0 kills it
// at once, else it fades and (byte 36) stops emitting; the slot is free again;
// with no match nothing happens.
TEST_F(PedEffectSlotsTest, DetachKillsOrFadesTheMatchingEffect) {
  ASSERT_TRUE(Attach(0, 8));
  ASSERT_TRUE(Attach(0, 16));
  void* head = fx_.attached[0].first;
  void* mouth = fx_.attached[1].first;
  Detach(32, 0.0f, 1);
  EXPECT_TRUE(fx_.detached.empty()) << "no such socket";
  Detach(8, 0.0f, 1);
  ASSERT_EQ(fx_.detached.size(), 1u);
  EXPECT_EQ(fx_.detached[0], head);
  EXPECT_EQ(fx_.killed, std::vector<void*>{head});
  Detach(8, 0.0f, 1);
  EXPECT_EQ(fx_.detached.size(), 1u) << "gone already";
  Detach(16, 2.5f, 1);
  EXPECT_EQ(fx_.faded, std::vector<void*>{mouth});
  EXPECT_FLOAT_EQ(fx_.fadeSeconds, 2.5f);
  EXPECT_EQ(fx_.levels, std::vector<float>{0.0f});
  EXPECT_EQ(ped_->effectAttachments->At(0).effect, nullptr);
  EXPECT_EQ(ped_->effectAttachments->At(1).effect, nullptr);
}

// The ped going kills what it still carries.
TEST_F(PedEffectSlotsTest, ThePedGoingKillsItsEffects) {
  ASSERT_TRUE(Attach(0, 8));
  void* e = fx_.attached[0].first;
  delete ped_;
  ped_ = nullptr;
  EXPECT_EQ(fx_.killed, std::vector<void*>{e});
}

// The dialog variant hangs once, on the ped it names: 8 itself, a
// conversation participant by number; none named: nothing.
TEST_F(PedEffectSlotsTest, TheDialogVariantHangsOnceOnThePedItNames) {
  Participants story;
  ScopedService<StoryService> guard{&story};
  struct Case {
    int32_t whom;
    bool participant;
    size_t hung;
  } cases[] = {{8, false, 1}, {2, true, 1}, {2, false, 0}, {9, false, 0}};
  for (const Case& c : cases) {
    fx_.attached.clear();
    story.ped = c.participant ? ped_ : nullptr;
    DialogAddAttachedEffectTrack t;
    Names(t, 0, 8);
    t.Image().Set<int32_t>(40, c.whom);
    EXPECT_TRUE(t.Start(&context_));
    EXPECT_TRUE(fx_.attached.empty()) << "nothing at the start";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.Update(0.1f));
    EXPECT_EQ(fx_.attached.size(), c.hung) << c.whom;
    if (ped_->effectAttachments) ped_->effectAttachments->KillAll();
  }
}

// Breath with season 2 hangs nothing outside winter; with retries it hangs as
// soon as the season matches; without them it never does; the end kills it.
TEST_F(PedEffectSlotsTest, BreathShowsOnlyInItsSeason) {
  for (uint8_t retry : {1, 0}) {
    CChapterInfo::s_season = 1;
    BreathTrack t;
    EXPECT_EQ(t.Image().Get<uint8_t>(40), 1);
    Names(t, 24, 16);
    t.Image().Set<int32_t>(32, 2);
    t.Image().Set<uint8_t>(40, retry);
    EXPECT_FALSE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.1f));
    EXPECT_FALSE(t.Showing());
    CChapterInfo::s_season = 2;
    EXPECT_TRUE(t.Update(0.1f));
    EXPECT_EQ(t.Showing(), retry == 1);
    if (retry) {
      ASSERT_EQ(fx_.attached.size(), 1u);
      EXPECT_EQ(fx_.attached[0].second, 1) << "on the mouth";
    }
    t.End();
    EXPECT_FALSE(t.Showing());
  }
  EXPECT_EQ(fx_.killed.size(), 1u);
  CChapterInfo::s_season = 0;
}

// Place 1 only inside, 2 only outside (area 0 is the outside); a socket the
// model lacks hangs nothing.
TEST_F(PedEffectSlotsTest, BreathKeepsToItsPlace) {
  struct Case {
    int32_t place;
    uint32_t socket;
    bool shows;
  } cases[] = {{0, 16, true}, {2, 16, true}, {1, 16, false}, {0, 32, false}};
  for (const Case& c : cases) {
    BreathTrack t;
    Names(t, 24, c.socket);
    t.Image().Set<int32_t>(36, c.place);
    t.Start(&context_);
    EXPECT_EQ(t.Showing(), c.shows) << c.place;
    t.End();
  }
}

}  // namespace
