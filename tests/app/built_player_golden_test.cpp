// The player as the clothing builder puts it together from the worn pieces,
// drawn alone by the game's renderer over OpenGL offscreen (Mesa's software
// rasteriser here). The demo dresses the player in its everyday clothes as
// the title ends; at that frame the player is drawn as the entity pass
// draws it, from a camera a fixed way in front of it, under lights of the
// test's own in place of the world's, before the sky of the frame's hour.
// Then the blue shirt is worn through the wardrobe as the clothing store
// leaves it, the model is built again and drawn from the same place, the
// pose kept. Each picture is compared with one kept under tests/golden, and
// the two must differ in the torso only; two more builds of the same
// clothes leave nothing over. Skips where the machine has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_app --gtest_filter='BuiltPlayerGolden*'
// and look at tests/golden/built_player_*.png before committing them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core/name_hash.h"
#include "app/demo_areas.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "app/win_main.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_ref_object.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "peds/ped_services.h"
#include "peds/player_model_builder.h"
#include "peds/player_ped.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "shell_harness.h"
#include "tests/render/golden_picture.h"

namespace gpu = plat::gpu;

namespace shelltest {
namespace {

// The frames the run may play before the player is dressed.
constexpr uint32_t kMostFrames = 120;

// The camera stands this far ahead of the player, at the height of its
// middle, and looks back at it.
constexpr float kCameraDistance = 3.6f;
constexpr float kCameraHeight = 0.95f;

// A rectangle of the frame's pixels.
struct Box {
  uint32_t left, top, right, bottom;
  bool Holds(uint32_t x, uint32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

const uint8_t* Pixel(const gpu::Image& image, uint32_t x, uint32_t y) {
  return &image.rgba[(size_t(y) * image.width + x) * 4];
}

bool Differs(const uint8_t* a, const uint8_t* b) {
  constexpr int kTolerance = 8;
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > kTolerance) return true;
  return false;
}

// The player stands in the middle of the frame (800 x 600): its torso,
// from the neck to the hips, lies in the outer box with a few pixels to
// spare, and covers the inner one whole.
constexpr Box kTorsoBounds = {340, 90, 460, 322};
constexpr Box kTorsoInside = {365, 120, 435, 300};

// What a pair of pictures shows of the torso: the pixels that differ
// outside its bounds, those that differ inside it, and each picture's mean
// colour inside it.
struct Comparison {
  size_t offOutside = 0;
  size_t inside = 0;
  size_t offInside = 0;
  double before[3] = {}, after[3] = {};
};

Comparison Compare(const gpu::Image& before, const gpu::Image& after) {
  Comparison out;
  if (before.width != after.width || before.height != after.height) return out;
  for (uint32_t y = 0; y < before.height; ++y)
    for (uint32_t x = 0; x < before.width; ++x) {
      const uint8_t* a = Pixel(before, x, y);
      const uint8_t* b = Pixel(after, x, y);
      const bool off = Differs(a, b);
      if (!kTorsoBounds.Holds(x, y)) out.offOutside += off;
      if (!kTorsoInside.Holds(x, y)) continue;
      ++out.inside;
      out.offInside += off;
      for (int c = 0; c < 3; ++c) {
        out.before[c] += a[c];
        out.after[c] += b[c];
      }
    }
  for (int c = 0; c < 3 && out.inside; ++c) {
    out.before[c] /= double(out.inside);
    out.after[c] /= double(out.inside);
  }
  return out;
}

// The objects a rebuild might leave behind.
struct LiveCounts {
  int32_t atomics = RwMeshInstance::LiveCount();
  int32_t clumps = RwClumpModel::LiveCount();
  int32_t frames = RwTransformFrame::LiveCount();
  int32_t skeletons = rw::AM_Hierarchy::LiveCount();
  uint32_t engineObjects = NiRefObject::GetTotalObjectCount();
};

// Swaps the world's lights for the picture's own and back, so the picture
// never hangs on the area lights round where the player stands. (The ped
// material in use takes its light from the frame's constants and shows
// none of these.)
class PictureLights {
 public:
  PictureLights() {
    NiNode* root = GetSceneRoot(SceneRoot::kLights);
    NiNode* lit = GetSceneRoot(SceneRoot::kLitObjects);
    if (!root || !lit) return;
    for (uint32_t i = root->GetArrayCount(); i-- > 0;)
      if (NiAVObject* light = root->GetAt(i)) {
        world_.emplace_back(light);
        root->DetachChildAt(i);
      }
    // A soft grey everywhere and a white lamp up to the camera's right.
    NiAmbientLight* ambient = new NiAmbientLight;
    ambient->SetAmbientColor({0.45f, 0.45f, 0.45f});
    ambient->SetDiffuseColor({0.0f, 0.0f, 0.0f});
    ambient->SetSpecularColor({0.0f, 0.0f, 0.0f});
    NiPointLight* lamp = new NiPointLight;
    lamp->SetAmbientColor({0.0f, 0.0f, 0.0f});
    lamp->SetDiffuseColor({0.8f, 0.8f, 0.8f});
    lamp->SetSpecularColor({0.0f, 0.0f, 0.0f});
    lamp->SetConstantAttenuation(1.0f);
    lamp->SetLinearAttenuation(0.0f);
    own_ = {ambient, lamp};
    lamp_ = lamp;
    for (NiLight* light : own_) {
      light->AttachAffectedNode(lit);
      root->AttachChild(light);
    }
  }
  ~PictureLights() {
    NiNode* root = GetSceneRoot(SceneRoot::kLights);
    if (!root) return;
    for (NiLight* light : own_) {
      light->DetachAllAffectedNodes();
      root->DetachChild(light);
    }
    for (NiAVObject* light : world_) root->AttachChild(light);
  }
  PictureLights(const PictureLights&) = delete;
  PictureLights& operator=(const PictureLights&) = delete;
  NiPointLight* Lamp() const { return lamp_; }

 private:
  std::vector<NiPointer<NiAVObject>> world_;
  std::vector<NiLight*> own_;  // held by the root while attached
  NiPointLight* lamp_ = nullptr;
};

// The scene roots' children updated as the application's frame update does
// it, without choosing the world's lights for the frame.
void UpdateRoots() {
  for (SceneRoot which : {SceneRoot::kLights, SceneRoot::kLitObjects})
    if (NiNode* root = GetSceneRoot(which)) {
      for (uint32_t i = 0; i < root->GetArrayCount(); ++i)
        if (NiAVObject* child = root->GetAt(i)) child->Update(0.0f, false);
      for (uint32_t i = 0; i < root->GetArrayCount(); ++i)
        if (NiAVObject* child = root->GetAt(i)) child->UpdateEffects();
    }
}

// The player drawn alone: the world's objects of the last frame go, the
// player is drawn as the entity pass draws it, and the frame is read back.
// The main view draws the time cycle's sky behind it, as the frame's hour
// has it.
bool DrawPlayerAlone(gpu::Image* frame) {
  ZelkoMain* app = GetApplication();
  CPlayerPed* player = FindPlayerPed();
  if (!app || !player || !player->rwObject) return false;
  EmptySceneRoots();
  CVector forward;
  player->GetForward(forward);
  const CVector& at = player->GetPosition();
  const NiPoint3 eye(at.x + forward.x * kCameraDistance, at.y + forward.y * kCameraDistance,
                     at.z + kCameraHeight);
  // Columns: the view direction (back at the player), up, right.
  const NiPoint3 look(-forward.x, -forward.y, 0.0f);
  const NiPoint3 up(0.0f, 0.0f, 1.0f);
  const NiPoint3 right = look.Cross(up);
  NiPointer<NiCamera> camera = new NiCamera;
  NiTransform view;
  view.m_Rotate.SetColumns(look, up, right);
  view.m_Translate = eye;
  camera->SetLocalTransform(view);
  camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 100.0f, false));
  camera->Update(0.0f);
  app->ShowViewFrom(camera);

  const PictureLights lights;
  if (NiPointLight* lamp = lights.Lamp())
    lamp->SetTranslate(eye + right * 1.5f + up * 1.5f - look * 0.5f);
  ScreenBeginFrame();
  player->Render();
  UpdateRoots();
  app->RenderFrame();
  app->RenderCloseObjects();
  EmptySceneRoots();
  ScreenPresent();
  gpu::Device* d = ScreenDevice();
  return d && d->ReadBack(d->BackBuffer(), frame) == gpu::Result::kOk;
}

// The blue shirt bought and worn as the store's screen leaves it: given,
// worn over the torso with the catalogue up, and the model built again by
// the frame's clothing update.
void WearTheBlueShirt() {
  InitialiseClothing();
  CClothingInventory& wardrobe = CClothingInventory::Get();
  COwnedClothing shirt;
  shirt.Init(ComputeNameHash("DM_BlueShirt"), kClothingTorso);
  wardrobe.GivePiece(shirt, false);
  wardrobe.WearPiece(shirt);
  RequestClothingRebuild();
  UpdateClothing();
  ShutdownClothing();
}

struct Shots {
  bool taken = false;
  bool drawnBefore = false, drawnAfter = false;
  gpu::Image before, after;
  HashID torsoBefore = 0, torsoAfter = 0;
  size_t partsBefore = 0, partsAfter = 0;
  int32_t builds = 0;
  LiveCounts rebuilt[2];
};

size_t PlayerParts() {
  CPlayerPed* player = FindPlayerPed();
  RwBaseObject* object = player ? player->rwObject : nullptr;
  return object && object->type == RwObjectType::Clump
             ? static_cast<RwClumpModel*>(object)->atomics.size()
             : 0;
}

void TakeShots(Shots& shots, uint32_t frame) {
  shots.taken = true;
  // The run ends with the next frame.
  SetHeadlessFrameLimit(frame + 1);
  const CClothingInventory& wardrobe = CClothingInventory::Get();
  shots.torsoBefore = wardrobe.worn[kClothingTorso].nameKey;
  shots.partsBefore = PlayerParts();
  shots.drawnBefore = DrawPlayerAlone(&shots.before);
  const int32_t builds = PlayerModelBuilds();
  WearTheBlueShirt();
  shots.builds = PlayerModelBuilds() - builds;
  shots.torsoAfter = wardrobe.worn[kClothingTorso].nameKey;
  shots.partsAfter = PlayerParts();
  shots.drawnAfter = DrawPlayerAlone(&shots.after);
  // The same wardrobe built twice more, nothing drawn between: the second
  // build replaces what the first made, so it may leave nothing over.
  BuildPlayerModelNow();
  shots.rebuilt[0] = LiveCounts{};
  BuildPlayerModelNow();
  shots.rebuilt[1] = LiveCounts{};
}

Shots PlayAndShoot() {
  EnableDemoWalk(true);
  EnableDemoAreaTransition(true);
  ShowTitleMenu(true);
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  Shots shots;
  SetHeadlessFrameObserver([&shots](uint32_t frame) {
    if (!shots.taken && PlayerModelBuilds() > 0) TakeShots(shots, frame);
  });
  {
    const RecordAsTheGame recorders;
    RunWinMain(kMostFrames);
  }
  SetHeadlessFrameObserver(nullptr);
  return shots;
}

void CheckShots() {
  const Shots shots = PlayAndShoot();
  ASSERT_TRUE(shots.taken) << "the demo never dressed the player";
  ASSERT_TRUE(shots.drawnBefore && shots.drawnAfter);
  EXPECT_EQ(shots.torsoBefore, ComputeNameHash("DM_Shirt"));
  EXPECT_EQ(shots.torsoAfter, ComputeNameHash("DM_BlueShirt"));
  EXPECT_EQ(shots.builds, 1) << "the clothing update built the model once";
  EXPECT_EQ(shots.partsBefore, 4u) << "head, torso, legs and feet";
  EXPECT_EQ(shots.partsAfter, shots.partsBefore) << "the old parts went with the rebuild";

  const Comparison c = Compare(shots.before, shots.after);
  EXPECT_LT(c.offOutside, 50u) << "nothing but the torso changed";
  EXPECT_GT(c.offInside, c.inside * 95 / 100) << "the torso changed colour";
  // The everyday shirt is a light grey; the new one is blue.
  EXPECT_LT(c.before[2] - c.before[0], 20.0) << "the first shirt is not blue";
  EXPECT_GT(c.after[2] - c.after[0], 60.0) << "the new shirt is blue";
  EXPECT_GT(c.after[2] - c.after[1], 60.0) << "the new shirt is blue";

  const LiveCounts& first = shots.rebuilt[0];
  const LiveCounts& second = shots.rebuilt[1];
  EXPECT_EQ(second.atomics, first.atomics);
  EXPECT_EQ(second.clumps, first.clumps);
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.skeletons, first.skeletons);
  EXPECT_EQ(second.engineObjects, first.engineObjects);

  golden::CompareOrRemake(shots.before, "built_player_before.png");
  golden::CompareOrRemake(shots.after, "built_player_after.png");
}

// A death test's child keeps its failures to itself: they are printed for
// the parent to show. True when there was one.
bool PrintFailures() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  bool failed = false;
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (!part.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                 part.line_number(), part.message());
  }
  std::fflush(stderr);
  return failed;
}

class BuiltPlayerGoldenTest : public ShellTest {
 protected:
  void TearDown() override {
    SetHeadlessFrameObserver(nullptr);
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ResetScreenDevice();
    ShellTest::TearDown();
  }
};

TEST_F(BuiltPlayerGoldenTest, TheBlueShirtChangesTheBuiltPlayersTorsoAndNothingElse) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  // In a process of its own, as the phase pictures: a run after others in
  // one process does not draw the same.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CheckShots();
        const bool failed = PrintFailures();
        RemoveProcessFolders();
        std::_Exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "")
      << "the built player's pictures are not as kept (the child's failures are above)";
#endif
}

}  // namespace
}  // namespace shelltest
