// The first-person tracks against stand-in services: who they take over, what
// they hand the camera and weapons each update, when they end, and the
// weapon pass's list.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/first_person_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "platform/log.h"
#include "tests/acttree/act_test_support.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/act_tree_writer.h"

namespace {

using Calls = std::vector<std::string>;

CPed* const kPlayer = reinterpret_cast<CPed*>(0x1000);
CPed* const kPed = reinterpret_cast<CPed*>(0x2000);
CEntity* const kPlayerEntity = reinterpret_cast<CEntity*>(0x1008);

// Six decimals are cut to five characters, sign and point included: 2.5 gives "2.500", 175 gives
// "175.0" and -1 gives "-1.00". A small negative such as -0.003 becomes "-0.00", so expectations
// compare only what survives the cut.
std::string F(float v) { return std::to_string(v).substr(0, 5); }

struct Peds : PedService {
  Calls calls;
  // The defaults describe a player who holds model 7 and has nothing else wanted or asked for; -1
  // stands for no model.
  int32_t held = 7, desired = -1, request = -1;
  // Only kPlayer maps to kPlayerEntity; another ped's pointer is passed through unchanged, so
  // IsPlayerPed refuses it.
  CEntity* PedEntity(CPed* p) override {
    return p == kPlayer ? kPlayerEntity : reinterpret_cast<CEntity*>(p);
  }
  bool IsPlayerPed(const CEntity* e) override { return e == kPlayerEntity; }
  int32_t HeldWeaponModel(CPed*) override { return held; }
  // The answer is true even without a desired prop, so the track has to tell "none" from the model
  // being -1 and not from the return value.
  bool DesiredProp(CPed*, int32_t* model, int32_t* hits) override {
    *model = desired;
    *hits = 0;
    return true;
  }
  int32_t PendingWeaponRequest(CPed*) override { return request; }
  void SetHeadingNow(CEntity*, float heading) override { calls.push_back("heading " + F(heading)); }
};

struct Camera : CameraService {
  Calls calls;
  // Slot 2 is the one in which the track takes over; the first test uses 1 as a slot that is
  // refused.
  int32_t slot = 2;
  bool blending = false;
  int32_t zoom = 0;
  // Against the base of 70 these give ratios of 0.5 for the current view and 0.25 for the zoom's
  // target.
  float fov = 35.0f, zoomTarget = 17.5f;
  int32_t ActiveCameraSlot() override { return slot; }
  bool CameraBlending() override { return blending; }
  float FirstPersonHeading() override { return 1.25f; }
  int32_t CameraZoomState() override { return zoom; }
  float CameraZoomTarget() override { return zoomTarget; }
  float CurrentFieldOfView() override { return fov; }
  float BaseFieldOfView() override { return 70.0f; }
  void SetFirstPersonLook(float s, float a, float b, float c, float d) override {
    calls.push_back("look " + F(s) + " " + F(a) + " " + F(b) + " " + F(c) + " " + F(d));
  }
  void RestoreFirstPersonLook() override { calls.push_back("look back"); }
  void SetFirstPersonFlags(int32_t flags) override {
    calls.push_back("flags " + std::to_string(flags));
  }
  bool EndMainCameraRendering() override {
    calls.push_back("end");
    return true;
  }
  void BeginMainCameraRendering() override { calls.push_back("begin"); }
  bool MainCameraClip(float* n, float* f, float* t) override {
    *n = 0.5f, *f = 300.0f, *t = 5.0f;
    return true;
  }
  // The camera stands at height 1 and looks along +y, so a point ten units ahead is (0, 10, 1) and
  // the line tests need to check only y.
  bool CameraPosition(CVector& out) override {
    out = CVector(0.0f, 0.0f, 1.0f);
    return true;
  }
  bool CameraDirection(CVector& out) override {
    out = CVector(0.0f, 1.0f, 0.0f);
    return true;
  }
  void SetMainCameraClip(float n, float f, float t) override {
    calls.push_back("clip " + F(n) + " " + F(f) + " " + F(t));
  }
};

struct Weapons : WeaponService {
  Calls calls;
  // These are borrowed pointers. The render track must take itself off before it is destroyed, or
  // the list would keep a dangling entry.
  std::vector<FirstPersonRenderCallback*> listed;
  // Only the hash of "Sight" resolves, so a 3 in the log proves that the track passed its own
  // socket name.
  int32_t HeldWeaponSocket(CPed*, HashID socket) override {
    return socket == ComputeNameHash("Sight") ? 3 : -1;
  }
  void HoldWeaponInView(CPed*, bool inView) override {
    calls.push_back(inView ? "in view" : "in hand");
  }
  // Of the position only x is logged, which is where Aim puts its offset of 0.25.
  void SetFirstPersonWeaponView(CPed*, int32_t socket, const CVector& at, float d) override {
    calls.push_back("view " + std::to_string(socket) + " " + F(at.x) + " " + F(d));
  }
  void HideReticle() override { calls.push_back("hide"); }
  // Size and red are enough to tell which crosshair set and which of its two colours were used;
  // the other arguments are dropped.
  void ShowReticle(int32_t, float size, uint8_t r, uint8_t, uint8_t, uint8_t) override {
    calls.push_back("show " + F(size) + " " + std::to_string(r));
  }
  int32_t AddFirstPersonRenderCallback(FirstPersonRenderCallback* c) override {
    listed.push_back(c);
    return static_cast<int32_t>(listed.size()) - 1;
  }
  void RemoveFirstPersonRenderCallback(FirstPersonRenderCallback* c) override {
    std::erase(listed, c);
  }
  void RenderHeldWeaponFirstPerson(CPed*) override { calls.push_back("weapon"); }
  // Unarmed by default, so the tests of look, heading and weapon swapping log no reticle being
  // shown.
  bool armed = false;
  CEntity* target = nullptr;
  // When unarmed, the facts are left untouched. When armed, the range runs from 2 to 10, and a
  // charge of 1.5 must be clamped: a straight interpolation would otherwise reach 2 + 8 * 1.5 = 14
  // instead of 10.
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    if (!armed) return false;
    out->model = 7;
    out->charge = 1.5f;  // held to 1: the far range
    out->minAimDistance = 2.0f;
    out->maxAimDistance = 10.0f;
    return true;
  }
  // A null target sends the crosshair check down its other path, where it looks along the camera's
  // direction.
  CEntity* CameraTarget(const CEntity*) override { return target; }
  bool TargetAimPoint(const CEntity*, CVector& at, float& lock) override {
    at = CVector(0.0f, 5.0f, 1.0f);
    lock = 1.0f;
    return true;
  }
};

// A line's answers in order; each call takes the next and keeps where it went.
struct World : WorldService {
  struct Hit {
    bool hit;
    CVector at;
    CEntity* entity;
  };
  // Lines beyond the end of this list miss, so an empty list means a clear view everywhere.
  std::vector<Hit> hits;
  std::vector<std::pair<CVector, uint32_t>> lines;
  // The line is recorded before it is answered, so misses count too, and the number of recorded
  // lines picks the answer. Clearing lines therefore starts the answers again from the first. On a
  // miss neither output is written, which lets a test see whether the caller keeps the entity of
  // an earlier hit. The position pointer may be null, but the entity pointer must be valid on a
  // hit.
  bool FirstLineHit(const CVector&, const CVector& to, uint32_t flags, CVector* at,
                    CEntity** entity) override {
    lines.push_back({to, flags});
    const size_t i = lines.size() - 1;
    if (i >= hits.size() || !hits[i].hit) return false;
    if (at) *at = hits[i].at;
    *entity = hits[i].entity;
    return true;
  }
};

struct Thing : CEntity {
  void SetupLighting() override {}
};

// Something destructible counts as a target only if its threshold is low enough: the tests use 500
// as easy to break and 30000 as too tough.
struct Breakable : Thing {
  float threshold = 0.0f;
  bool IsDestructible() const override { return true; }
  float GetDestructionThreshold() const override { return threshold; }
};

struct Render : RenderService {
  bool suppressed = false;
  Calls* calls = nullptr;
  bool RenderingSuppressed() override { return suppressed; }
  void ClearDepthBuffer() override { calls->push_back("clear depth"); }
};

struct Effects : EffectService {
  Calls* calls = nullptr;
  void RenderCameraEffects() override { calls->push_back("effects"); }
};

struct Hud : HudService {
  bool freeze = false;
  bool PictureFreeze() override { return freeze; }
};

class FirstPersonTracks : public ::testing::Test {
 protected:
  // The context starts with the player's ped, the one case in which the track takes over; a test
  // that wants a refusal changes it afterwards.
  void SetUp() override {
    context_.Ped = kPlayer;
    render_.calls = &camera_.calls;
    effects_.calls = &camera_.calls;
  }
  // Gives an aiming track whose socket and offset are already written into its image, ready for
  // Start. The result is null if the track could not be made, and further fields must also be set
  // before Start.
  std::unique_ptr<UpdateFirstPersonTrack> Aim() {
    auto t = MadeTrack<UpdateFirstPersonTrack>("UpdateFirstPerson");
    if (t) {
      t->Image().Set<uint32_t>(offsetof(UpdateFirstPersonTrackImage, socket),
                               ComputeNameHash("Sight"));
      t->Image().Set<float>(offsetof(UpdateFirstPersonTrackImage, offset), 0.25f);
    }
    return t;
  }
  // Drops only the logged calls. Settings such as the held model, the camera slot and the recorded
  // lines keep their values, so tests call this after Start to look at one Update alone.
  void Clear() {
    peds_.calls.clear();
    camera_.calls.clear();
    weapons_.calls.clear();
  }
  Peds peds_;
  Camera camera_;
  Weapons weapons_;
  Render render_;
  Effects effects_;
  Hud hud_;
  World world_;
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  ScopedService<RenderService> renderGuard_{&render_};
  ScopedService<EffectService> effectGuard_{&effects_};
  ScopedService<HudService> hudGuard_{&hud_};
  ActionContext context_;
};

class FirstPersonRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(FirstPersonRecords, AreMadeAtTheirSizesWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each record gives its name, its byte size, then offset and value pairs for floats and for
// integers. The 0x101 at offset 44 sets bytes 44 and 45 to 1, which the track later passes on as
// flags 3. In the second record, 0.2, 175 and 6 are the planes the render test expects to see set.
INSTANTIATE_TEST_SUITE_P(
    FirstPerson, FirstPersonRecords,
    ::testing::Values(TrackRecordCase{"UpdateFirstPerson",
                                      108,
                                      {{12, -1.0f},
                                       {24, 0.0f},
                                       {36, 1.0f},
                                       {48, 5.0f},
                                       {52, 3.0f},
                                       {56, 0.0f},
                                       {60, -1.0f},
                                       {64, 0.004f},
                                       {68, 0.4f}},
                                      {{40, 0}, {44, 0x101}, {72, 0}, {76, 0}, {80, 0}}},
                      TrackRecordCase{"RenderFirstPerson",
                                      40,
                                      {{12, -1.0f}, {24, 0.2f}, {28, 175.0f}, {32, 6.0f}},
                                      {}}),
    TrackRecordName);

// A refused track still answers true from Start and End; the refusal shows in a null Player and an
// Update that returns false at once. It must also leave the services alone, since there is nothing
// for End to put back.
TEST_F(FirstPersonTracks, OnlyThePlayerInTheFirstPersonCameraIsTakenOver) {
  const struct {
    CPed* ped;
    int32_t slot;
    bool takesOver;
  } cases[] = {{kPlayer, 2, true}, {kPed, 2, false}, {kPlayer, 1, false}};
  for (const auto& c : cases) {
    Clear();
    context_.Ped = c.ped;
    camera_.slot = c.slot;
    auto t = Aim();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Start(&context_));
    EXPECT_EQ(t->Player() != nullptr, c.takesOver);
    EXPECT_EQ(t->Update(0.1f), c.takesOver);
    EXPECT_TRUE(t->End());
    if (c.takesOver) {
      EXPECT_EQ(t->Image().Get<int32_t>(offsetof(UpdateFirstPersonTrackImage, socketIndex)), 3);
      EXPECT_EQ(t->Image().Get<int32_t>(offsetof(UpdateFirstPersonTrackImage, weaponModel)), 7);
      EXPECT_EQ(weapons_.calls.front(), "in view");
      // End's calls are the last two: the weapon goes back to the hand before the reticle is
      // hidden.
      EXPECT_EQ(Calls(weapons_.calls.end() - 2, weapons_.calls.end()), (Calls{"in hand", "hide"}));
    } else {
      EXPECT_TRUE(weapons_.calls.empty());
      EXPECT_TRUE(camera_.calls.empty());
    }
  }
}

// With a pad, the first look value is the record's 5.0 times the zoom ratio: 5 * 35 / 70 = 2.5, or
// 5 * 17.5 / 70 = 1.25 while a zoom runs. The next values come unchanged from the record's
// defaults of 3, 0, -1 and 0.004. The iris brings only the first value to zero.
TEST_F(FirstPersonTracks, AnUpdateTurnsThePlayerAndTunesTheLookFromTheZoom) {
  // fov 35 of the base 70: ratio 0.5; a running zoom reads its target 17.5
  // (0.25); the photo iris stops the look; a mouse takes its own values.
  const struct {
    int32_t zoom;
    bool iris;
    bool pad;
    const char* look;
  } cases[] = {
      {0, false, true, "look 2.500 3.000 0.000 -1.00 0.004"},
      {3, false, true, "look 1.250 3.000 0.000 -1.00 0.004"},
      {0, true, true, "look 0.000 3.000 0.000 -1.00 0.004"},
      {0, false, false, "look 0.750 1.000 -0.00 -0.00 0.004"},
  };
  // The pads are global, so both are saved here and put back after the loop to keep later tests
  // from seeing this pad.
  const CPad saved[2] = {g_pads[0], g_pads[1]};
  g_pads[1].isXInput = 1;
  for (const auto& c : cases) {
    camera_.zoom = c.zoom;
    hud_.freeze = c.iris;
    SetXInputPlayingPad(1, c.pad);
    // Checks that the primary pad really sees the change, since otherwise the pad rows would be
    // measured with the mouse values.
    ASSERT_EQ(IsPadXInput(kPrimaryPad), c.pad);
    auto t = Aim();
    ASSERT_NE(t, nullptr);
    t->Start(&context_);
    // Start logs its own flags and weapon calls; they are dropped so that the lists below hold a
    // single Update.
    Clear();
    ASSERT_TRUE(t->Update(0.1f));
    EXPECT_EQ(peds_.calls, Calls{"heading 1.250"});
    EXPECT_EQ(camera_.calls, Calls{c.look}) << c.zoom << c.iris << c.pad;
    EXPECT_EQ(weapons_.calls, (Calls{"hide", "view 3 0.250 1.000"}));
    t->End();
  }
  SetXInputPlayingPad(1, false);
  g_pads[0] = saved[0];
  g_pads[1] = saved[1];
}

// A running blend does not end the track: Update still returns true and still hides the reticle
// first, but the ped's heading is not touched.
TEST_F(FirstPersonTracks, ABlendLeavesTheHeadingAndTheCrosshairAlone) {
  camera_.blending = true;
  auto t = Aim();
  t->Start(&context_);
  Clear();
  ASSERT_TRUE(t->Update(0.1f));
  EXPECT_TRUE(peds_.calls.empty());
  EXPECT_EQ(weapons_.calls.front(), "hide");
}

TEST_F(FirstPersonTracks, LeavingTheWeaponAloneGivesNoSocketAndNoSwap) {
  auto t = Aim();
  t->Image().Set<uint8_t>(offsetof(UpdateFirstPersonTrackImage, leaveWeapon), 1);
  t->Start(&context_);
  ASSERT_TRUE(t->Update(0.1f));
  t->End();
  EXPECT_EQ(weapons_.calls, (Calls{"hide", "view -2 0.000 0.000", "hide"}));
}

// Start remembers model 7, and each case then changes what the ped holds, wants or has asked for.
// One match with 7 among the three is enough to go on; with none, Update returns false.
TEST_F(FirstPersonTracks, SwitchingWeaponsEndsTheTrackAndPutsTheOldOneBack) {
  const struct {
    int32_t held, desired, request;
    bool goesOn;
  } cases[] = {
      {7, -1, -1, true},  // still held
      {9, 7, -1, true},   // about to be taken up again
      {9, -1, 7, true},   // the tree asks for it
      {9, -1, -1, false},
  };
  for (const auto& c : cases) {
    // Held and desired are set back before Start so that the remembered model is 7 in each case
    // and not the 9 left by the one before.
    peds_.held = 7;
    peds_.desired = -1;
    auto t = Aim();
    t->Start(&context_);
    peds_.held = c.held;
    peds_.desired = c.desired;
    peds_.request = c.request;
    Clear();
    EXPECT_EQ(t->Update(0.1f), c.goesOn) << c.held << c.desired << c.request;
    t->End();
    // End has to put the weapon and the look back even when Update has already returned false.
    EXPECT_EQ(Calls(weapons_.calls.end() - 2, weapons_.calls.end()), (Calls{"in hand", "hide"}));
    EXPECT_EQ(camera_.calls.back(), "look back");
  }
}

// The desired prop, 12, wins over the held weapon, 7, so the track watches for the weapon that is
// on its way and not the one about to be put down.
TEST_F(FirstPersonTracks, TheStartsWeaponIsTheDesiredPropWhenThereIsOne) {
  peds_.desired = 12;
  auto t = Aim();
  t->Start(&context_);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(UpdateFirstPersonTrackImage, weaponModel)), 12);
  // Flags: byte 45 is bit 0, byte 44 bit 1.
  EXPECT_EQ(camera_.calls, Calls{"flags 3"});
}

TEST_F(FirstPersonTracks, NoWeaponMeansNothingUnderTheCrosshair) {
  auto t = Aim();
  t->Start(&context_);
  EXPECT_FALSE(t->IsTargetUnderCrosshair());
  // Without a weapon there is no range to look along, so the check gives up before asking the
  // world for a line.
  EXPECT_TRUE(world_.lines.empty());
}

// With a target, one line runs to its aim point, and the target counts if that line is clear or
// hits the target itself. Without one, two lines run along the camera's direction, and what they
// hit decides.
TEST_F(FirstPersonTracks, WhatIsUnderTheCrosshairIsAPedOrSomethingThatBreaksEasily) {
  Thing ped, wall;
  ped.SetType(kEntityTypePed);
  Breakable crate, safe;
  crate.threshold = 500.0f;
  safe.threshold = 30000.0f;
  const CVector near(0.0f, 4.0f, 1.0f);
  using Hit = World::Hit;
  const struct {
    const char* what;
    CEntity* target;
    std::vector<Hit> hits;
    bool under;
  } cases[] = {
      {"a target in clear view", &ped, {}, true},
      {"a target behind a wall", &ped, {{true, near, &wall}}, false},
      {"the target hit first", &ped, {{true, near, &ped}}, true},
      {"nothing ahead", nullptr, {}, false},
      {"a ped ahead", nullptr, {{true, near, &ped}, {true, near, &ped}}, true},
      {"a wall ahead", nullptr, {{true, near, &wall}, {true, near, &wall}}, false},
      {"a crate ahead", nullptr, {{true, near, &crate}, {true, near, &crate}}, true},
      {"a safe ahead", nullptr, {{true, near, &safe}, {true, near, &safe}}, false},
      // The second line misses: the first line's entity stands.
      {"a ped the second line misses", nullptr, {{true, near, &ped}, {false, {}, nullptr}}, true},
  };
  weapons_.armed = true;
  for (const auto& c : cases) {
    world_.hits = c.hits;
    world_.lines.clear();
    weapons_.target = c.target;
    auto t = Aim();
    t->Start(&context_);
    EXPECT_EQ(t->IsTargetUnderCrosshair(), c.under) << c.what;
    // Stops the test here when no line was cast, since the checks below read the first entry.
    ASSERT_FALSE(world_.lines.empty()) << c.what;
    if (c.target) {
      EXPECT_EQ(world_.lines.size(), 1u) << c.what;
      EXPECT_EQ(world_.lines[0].second, 395u);
      EXPECT_FLOAT_EQ(world_.lines[0].first.y, 5.0f);  // the aim point
    } else {
      EXPECT_EQ(world_.lines.size(), 2u) << c.what;
      EXPECT_EQ(world_.lines[0].second, 271u);
      // The direction is (0, 1, 0) from y = 0, so the end point's y equals the weapon's range,
      // clamped to its maximum of 10.
      EXPECT_FLOAT_EQ(world_.lines[0].first.y, 10.0f);  // the far range
      // The second line ends where the first hit.
      if (!c.hits.empty()) EXPECT_FLOAT_EQ(world_.lines[1].first.y, 4.0f) << c.what;
    }
  }
}

// Two crosshair sets, "Aimed" and "Loose", told apart by size and the red of
// the colour their case reads.
class FirstPersonCrosshairs : public FirstPersonTracks {
 protected:
  // The order matters: the tree system starts first, the tree is built and loaded next, and the
  // global attributes are built from it last.
  void SetUp() override {
    FirstPersonTracks::SetUp();
    plat::SetLogMuted(true);
    StartTreeSystemWithoutArchive();
    ActTreeWriter w;
    // Writes the size at offset 28, the red without a target at 32 and the red with one at 48.
    // Each value is different, so a logged reticle names both its set and its colour.
    auto set = [&w](float size, uint32_t offRed, uint32_t onRed) {
      return w.AddTemplate("CrosshairButes", {ActPatch::F32(28, size), ActPatch::U32(32, offRed),
                                              ActPatch::U32(48, onRed)});
    };
    const int aimed = set(8.0f, 11, 12);
    const int loose = set(4.0f, 21, 22);
    // The sets sit under Globals, Weapons, Crosshairs; a track names one by the hash of its leaf's
    // name.
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                  .Add(ActNodeSpec::Playable("Globals").Add(ActNodeSpec::Bank("Weapons").Add(
                      ActNodeSpec::Bank("Crosshairs")
                          .Add(ActNodeSpec::Leaf("Aimed").Plays(aimed))
                          .Add(ActNodeSpec::Leaf("Loose").Plays(loose))))));
    const std::vector<uint8_t> tree = w.Build();
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(tree.size()), tree.data(), nullptr),
              nullptr);
    BuildGlobalButes();
  }
  // Undone in the reverse order of SetUp: the attributes are reset before the trees they were
  // built from are shut down.
  void TearDown() override {
    ResetButesTree();
    ShutdownActionTrees();
    plat::SetLogMuted(false);
  }
};

// The target picks both the set and the colour. Without one, the second set is tried first and the
// aimed set is used if it is missing, still in the colour for no target. If neither exists, the
// reticle stays hidden and Update goes on.
TEST_F(FirstPersonCrosshairs, TheSetFollowsWhatIsUnderTheCrosshair) {
  Thing ped;
  ped.SetType(kEntityTypePed);
  const struct {
    const char* aimed;
    const char* loose;
    bool target;
    const char* shown;  // null: none shown
  } cases[] = {
      {"Aimed", "Loose", true, "show 8.000 12"},  // the target colour
      {"Aimed", "Loose", false, "show 4.000 21"},
      {"Aimed", "Missing", false, "show 8.000 11"},  // the second set falls back to the first
      {"Missing", "Missing", false, nullptr},
  };
  weapons_.armed = true;
  for (const auto& c : cases) {
    weapons_.target = c.target ? &ped : nullptr;
    // With no hits each line is clear, so the result depends only on whether there is a camera
    // target.
    world_.hits.clear();
    world_.lines.clear();
    auto t = Aim();
    t->Image().Set<uint32_t>(offsetof(UpdateFirstPersonTrackImage, targetSet),
                             ComputeNameHash(c.aimed));
    t->Image().Set<uint32_t>(offsetof(UpdateFirstPersonTrackImage, noTargetSet),
                             ComputeNameHash(c.loose));
    t->Start(&context_);
    Clear();
    ASSERT_TRUE(t->Update(0.1f));
    // The reticle is hidden first and shown again only if a set is found, so a missing set cannot
    // leave the last one on screen.
    const Calls expected = c.shown ? Calls{"hide", c.shown, "view 3 0.250 1.000"}
                                   : Calls{"hide", "view 3 0.250 1.000"};
    EXPECT_EQ(weapons_.calls, expected) << c.aimed << " " << c.loose << " " << c.target;
    // With a target the look is slowed by the track's factor 0.4.
    if (c.target) EXPECT_EQ(camera_.calls, Calls{"look 0.300 1.000 -0.00 -0.00 0.004"});
    t->End();
  }
}

// The callback is listed by Start and taken off by End; Update only keeps the track going. The
// drawing itself happens when the weapon pass calls Render.
TEST_F(FirstPersonTracks, TheRenderTrackIsListedFromStartToEndAndDrawsWithItsPlanes) {
  auto t = MadeTrack<RenderFirstPersonTrack>("RenderFirstPerson");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Start(&context_));
  ASSERT_EQ(weapons_.listed.size(), 1u);
  EXPECT_TRUE(t->Update(0.1f));
  weapons_.listed[0]->Render();
  // Each change of planes sits between an end and a begin of the camera's rendering. The track's
  // own planes go in first, and the depth buffer is cleared before the effects. Afterwards near
  // and far return to the values read from the camera, while the third value, read as 5, is set as
  // 10.
  EXPECT_EQ(camera_.calls, (Calls{"end", "clip 0.200 175.0 6.000", "begin", "clear depth",
                                  "effects", "end", "clip 0.500 300.0 10.00", "begin"}));
  // The weapon is logged in a separate list, so this proves it is drawn once but not where it
  // falls among the camera's calls.
  EXPECT_EQ(weapons_.calls, Calls{"weapon"});
  camera_.calls.clear();
  render_.suppressed = true;
  weapons_.listed[0]->Render();
  // While rendering is suppressed, even the planes must stay untouched, not just the drawing.
  EXPECT_TRUE(camera_.calls.empty());
  EXPECT_TRUE(t->End());
  EXPECT_TRUE(weapons_.listed.empty());
  // A track cut off without its End leaves the list as it goes.
  t->Start(&context_);
  ASSERT_EQ(weapons_.listed.size(), 1u);
  // Destroying the running track has to remove its callback, or the weapon pass would call into
  // freed memory.
  t.reset();
  EXPECT_TRUE(weapons_.listed.empty());
}

}  // namespace
