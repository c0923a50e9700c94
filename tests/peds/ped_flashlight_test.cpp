// A ped's flashlight beam: where it starts, which way it points and how far
// it reaches before it meets a wall.
#include <gtest/gtest.h>

#include <vector>

#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_render.h"
#include "render/objects/rw_objects.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/building.h"
#include "world/models/model_indices.h"

namespace {

constexpr int32_t kWallModel = 31;
// The fixture writes this index into the global MI_w_flashlight, so a ped whose heldWeapon equals
// it counts as holding the flashlight.
constexpr int32_t kFlashlightModel = 77;

// The held flashlight's animated model, and the beams handed to the renderer.
struct HeldFlashlight : WeaponService {
  // Borrowed from the test, which keeps the model alive while the service is installed.
  AM_RenObj* model = nullptr;
  AM_RenObj* HeldWeaponAnimModel(CPed*) override { return model; }
};
struct BeamLog : EffectService {
  std::vector<FlashlightBeam> beams;
  // Beams are copied, so they can be checked after Render has returned.
  void SubmitFlashlightBeam(const FlashlightBeam& beam) override { beams.push_back(beam); }
};

class PedFlashlightTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    savedModel_ = MI_w_flashlight;
    MI_w_flashlight = kFlashlightModel;
  }
  void TearDown() override {
    MI_w_flashlight = savedModel_;
    WorldTest::TearDown();
  }
  // A solid wall across the y axis, its near face at y = `at`.
  void Wall(float at) {
    // The box begins at y = 0 in its own space, so placing the building at y = `at` puts the near
    // face exactly there. It spans 5 to either side and up and down, which covers a beam at height
    // 1.
    const CVector min(-5.0f, 0.0f, -5.0f), max(5.0f, 1.0f, 5.0f);
    AddModel(kWallModel, min, max);
    CColModel* col = CModelInfo::GetModelInfo(kWallModel)->colModel;
    col->data = new CColData;
    // MemAllocate gives raw storage, so the box has to be constructed in place before Set may be
    // called on it.
    col->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
    new (col->data->boxes) CColBox();
    col->data->boxes[0].Set(min, max, 0, 0);
    col->data->numBoxes = 1;
    col->hasParts = 1;
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kWallModel);
    b->SetPositionXYZ(0.0f, at, 0.0f);
    b->SetFlag(kEfCollidable, true);
    CWorld::Add(b);
  }
  int32_t savedModel_ = -1;
};

struct BeamCase {
  const char* name;
  float wall;  // the wall's distance ahead; 0 for none
  // The part of the full length the beam covers. The extra tenth is a tenth of the wall's
  // distance, not a fixed 0.1: a wall at 3 gives 3 * 1.1 / 6 = 0.55, a wall at 1 gives 1.1 / 6,
  // and a wall at 7 lies past the end and leaves 1.
  float scale;
};

class FlashlightReach : public PedFlashlightTest, public ::testing::WithParamInterface<BeamCase> {};

// The beam is 6 long; one that meets a wall reaches a tenth past it.
TEST_P(FlashlightReach, TheBeamStopsAtTheFirstWall) {
  const BeamCase& c = GetParam();
  // The wall must be in the world first, because the beam is measured while it is being made.
  if (c.wall > 0.0f) Wall(c.wall);
  const CVector origin(0.0f, 0.0f, 1.0f), ahead(0.0f, 1.0f, 0.0f);
  const FlashlightBeam beam = CPed::MakeFlashlightBeam(origin, ahead);
  EXPECT_NEAR(beam.scale, c.scale, 1e-4f);
  EXPECT_EQ(beam.origin[2], 1.0f);
  EXPECT_EQ(beam.direction[1], 1.0f);
  EXPECT_EQ(beam.first, 1.0f);
  EXPECT_EQ(beam.second, 3.0f);
  // The length stays 6 even when a wall cuts the beam short; the scale alone carries the
  // shortening.
  EXPECT_EQ(beam.length, 6.0f);
  EXPECT_EQ(beam.last, 1.0f);
  EXPECT_EQ(beam.flag, 0);
  // Written as bytes and compared as fractions of 255, so 24 is expected as about 0.094. The last
  // two colours differ in their alpha alone.
  const float colours[3][4] = {{24, 17, 6, 255}, {36, 31, 24, 255}, {36, 31, 24, 220}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(beam.colours[i][k], colours[i][k] / 255.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, FlashlightReach,
                         ::testing::Values(BeamCase{"NothingAhead", 0.0f, 1.0f},
                                           BeamCase{"AWallThreeAway", 3.0f, 0.55f},
                                           BeamCase{"AWallOneAway", 1.0f, 1.1f / 6.0f},
                                           BeamCase{"AWallPastTheBeam", 7.0f, 1.0f}),
                         CaseName());

struct LitCase {
  const char* name;
  bool lit;
  bool holdsFlashlight;
  bool hasSocket;
  bool beam;
};

class FlashlightDraw : public PedFlashlightTest, public ::testing::WithParamInterface<LitCase> {};

// A ped draws a beam from its flashlight's "FxNode" only while it holds the
// flashlight lit; the lit flashlight is what the peds answer to the camera.
TEST_P(FlashlightDraw, OnlyALitHeldFlashlightDrawsItsBeam) {
  const LitCase& c = GetParam();
  AM_Model description;
  AM_SocketOffSet sockets[1];
  // The row without the node still has one socket under another name, so it fails on the name and
  // not on an empty table.
  sockets[0].nameKey = ComputeNameHash(c.hasSocket ? "FxNode" : "Muzzle");
  sockets[0].offsetPosition = CVector(0.0f, 0.0f, 1.5f);
  description.socketOffsets = sockets;
  description.socketOffsetCount = 1;
  AM_RenObj held;
  held.model = &description;
  HeldFlashlight weapons;
  weapons.model = &held;
  BeamLog effects;
  ScopedService<WeaponService> weaponsGuard{&weapons};
  ScopedService<EffectService> effectsGuard{&effects};
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  // The body is lent to the ped for the render; the test keeps it and destroys it below.
  RwClumpModel* body = RwClumpModel::Create();
  ped->rwObject = body;
  ped->flashlightOn = c.lit ? 1 : 0;
  // With another weapon the service still hands out a model that has the node, so the weapon's
  // index is what stops the beam in that row.
  ped->heldWeapon = c.holdsFlashlight ? kFlashlightModel : kFlashlightModel + 1;
  ped->Render();
  // Stops the test here if the count is wrong, so beams[0] is not read from an empty list.
  ASSERT_EQ(effects.beams.size(), c.beam ? 1u : 0u);
  if (c.beam) {
    // The ped was never moved, so the beam's height is the socket's own offset of 1.5.
    EXPECT_FLOAT_EQ(effects.beams[0].origin[2], 1.5f);
    EXPECT_FLOAT_EQ(effects.beams[0].direction[1], 1.0f);
  }
  PedProvider peds;
  // The socket plays no part in this answer: the row without the node draws no beam, yet its
  // flashlight still counts as on.
  EXPECT_EQ(peds.FlashlightOn(ped), c.lit && c.holdsFlashlight);
  // The body is taken off the ped before it is destroyed, so deleting the ped cannot reach a clump
  // that is gone.
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
  // These pointers lead to objects on the stack. They are cleared so that no destructor is left
  // holding memory its object does not own.
  held.model = nullptr;
  description.socketOffsets = nullptr;
  description.socketOffsetCount = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, FlashlightDraw,
                         ::testing::Values(LitCase{"LitAndHeld", true, true, true, true},
                                           LitCase{"OffButHeld", false, true, true, false},
                                           LitCase{"LitButAnotherWeapon", true, false, true, false},
                                           LitCase{"NoFxNode", true, true, false, false}),
                         CaseName());

// The socket is looked for by name on the model; no name, no model and no
// such socket find nothing.
TEST(FindModelSocketTest, ASocketIsFoundByNameOnTheModel) {
  AM_Model description;
  AM_SocketOffSet sockets[2];
  sockets[0].nameKey = ComputeNameHash("Grip");
  // The wanted socket is the second, so the expected index 1 shows that the search went past the
  // first entry.
  sockets[1].nameKey = ComputeNameHash("FxNode");
  description.socketOffsets = sockets;
  description.socketOffsetCount = 2;
  AM_RenObj model;
  model.model = &description;
  AM_RenObj* owner = nullptr;
  int32_t socket = -1;
  EXPECT_TRUE(FindModelSocket("FxNode", &model, &owner, &socket));
  EXPECT_EQ(owner, &model);
  EXPECT_EQ(socket, 1);
  EXPECT_FALSE(FindModelSocket("Nozzle", &model, &owner, &socket));
  EXPECT_FALSE(FindModelSocket("", &model, &owner, &socket));
  EXPECT_FALSE(FindModelSocket(nullptr, &model, &owner, &socket));
  EXPECT_FALSE(FindModelSocket("FxNode", nullptr, &owner, &socket));
  // The links to stack objects are dropped before the destructors run, as in the draw test.
  model.model = nullptr;
  description.socketOffsets = nullptr;
  description.socketOffsetCount = 0;
}

}  // namespace
