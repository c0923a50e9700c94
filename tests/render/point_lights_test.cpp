#include "render/point_lights.h"

#include <gtest/gtest.h>

#include "app/core/matrix.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "render/coronas.h"
#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "services/gameplay_service.h"
#include "world/models/effect_2d.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "world/entities/world.h"

namespace {

LightFlashResult Flash(uint8_t type, uint32_t t, uint32_t last = 0, bool night = false,
                       float rain = 0.0f, uint16_t seed = 0) {
  LightFlashInput in;
  in.flashType = type;
  in.time = t;
  in.lastTime = last;
  in.night = night;
  in.rain = rain;
  in.seed = seed;
  in.start = 2.0f, in.onTime = 1.0f, in.offTime = -3.0f;
  return DecideLightFlash(in);
}

// The plain patterns by day and by night, in rain and dry.
TEST(LightFlashTest, EachPatternShinesWhenItsTimeAndWeatherSay) {
  struct Case {
    uint8_t type;
    uint32_t t;
    bool night;
    float rain;
    bool on;
  };
  const Case cases[] = {
      {0, 0, false, 0.0f, true},     {1, 0, false, 0.0f, false},    {1, 0, true, 0.0f, true},
      {3, 0, false, 0.0f, false},    {3, 0, false, 0.6f, true},     {6, 1024, false, 0.0f, true},
      {6, 0, false, 0.0f, false},    {7, 1024, false, 0.0f, false}, {7, 1024, true, 0.0f, true},
      {9, 2048, true, 0.0f, true},   {9, 2048, false, 0.0f, false}, {12, 0, true, 1.0f, false},
      {13, 0, true, 1.0f, false},    {14, 0, true, 1.0f, false},    {16, 2500, false, 0.0f, false},
      {16, 2500, false, 0.6f, true}, {16, 2500, true, 0.0f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(Flash(c.type, c.t, 0, c.night, c.rain, 1).on, c.on)
        << int(c.type) << " at " << c.t << (c.night ? " night" : " day");
}

// A type-4 lamp at k = 0 shines from 512 to 1023 of every 1024 ms and sounds once as it comes on.
TEST(LightFlashTest, AHazardLampBlinksAndSoundsOncePerPeriod) {
  int sounds = 0;
  for (uint32_t t = 1; t < 4096; ++t) {
    const LightFlashResult r = Flash(4, t, t - 1);
    EXPECT_EQ(r.on, t % 1024 >= 512) << t;
    sounds += r.hazardSound;
  }
  EXPECT_EQ(sounds, 4);
  EXPECT_FALSE(Flash(5, 600, 500, false).on);
  EXPECT_TRUE(Flash(5, 600, 500, true).on);
  EXPECT_FALSE(Flash(5, 600, 500, true).hazardSound);
}

// Start 2 s, on 1 s, off -3 s: the first second of every four after the start.
TEST(LightFlashTest, ATimedLampShinesTheFirstSecondOfEachFourAfterItsStart) {
  struct Case {
    uint32_t t;
    bool on;
  };
  for (const Case& c : {Case{1999, false}, Case{2000, true}, Case{2999, true}, Case{3000, false},
                        Case{5999, false}, Case{6000, true}, Case{6500, true}, Case{7000, false}})
    EXPECT_EQ(Flash(15, c.t).on, c.on) << c.t;
}

// A flicker dims while bits 5-6 of the seed match the time's, and then
// shines only when bits 11-12 of the time differ from the seed's low two.
TEST(LightFlashTest, AFlickerDimsWhenItsSeedMatchesTheTime) {
  const uint16_t seed = 0x20;  // bits 5-6: 1; low two bits 0
  LightFlashResult r = Flash(2, 0x20, 0, false, 0.0f, seed);
  EXPECT_TRUE(r.dim);
  EXPECT_FALSE(r.on);  // bits 11-12 of the time are 0, as the seed's low two
  r = Flash(2, 0x820, 0, false, 0.0f, seed);
  EXPECT_TRUE(r.dim);
  EXPECT_TRUE(r.on);
  r = Flash(2, 0x40, 0, false, 0.0f, seed);
  EXPECT_FALSE(r.dim);
  EXPECT_TRUE(r.on);
  // Types 10 and 11: a seed whose low byte passes 16 simply shines; 11 only at night.
  EXPECT_TRUE(Flash(10, 0, 0, false, 0.0f, 17).on);
  EXPECT_FALSE(Flash(11, 0, 0, false, 0.0f, 17).on);
  EXPECT_TRUE(Flash(11, 0, 0, true, 0.0f, 17).on);
}

TEST(LightFlashTest, LampNightRunsFromTheOnHourLessTwoToTheOffHour) {
  EXPECT_TRUE(IsLampNight(19, 0));
  EXPECT_FALSE(IsLampNight(18, 0));
  EXPECT_TRUE(IsLampNight(6, 0));
  EXPECT_FALSE(IsLampNight(7, 0));
  EXPECT_TRUE(IsLampNight(18, 2));
}

TEST(StreetLightsTest, TheFactorRampsOverTheHourBeforeEachSwitch) {
  struct Case {
    int32_t hour, minute, season;
    float factor;
  };
  const Case cases[] = {{19, 30, 0, 0.5f}, {20, 0, 0, 1.0f}, {23, 59, 0, 1.0f}, {5, 59, 0, 1.0f},
                        {6, 30, 0, 0.5f},  {7, 0, 0, 0.0f},  {18, 59, 0, 0.0f}, {12, 0, 0, 0.0f},
                        {18, 30, 2, 0.5f}, {20, 30, 3, 0.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(CStreetLights::FactorFor(c.hour, c.minute, 0, c.season), c.factor, 1e-4f)
        << c.hour << ":" << c.minute << " season " << c.season;
}

TEST(StreetLightsTest, TheOverrideHoldsItsValueUntilItGoesOff) {
  struct Clock : GameplayService {
    int32_t ClockHour() override { return 22; }
  } clock;
  ScopedService<GameplayService> guard(&clock);
  CStreetLights::SetOverride(true, 0.25f);
  EXPECT_FLOAT_EQ(CStreetLights::Factor(), 0.25f);
  CStreetLights::SetOverride(false);
  EXPECT_FLOAT_EQ(CStreetLights::Factor(), 1.0f);
}

class PointLightsTest : public ::testing::Test {
 protected:
  void SetUp() override { CPointLights::Clear(); }
  void TearDown() override { CPointLights::Clear(); }
  static void Add(uint8_t kind, const CVector& at, const CVector& dir, float range) {
    CPointLights::AddLight(kind, at, dir, range, 1.0f, 0.5f, 0.25f, 0, 1);
  }
};

TEST_F(PointLightsTest, ThirtyTwoLightsAFrame) {
  for (int i = 0; i < 33; ++i) Add(0, CVector(float(i), 0, 0), CVector(0, 0, 0), 5.0f);
  EXPECT_EQ(CPointLights::Count(), 32);
  EXPECT_FLOAT_EQ(CPointLights::At(31).position.x, 31.0f);
}

// Full strength to half the range, then falling to none at the range; a
// spot light only within 60 degrees of its axis; glow-only lights light nothing.
TEST_F(PointLightsTest, AnObjectTakesTheLightsThatReachIt) {
  struct Case {
    uint8_t kind;
    CVector at;
    int32_t count;
    float weight;
  };
  const Case cases[] = {{0, CVector(2, 0, 0), 1, 1.0f},  {0, CVector(7.5f, 0, 0), 1, 0.5f},
                        {0, CVector(10, 0, 0), 0, 0.0f}, {0, CVector(0, 0, 0), 0, 0.0f},
                        {1, CVector(2, 0, 0), 1, 1.0f},  {1, CVector(0, 2, 0), 0, 0.0f},
                        {2, CVector(2, 0, 0), 0, 0.0f},  {3, CVector(2, 0, 0), 0, 0.0f}};
  for (const Case& c : cases) {
    CPointLights::Clear();
    Add(c.kind, CVector(0, 0, 0), CVector(1, 0, 0), 10.0f);
    PointLightContribution out[4];
    ASSERT_EQ(CPointLights::ApplyToObject(c.at, out, 4), c.count) << int(c.kind) << " " << c.at.x;
    if (!c.count) continue;
    EXPECT_NEAR(out[0].red, c.weight, 1e-5f);
    EXPECT_NEAR(out[0].green, c.weight * 0.5f, 1e-5f);
    EXPECT_NEAR(out[0].direction.Magnitude(), 1.0f, 1e-5f);
  }
}

TEST_F(PointLightsTest, NoGroundNoHeightAndNothingCached) {
  CPointLights::ResetGroundCache();
  float h = -1.0f;
  EXPECT_FALSE(CPointLights::GetGroundHeight(1.0f, 2.0f, 3.0f, &h));
  EXPECT_FLOAT_EQ(h, -1.0f);
}

TEST(LightConesTest, FiveConesAFrameTheirBrightnessDoubledToOne) {
  CLightCones::Clear();
  CLightConeRecord cone;
  cone.position = CVector(0, 10, 0);
  cone.direction = CVector(0, 1, 0);  // away from a camera at the origin: no coronas
  cone.brightness[0] = 0.3f;
  cone.brightness[1] = 0.8f;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(CLightCones::Add(cone));
  EXPECT_FALSE(CLightCones::Add(cone));
  EXPECT_EQ(CLightCones::Count(), 5);
  EXPECT_FLOAT_EQ(CLightCones::At(0).brightness[0], 0.6f);
  EXPECT_FLOAT_EQ(CLightCones::At(0).brightness[1], 1.0f);
  CLightCones::Clear();
}

// A hand-made torch: the cone model a triangle with a corner on each axis, the volume model
// absent unless asked for.
class LightConeRenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    CModelInfo::Initialise();
    MI_flashlightCone = AddTriangleModel(700, "flashlightCone");
    MI_flashlightVolume = -1;
    CLightCones::Clear();
  }
  void TearDown() override {
    CLightCones::Shutdown();
    CModelInfo::ShutDown();
    MI_flashlightCone = MI_flashlightVolume = -1;
    ResetIm3DScratch();
    RwIm3DShutdown();
    EngineTest::TearDown();
  }
  static int32_t AddTriangleModel(int32_t index, const char* name) {
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(index, name);
    auto* points = static_cast<NiPoint3*>(NiMemAlloc(3 * sizeof(NiPoint3)));
    points[0] = NiPoint3(1, 0, 0), points[1] = NiPoint3(0, 1, 0), points[2] = NiPoint3(0, 0, 1);
    auto* list = static_cast<uint16_t*>(NiMemAlloc(3 * sizeof(uint16_t)));
    list[0] = 0, list[1] = 1, list[2] = 2;
    auto* data = new NiTriShapeData;
    data->Replace(3, points, nullptr, nullptr, nullptr, 0, 0);
    data->ReplaceTriangles(1, list);
    RwMeshInstance* atomic = RwMeshInstance::Create(name);
    RwMeshInstance::SetObject(atomic, new NiTriShape(data));
    info->SetAtomic(atomic);
    return index;
  }
  static CLightConeRecord Cone(const CVector& at, const CVector& direction) {
    CLightConeRecord cone;
    cone.position = at;
    cone.direction = direction;
    cone.red = 1.0f, cone.green = 0.5f, cone.blue = 0.0f;
    cone.length = 6.0f, cone.width = 2.0f;
    return cone;
  }
};

// Seen from the side (the camera at the origin), the model's x axis runs along the cone by its
// length, across it by its width, and the mesh is drawn in the cone's colour; seen straight
// along it, the basis still stands. The cones are forgotten once drawn.
TEST_F(LightConeRenderTest, AConesMeshLiesAlongItByItsLengthAndAcrossByItsWidth) {
  struct Case {
    CVector direction;
    CVector corners[3];
  };
  const Case cases[] = {
      {CVector(1, 0, 0), {CVector(6, 10, 0), CVector(0, 10, -2), CVector(0, 12, 0)}},
      {CVector(0, 1, 0), {CVector(0, 16, 0), CVector(-2, 10, 0), CVector(0, 10, 2)}},
  };
  for (const Case& c : cases) {
    RwIm3DShutdown();
    ASSERT_TRUE(CLightCones::Add(Cone(CVector(0, 10, 0), c.direction)));
    EXPECT_EQ(CLightCones::Render(), 1);
    EXPECT_EQ(CLightCones::Count(), 0);
    ASSERT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
    const NiGeometryData* data = RwIm3DGetTriShape(0)->GetModelData();
    ASSERT_EQ(data->GetVertexCount(), 3u);
    for (int i = 0; i < 3; ++i) {
      const NiPoint3& p = data->GetVertices()[i];
      EXPECT_NEAR(p.x, c.corners[i].x, 1e-4f) << i;
      EXPECT_NEAR(p.y, c.corners[i].y, 1e-4f) << i;
      EXPECT_NEAR(p.z, c.corners[i].z, 1e-4f) << i;
    }
    EXPECT_NEAR(data->GetColors()[0].r, 1.0f, 1e-3f);
    EXPECT_NEAR(data->GetColors()[0].g, 127.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(data->GetColors()[0].b, 0.0f, 1e-3f);
  }
}

// Both models give each cone two meshes; with neither loaded nothing draws but the cones are
// still forgotten; the draw's render states are put back; shutting down lets every mesh go.
TEST_F(LightConeRenderTest, EachConeDrawsBothModelsAndTheStatesAndMeshesGoBack) {
  MI_flashlightVolume = AddTriangleModel(701, "flashlightVolume");
  const int32_t before = RwMeshInstance::LiveCount();
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsZWrite, 1);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(CLightCones::Add(Cone(CVector(0, 10, 0), CVector(1, 0, 0))));
  EXPECT_EQ(CLightCones::Render(), 4);
  int value = 0;
  RwGetRenderState(kRsDestBlend, &value);
  EXPECT_EQ(value, 6);
  RwGetRenderState(kRsZWrite, &value);
  EXPECT_EQ(value, 1);
  EXPECT_GT(RwMeshInstance::LiveCount(), before);
  EXPECT_EQ(CLightCones::Render(), 0) << "last frame's cones are gone";
  CLightCones::Shutdown();
  EXPECT_EQ(RwMeshInstance::LiveCount(), before);
  MI_flashlightCone = MI_flashlightVolume = -1;
  ASSERT_TRUE(CLightCones::Add(Cone(CVector(0, 10, 0), CVector(1, 0, 0))));
  EXPECT_EQ(CLightCones::Render(), 0);
  EXPECT_EQ(CLightCones::Count(), 0);
}

}  // namespace

namespace {

// One lamp of a model's chain, with the demo's figures: red-orange, a corona 1.5 across seen
// from 60, the flash type and flags as given.
C2dEffect Lamp(uint8_t flashType, uint8_t flags, float range) {
  C2dEffect e;
  e.position = CVector(0.0f, 0.0f, 3.0f);
  e.colour[0] = 255, e.colour[1] = 128, e.colour[2] = 64;
  e.ranges[0] = 60.0f;
  e.ranges[1] = range;
  e.ranges[2] = 1.5f;
  e.byteA = flashType;
  e.effectFlags = flags;
  return e;
}

class LightEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPointLights::Clear();
    CCoronas::Reset();
    place_.SetIdentity();
    place_.position = CVector(2.0f, 1.0f, 0.0f);
  }
  void TearDown() override {
    CPointLights::Clear();
    CCoronas::Reset();
  }
  bool Run(const C2dEffect& e, bool night) {
    return CLightEffects::ProcessEffect(e, 0, 0x1000, place_, 0, 5000, 4900, night, 0.0f, 0.25f);
  }
  CMatrix place_;
};

// A lit lamp with a range lights the area by the street-light factor; without a range it only
// glows; an unlit one registers nothing but its always-on glow.
TEST_F(LightEffectsTest, ALampRegistersItsCoronaAndItsPointLightByItsPattern) {
  struct Case {
    uint8_t type, flags;
    float range;
    bool night;
    int32_t coronas, lights;
    uint8_t kind;
  };
  const Case cases[] = {{0, 0, 8.0f, false, 1, 1, 0},
                        {0, CLightEffects::kFlagGlowLit, 0.0f, false, 1, 1, 3},
                        {1, CLightEffects::kFlagGlowAlways, 8.0f, false, 0, 1, 2},
                        {1, CLightEffects::kFlagGlowLit, 0.0f, false, 0, 0, 0},
                        {12, 0, 8.0f, true, 0, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    EXPECT_TRUE(Run(Lamp(c.type, c.flags, c.range), c.night)) << int(c.type);
    EXPECT_EQ(CCoronas::UsedSlots(), c.coronas) << int(c.type) << " flags " << int(c.flags);
    ASSERT_EQ(CPointLights::Count(), c.lights) << int(c.type) << " flags " << int(c.flags);
    if (!c.lights) continue;
    const CPointLight& l = CPointLights::At(0);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_FLOAT_EQ(l.position.x, 2.0f);
    EXPECT_FLOAT_EQ(l.position.z, 3.0f);
    EXPECT_EQ(l.shadow, 1);
  }
}

TEST_F(LightEffectsTest, ARangedLampTakesTheStreetLightFactor) {
  CStreetLights::SetOverride(true, 0.5f);
  Run(Lamp(0, 0, 8.0f), false);
  ASSERT_EQ(CPointLights::Count(), 1);
  EXPECT_NEAR(CPointLights::At(0).red, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(CPointLights::At(0).range, 8.0f);
  CStreetLights::SetOverride(false);
}

// An effect that decides the drawing stops the walk and registers nothing.
TEST_F(LightEffectsTest, AnEffectDecidingTheDrawingStopsTheChain) {
  EXPECT_FALSE(Run(Lamp(1, CLightEffects::kFlagDecidesDrawing, 8.0f), false));
  EXPECT_TRUE(Run(Lamp(1, CLightEffects::kFlagDecidesDrawing, 8.0f), true));
  EXPECT_EQ(CCoronas::UsedSlots(), 0);
  EXPECT_EQ(CPointLights::Count(), 0);
}

TEST_F(LightEffectsTest, AnEntityTippedOverOrMissingShowsNoLamps) {
  CLightEffects::ProcessLightEffects(nullptr);
  EXPECT_EQ(CCoronas::UsedSlots(), 0);
  EXPECT_EQ(CLightEffects::SeedOf(CVector(1, 2, 3)), CLightEffects::SeedOf(CVector(1, 2, 9)));
}

}  // namespace

namespace {

// Bits 1-3 of the grid's checker value pick the glow's size.
TEST(PointLightFogTest, TheGlowSizesFollowTheCheckerBits) {
  struct Case {
    int32_t checker;
    float size;
  };
  for (const Case& c :
       {Case{1, 1.3f}, Case{3, 2.0f}, Case{5, 1.7f}, Case{9, 1.4f}, Case{15, 2.3f}, Case{17, 1.3f}})
    EXPECT_FLOAT_EQ(CPointLights::GlowSize(c.checker), c.size) << c.checker;
}

// Lights without a fog setting, or over no known ground, leave no glow.
TEST(PointLightFogTest, NoFogSettingOrNoGroundLeavesNoGlow) {
  CPointLights::Clear();
  CPointLights::ResetGroundCache();
  EXPECT_EQ(CPointLights::RenderFogEffect(), 0);
  CPointLights::AddLight(0, CVector(0, 0, 2), CVector(0, 0, 0), 5.0f, 1, 1, 1, 0, 1);
  CPointLights::AddLight(2, CVector(0, 0, 2), CVector(0, 0, 0), 0.0f, 1, 1, 1, 2, 1);
  CPointLights::AddLight(1, CVector(0, 0, 2), CVector(1, 0, 0), 8.0f, 1, 1, 1, 2, 1);
  EXPECT_EQ(CPointLights::RenderFogEffect(), 0);
  CPointLights::Clear();
}

}  // namespace

namespace {

class GroundLightsTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CPointLights::ResetGroundCache();
    BoxModel(50, CVector(-10, -10, -1), CVector(10, 10, 0));
    ground_ = Building(50, CVector(0, 0, 0));
  }
  void TearDown() override {
    CPointLights::ResetGroundCache();
    WorldColTest::TearDown();
  }
  CBuilding* ground_ = nullptr;
};

// The ground under a light is found by a line 20 down and kept: an exact repeat is answered
// from the cache even once the ground is gone; anywhere else asks the world again.
TEST_F(GroundLightsTest, TheGroundUnderALightIsFoundAndKeptForExactRepeats) {
  float h = -1.0f;
  ASSERT_TRUE(CPointLights::GetGroundHeight(1.0f, 2.0f, 5.0f, &h));
  EXPECT_NEAR(h, 0.0f, 1e-4f);
  EXPECT_FALSE(CPointLights::GetGroundHeight(1.0f, 2.0f, 25.0f, &h));  // 20 short of it
  CWorld::Remove(ground_);
  h = -1.0f;
  EXPECT_TRUE(CPointLights::GetGroundHeight(1.0f, 2.0f, 5.0f, &h));
  EXPECT_NEAR(h, 0.0f, 1e-4f);
  EXPECT_FALSE(CPointLights::GetGroundHeight(1.5f, 2.0f, 5.0f, &h));
  delete ground_;
  ground_ = nullptr;
}

}  // namespace
