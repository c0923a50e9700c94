#include "acttree/controller/sound_tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acttree/core/sound_track_images.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"

namespace {

class Thing : public CEntity {
 public:
  explicit Thing(uint8_t type) { SetType(type); }
  void SetupLighting() override {}
};

struct Call {
  std::string what;
  CEntity* on = nullptr;
  CEntity* prop = nullptr;
  bool atPoint = false;
  int32_t sound = 0;
  int32_t curve = 0;
  CEntity* owner = nullptr;
};

struct LoopAudio : AudioService {
  std::vector<Call> calls;
  int32_t owned = 0;
  int32_t SoundId(const char* name) override { return std::strcmp(name, "Hum") == 0 ? 77 : -1; }
  void StartEntityLoop(CEntity* on, int32_t sound, int32_t curve, CEntity* owner) override {
    calls.push_back({"start", on, nullptr, false, sound, curve, owner});
  }
  void StartPointLoop(const CVector* at, int32_t sound, int32_t curve, CEntity* owner) override {
    calls.push_back({"point", nullptr, nullptr, at != nullptr, sound, curve, owner});
  }
  void StopEntityLoop(CEntity* entity, CEntity* prop, int32_t sound) override {
    calls.push_back({"stop", entity, prop, false, sound, 0, nullptr});
  }
  bool HasOwnedLoops(CEntity*) override { return owned > 0; }
  void CleanupOwnedLoops(CEntity* ped) override { calls.push_back({"cleanup", ped}); }
};

// The stand-in ped's entity is the ped pointer itself.
struct SamePeds : PedService {
  CEntity* PedEntity(CPed* p) override { return reinterpret_cast<CEntity*>(p); }
};

class SoundTracksTest : public ::testing::Test {
 protected:
  LoopAudio audio_;
  SamePeds peds_;
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<PedService> pedsGuard_{&peds_};
  Thing ped_{kEntityTypePed};
  Thing prop_{kEntityTypePropAnim};
  std::vector<uint8_t> body_ = std::vector<uint8_t>(16, 0);
  TreeBody tree_{nullptr, 0};

  void SetUp() override {
    std::memcpy(body_.data() + 1, "Hum", 4);
    std::memcpy(body_.data() + 6, "Nope", 5);
    tree_ = TreeBody(body_.data(), static_cast<uint32_t>(body_.size()));
  }
  ActionContext PedContext() {
    ActionContext c;
    c.Ped = reinterpret_cast<CPed*>(&ped_);
    return c;
  }
  void Run(int32_t action, uint8_t onProp, uint8_t onEntity, uint8_t owned, ActionContext* c,
           uint32_t nameAt = 1) {
    SoundLoopTrack t;
    t.SetTemplate(TrackTemplate{&tree_, 0});
    t.Image().Set<int32_t>(offsetof(SoundLoopTrackImage, action), action);
    t.Image().Set<int32_t>(offsetof(SoundLoopTrackImage, rolloff), 5);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, onProp), onProp);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, onEntity), onEntity);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, owned), owned);
    if (nameAt)
      t.Image().Set<uint32_t>(offsetof(SoundLoopTrackImage, name), TreeBody::TextSlot(nameAt));
    EXPECT_TRUE(t.Start(c));
    EXPECT_FALSE(t.Update(0.02f)) << "ends at once";
  }
};

TEST_F(SoundTracksTest, TheDefaultsStartAnOwnedLoopAtRolloffOne) {
  SoundLoopTrack t;
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(SoundLoopTrackImage, unused)), 1.0f);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(SoundLoopTrackImage, action)), 0);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(SoundLoopTrackImage, rolloff)), 1);
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(SoundLoopTrackImage, owned)), 1);
}

// Where the loop goes and who owns it, by the track's switches and context.
TEST_F(SoundTracksTest, TheLoopGoesOnTheEntityThePropOrAPoint) {
  ActionContext onPed = PedContext();
  ActionContext onProp;
  onProp.Object = &prop_;
  ActionContext both = PedContext();
  both.Object = &prop_;
  struct Case {
    int32_t action;
    uint8_t prop, entity, owned;
    ActionContext* context;
    const char* what;
    CEntity* on;
    CEntity* propArg;
    bool atPoint;
    int32_t curve;
    CEntity* owner;
  };
  const Case cases[] = {
      {0, 0, 1, 1, &onPed, "start", &ped_, nullptr, false, 5, &ped_},
      {0, 0, 1, 0, &onPed, "start", &ped_, nullptr, false, 5, nullptr},
      {1, 0, 1, 1, &onPed, "stop", &ped_, nullptr, false, 0, nullptr},
      {0, 1, 0, 1, &onProp, "start", &prop_, nullptr, false, 5, nullptr},
      {1, 1, 0, 1, &onProp, "stop", nullptr, &prop_, false, 0, nullptr},
      {0, 1, 0, 1, &onPed, "point", nullptr, nullptr, true, 5, &ped_},
      {1, 1, 0, 1, &onPed, "stop", nullptr, nullptr, false, 0, nullptr},
      {0, 1, 0, 1, &both, "start", &prop_, nullptr, false, 5, &ped_},
      {0, 0, 0, 1, &onPed, "point", nullptr, nullptr, false, 2, &ped_},
      {1, 0, 0, 1, &onPed, "stop", nullptr, nullptr, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    audio_.calls.clear();
    Run(c.action, c.prop, c.entity, c.owned, c.context);
    ASSERT_EQ(audio_.calls.size(), 1u) << c.what;
    const Call& got = audio_.calls[0];
    EXPECT_EQ(got.what, c.what);
    EXPECT_EQ(got.on, c.on) << c.what;
    EXPECT_EQ(got.prop, c.propArg) << c.what;
    EXPECT_EQ(got.atPoint, c.atPoint) << c.what;
    EXPECT_EQ(got.sound, 77);
    EXPECT_EQ(got.curve, c.curve) << c.what;
    EXPECT_EQ(got.owner, c.owner) << c.what;
  }
}

// No name, an unknown sound, another action, no entity or prop for the
// switch, or no context at all: nothing is asked.
TEST_F(SoundTracksTest, NothingIsAskedWithoutASoundOrAPlace) {
  ActionContext onPed = PedContext();
  ActionContext empty;
  Run(0, 0, 1, 1, &onPed, 0);
  Run(0, 0, 1, 1, &onPed, 6);
  Run(2, 0, 1, 1, &onPed);
  Run(-1, 0, 0, 1, &onPed);
  Run(0, 0, 1, 1, &empty);
  Run(0, 1, 0, 1, &empty);
  Run(0, 0, 1, 1, nullptr);
  EXPECT_TRUE(audio_.calls.empty());
}

TEST_F(SoundTracksTest, TheCleanUpStopsOnlyAPedsOwnedLoops) {
  ActionContext onPed = PedContext();
  CleanupDeadSoundLoopsTrack t;
  EXPECT_TRUE(t.Start(&onPed));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_TRUE(audio_.calls.empty()) << "no owned loops";
  audio_.owned = 2;
  EXPECT_TRUE(t.Start(&onPed));
  ASSERT_EQ(audio_.calls.size(), 1u);
  EXPECT_EQ(audio_.calls[0].what, "cleanup");
  EXPECT_EQ(audio_.calls[0].on, &ped_);
  ActionContext empty;
  EXPECT_TRUE(t.Start(&empty));
  EXPECT_TRUE(t.Start(nullptr));
  EXPECT_EQ(audio_.calls.size(), 1u);
}

}  // namespace
