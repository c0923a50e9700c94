#include "acttree/controller/effect_tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "app/core/name_hash.h"
#include "services/animation_service.h"
#include "services/effect_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"

namespace {

constexpr int32_t kDust = 3;
constexpr int16_t kDustDecal = 7;
constexpr uint16_t kDustPuff = 11;

struct Impact {
  int16_t type;
  CVector at, normal;
};

struct EffectRecord : EffectService {
  int32_t EffectIdByName(const char* name) override {
    return std::string(name) == "dust" ? kDust : -1;
  }
  void PlayObjectEffect(uint16_t id, const CVector& a) override {
    made.push_back(id);
    placed.push_back(a);
  }
  void AddImpact(int16_t type, const CVector& at, const CVector& normal) override {
    impacts.push_back({type, at, normal});
  }
  int16_t SurfaceImpactType(int32_t surface, HashID key) override {
    return surface == 0 && key == ComputeNameHash("dust") ? kDustDecal : -1;
  }
  uint16_t SurfaceEffectId(int32_t surface, HashID key) override {
    return surface == 0 && key == ComputeNameHash("dust") ? kDustPuff : 0xFFFF;
  }
  void* CreateSocketEffect(int32_t id) override {
    held.push_back(id);
    return &held;
  }
  void MoveEffect(void*, const CVector& at) override { moved.push_back(at); }
  void SetEffectParticleParam2(void*, float v) override { levels.push_back(v); }
  void KillEffect(void*) override { ++killed; }
  void SlowKillEffect(void*, float seconds) override { faded.push_back(seconds); }
  std::vector<int32_t> made, held;
  std::vector<CVector> placed, moved;
  std::vector<float> levels, faded;
  int32_t killed = 0;
  std::vector<Impact> impacts;
};

// One socket of the context's model, answered by name.
struct SocketWorld : WorldProvider {
  bool Socket(CEntity*, HashID key, CMatrix* out) override {
    if (!has || key != ComputeNameHash("foot")) return false;
    *out = socket;
    return true;
  }
  // Below sea level outside, everything is water.
  bool CurrentAreaIsExterior() override { return true; }
  bool has = false;
  CMatrix socket;
};

class EffectTracksTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    // A floor whose top is z = 1, a ceiling whose underside is z = 8 over
    // x < 5, a thin wall with faces at y = 1.5 and 1.6.
    Building(BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1)), CVector(0, 0, 0));
    Building(BoxModel(34, CVector(-5, -5, 0), CVector(5, 5, 1)), CVector(0, 0, 8));
    Building(BoxModel(35, CVector(-5, -0.05f, 0), CVector(5, 0.05f, 5)), CVector(-10, 1.55f, 0));
    body_ = Ped(SphereModel(31, 0.3f), CVector(0, 0, 2));
    context_.Object = body_;
    std::memcpy(text_.data(), "dust", 5);
    std::memcpy(text_.data() + 8, "foot", 5);
    std::memcpy(text_.data() + 16, "smoke", 6);
  }
  template <typename T>
  void Name(T& t, uint32_t field, uint32_t at) {
    t.SetTemplate(TrackTemplate{&tree_, 0});
    t.Image().template Set<uint32_t>(field, TreeBody::TextSlot(at));
  }
  void Socket(const CVector& at, const CVector& axis = CVector(0, 0, 1)) {
    world_->has = true;
    world_->socket.position = at;
    world_->socket.up = axis;
  }

  ScopedProvider<WorldService, SocketWorld> world_;
  EffectRecord fx_;
  ScopedService<EffectService> fxGuard_{&fx_};
  std::vector<uint8_t> text_ = std::vector<uint8_t>(24, 0);
  TreeBody tree_{text_.data(), 24};
  CEntity* body_ = nullptr;
  ActionContext context_;
};

// The dust falls where the line up from 2.5 above the entity meets a
// ceiling; none without a ceiling or with an unknown effect.
TEST_F(EffectTracksTest, CeilingDustFallsFromTheCeilingAbove) {
  struct Case {
    float x;
    uint32_t name;
    size_t placed;
  } cases[] = {{0.0f, 0, 1}, {10.0f, 0, 0}, {0.0f, 16, 0}};
  for (const Case& c : cases) {
    fx_.placed.clear();
    body_->SetPositionXYZ(c.x, 0, 2);
    FXCeilingTrack t;
    Name(t, 24, c.name);
    EXPECT_FALSE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.1f));
    ASSERT_EQ(fx_.placed.size(), c.placed) << c.x << " " << c.name;
    if (c.placed) EXPECT_NEAR(fx_.placed[0].z, 8.0f, 1e-4f);
  }
}

// Straight down from the entity, forward from a height, or along a
// socket's axis; a missing socket casts nothing.
TEST_F(EffectTracksTest, DecalLandsWhereItsRayMeetsTheWorld) {
  FXDecalTrack down;
  Name(down, 24, 0);
  EXPECT_TRUE(down.Start(&context_));
  ASSERT_EQ(fx_.impacts.size(), 1u);
  EXPECT_EQ(fx_.impacts[0].type, kDust);
  EXPECT_NEAR(fx_.impacts[0].at.z, 1.0f, 1e-4f);
  EXPECT_NEAR(fx_.impacts[0].normal.z, 1.0f, 1e-4f);

  body_->SetPositionXYZ(-10, 0, 2);
  FXDecalTrack ahead;
  Name(ahead, 24, 0);
  ahead.Image().Set<float>(32, 1.0f);
  ahead.Start(&context_);
  ASSERT_EQ(fx_.impacts.size(), 2u);
  EXPECT_NEAR(fx_.impacts[1].at.y, 1.5f, 1e-4f);
  EXPECT_NEAR(fx_.impacts[1].at.z, 3.0f, 1e-4f);

  FXDecalTrack socket;
  Name(socket, 24, 0);
  socket.Image().Set<uint32_t>(28, TreeBody::TextSlot(8));
  socket.Start(&context_);
  EXPECT_EQ(fx_.impacts.size(), 2u) << "no socket on the model";
  Socket(CVector(-10, 0, 1.5f), CVector(0, 0, -2));
  socket.Start(&context_);
  ASSERT_EQ(fx_.impacts.size(), 3u);
  EXPECT_NEAR(fx_.impacts[2].at.z, 1.0f, 1e-4f);
}

// The floor's own impact just above the hit and its effect at it; a
// socket more than 3 above the ground finds nothing.
TEST_F(EffectTracksTest, GroundImpactUsesTheSurfacesOwnImpactAndEffect) {
  GroundImpactTrack t;
  Name(t, 24, 8);
  t.Image().Set<uint32_t>(28, TreeBody::TextSlot(0));
  EXPECT_FALSE(t.Start(&context_)) << "no socket";
  EXPECT_TRUE(fx_.impacts.empty());
  for (float z : {1.2f, 4.5f}) {
    Socket(CVector(0, 0, z));
    EXPECT_FALSE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.1f));
  }
  ASSERT_EQ(fx_.impacts.size(), 1u);
  EXPECT_EQ(fx_.impacts[0].type, kDustDecal);
  EXPECT_NEAR(fx_.impacts[0].at.z, 1.05f, 1e-4f);
  ASSERT_EQ(fx_.made.size(), 1u);
  EXPECT_EQ(fx_.made[0], kDustPuff);
  EXPECT_NEAR(fx_.placed[0].z, 1.0f, 1e-4f);
}

// The default ray runs from 0.7 in front of the socket to 0.3 behind it; a
// reach of 2.0 runs from 2.0 in front to 0.1 behind.
TEST_F(EffectTracksTest, WallImpactLooksAsFarAsItsReach) {
  body_->SetPositionXYZ(-10, 0, 2);
  Socket(CVector(-10, 0.5f, 1.5f));
  for (float reach : {-1.0f, 2.0f}) {
    WallImpactTrack t;
    EXPECT_FLOAT_EQ(t.Image().Get<float>(32), -1.0f);
    Name(t, 24, 8);
    t.Image().Set<uint32_t>(28, TreeBody::TextSlot(0));
    t.Image().Set<float>(32, reach);
    EXPECT_FALSE(t.Start(&context_));
  }
  ASSERT_EQ(fx_.impacts.size(), 1u);
  EXPECT_NEAR(fx_.impacts[0].at.y, 1.6f, 1e-4f) << "met from behind, unraised";
  EXPECT_NEAR(fx_.impacts[0].normal.y, 1.0f, 1e-4f);
  ASSERT_EQ(fx_.placed.size(), 1u);
}

// Ripples sit on the water above a socket under it, pointing up; a ped on
// dry land never shows them (the new effect goes again at once) and a socket
// gone from the model ends the track; the end lets the ripples fade.
TEST_F(EffectTracksTest, RipplesShowOnlyWhereTheSocketIsUnderWater) {
  FXWaterRipplesTrack t;
  Name(t, 24, 0);
  t.Image().Set<uint32_t>(28, TreeBody::TextSlot(8));
  EXPECT_FALSE(t.Start(&context_));
  EXPECT_EQ(t.Image().Get<uint16_t>(36), kDust);
  Socket(CVector(0, 0, 1.5f));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(t.Update(0.1f));
  EXPECT_FALSE(t.Showing());
  EXPECT_EQ(fx_.killed, 2);
  EXPECT_TRUE(fx_.moved.empty());

  body_->SetPositionXYZ(30, 0, -0.5f);
  Socket(CVector(30, 0, -0.8f));
  EXPECT_TRUE(t.Update(0.1f));
  ASSERT_EQ(fx_.moved.size(), 1u);
  EXPECT_NEAR(fx_.moved[0].z, 0.0f, 1e-5f);
  EXPECT_EQ(fx_.levels.back(), 1.0f);
  Socket(CVector(30, 0, 0.4f));
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_TRUE(t.Showing()) << "an older effect only stops emitting";
  EXPECT_EQ(fx_.levels.back(), 0.0f);
  EXPECT_EQ(fx_.killed, 2);
  world_->has = false;
  EXPECT_FALSE(t.Update(0.1f));
  t.End();
  ASSERT_EQ(fx_.faded.size(), 1u);
  EXPECT_FLOAT_EQ(fx_.faded[0], 1.0f);
  EXPECT_FALSE(t.Showing());
}

}  // namespace

namespace {

// A weapon socket hung on the entity's model, answered by name.
struct HeldModels : AnimationService {
  bool AttachedModelSocket(CEntity*, HashID key, CVector& out) override {
    if (!has || key != ComputeNameHash("foot")) return false;
    out = at;
    return true;
  }
  bool has = false;
  CVector at;
};

// The effect is made at the first contact and follows the socket while the
// vertical test meets a surface, stops emitting off it, and the end kills it;
// without the socket nothing is made.
TEST_F(EffectTracksTest, WeaponImpactShowsWhileTheSocketIsNearASurface) {
  HeldModels held;
  ScopedService<AnimationService> guard{&held};
  FXWeaponImpactTrack t;
  EXPECT_FLOAT_EQ(t.Image().Get<float>(32), -1.0f);
  Name(t, 24, 8);
  t.Image().Set<uint32_t>(28, TreeBody::TextSlot(0));
  t.Image().Set<float>(32, -0.5f);
  EXPECT_FALSE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_FALSE(t.Exists());
  held.has = true;
  held.at = CVector(0, 0, 2.0f);
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_FALSE(t.Exists()) << "0.5 from the socket reaches no surface";
  held.at = CVector(0, 0, 1.3f);
  EXPECT_TRUE(t.Update(0.1f));
  ASSERT_TRUE(t.Exists());
  ASSERT_EQ(fx_.moved.size(), 1u);
  EXPECT_NEAR(fx_.moved[0].z, 1.3f, 1e-5f);
  EXPECT_EQ(fx_.levels.back(), 1.0f);
  held.at = CVector(0, 0, 2.0f);
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_EQ(fx_.levels.back(), 0.0f);
  EXPECT_EQ(fx_.held.size(), 1u);
  t.End();
  EXPECT_EQ(fx_.killed, 1);
  EXPECT_FALSE(t.Exists());
}

}  // namespace
