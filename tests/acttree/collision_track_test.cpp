// The melee sweep against stand-in peds: the attack phases of the strike
// window, hits in list order, the re-hit window, a follow-up without a
// playable node and the grapple partner's entry.
#include <gtest/gtest.h>

#include <string>

#include "acttree/controller/collision_track.h"
#include "acttree/registered_kinds.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {
// Where the bone stands now. Step moves it ahead of an update and the fake hands it out as the
// joint's position.
CVector g_bone;
// Salts of the damaged victims, appended in the order the damage arrives: "12" is A and then B. It
// outlives the fixture, so SetUp has to clear it.
std::string g_damaged;
std::vector<int32_t> g_phases;

// The attacker's bone (joint 24 alone), its attack phases and the damage
// the victims take.
struct FakeMeleePeds : ai_world::WorldPeds {
  bool PedJointPosition(CPed*, int32_t joint, CVector* out) override {
    *out = g_bone;
    // The position is written for any joint, but the call succeeds for 24 alone, the joint number
    // a fresh track carries in the defaults test below.
    return joint == 24;
  }
  void SetAttackPhase(CPed*, int32_t phase, uint32_t) override { g_phases.push_back(phase); }
  // One sphere, the head, at the ped's position.
  bool BodyPartSphere(CPed* p, int32_t part, CVector* c, float* r) override {
    if (part != 0) return false;
    *c = p->GetPosition();
    *r = 0.3f;
    return true;
  }
  bool ApplyMeleeDamage(CEntity* e, const CollisionDamage& d) override {
    ai_world::Actor* a = ai_world::g_world->Find(e);
    g_damaged += a ? std::to_string(a->salt) : "?";
    return d.attacker != nullptr;
  }
};

// SetUp leaves this alone, so a test that sets it has to put it back to null before its car goes
// away with the world.
CEntity* g_touchedObject = nullptr;

// Every entity is in sight; the one object, when set, is touched by every sweep.
struct FakeSightWorld : WorldService {
  bool IsEntityVisible(CEntity*) override { return true; }
  int32_t TouchedObjects(const CVector&, const CVector&, float, float, CEntity** out,
                         int32_t max) override {
    if (!g_touchedObject || max < 1) return 0;
    out[0] = g_touchedObject;
    return 1;
  }
};

class CollisionTrackTest : public ai_world::AIWorldTest {
 protected:
  // The base runs first because the actors are added to the world it prepares. The victims are
  // raised to height 1, the bone's height in Step, which leaves x to decide a hit.
  void SetUp() override {
    AIWorldTest::SetUp();
    g_damaged.clear();
    g_phases.clear();
    me = &world.Add(0, 0);
    a = &world.Add(1, 0);
    b = &world.Add(2, 0);
    a->salt = 1;
    b->salt = 2;
    for (ai_world::Actor* v : {a, b}) v->ped.SetPositionXYZ(v->ped.GetPosition().x, 0, 1);
    me->nearby = {a, b};
    context.Ped = &me->ped;
    context.Controller = &controller;
  }
  // The strike window is measured against Elapsed; the 0.05 passed to Update stays the same
  // whatever time is given. The sweep runs from the bone's previous place to x.
  void Step(CollisionTrack& t, float time, float x) {
    controller.Elapsed = time;
    g_bone = CVector(x, 0, 1);
    t.Update(0.05f);
  }
  FakeMeleePeds fakePeds_;
  FakeSightWorld fakeWorld_;
  ScopedService<PedService> pedService_{&fakePeds_};
  ScopedService<WorldService> worldService_{&fakeWorld_};
  ai_world::Actor *me = nullptr, *a = nullptr, *b = nullptr;
  ActionController controller;
  ActionContext context;
};

// Called before Start, and writes straight into the track's image. The tests pass an end of -1 for
// a strike that does not close.
CollisionTrack* Window(CollisionTrack& t, float start, float end) {
  t.Image().Set<float>(offsetof(CollisionTrackImage, strikeStart), start);
  t.Image().Set<float>(offsetof(CollisionTrackImage, strikeEnd), end);
  return &t;
}

TEST_F(CollisionTrackTest, StrikeWindowPhases) {
  CollisionTrack t;
  Window(t, 0.2f, 0.4f);
  ASSERT_TRUE(t.Start(&context));
  EXPECT_EQ(t.AttackPhase(), 1);
  Step(t, 0.1f, -5.0f);
  EXPECT_EQ(t.AttackPhase(), 1);
  Step(t, 0.2f, -4.0f);
  EXPECT_EQ(t.AttackPhase(), 2);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(CollisionTrackImage, previousBone)), -4.0f)
      << "the sweep starts where the first striking update finds the bone";
  Step(t, 0.4f, -3.0f);
  EXPECT_EQ(t.AttackPhase(), 2);
  // 0.4 still struck, so the end of the window is inclusive and 0.41 lies past it. Of the four
  // steps the one at 0.1 reports nothing, which leaves 2, 2, 3.
  Step(t, 0.41f, -2.0f);
  EXPECT_EQ(t.AttackPhase(), 3);
  EXPECT_EQ(g_phases, (std::vector<int32_t>{2, 2, 3}));
  EXPECT_EQ(g_damaged, "");
  ASSERT_TRUE(t.End());
  EXPECT_EQ(t.AttackPhase(), 0);
}

// A's head spans x 0.7 to 1.3 and B's 1.7 to 2.3, so 0.6 and 1.6 touch by the strike's own radius.
// B's arrival sets off a new walk over the list: with a window of 5 it damages A again, giving "1"
// and then "12"; with 0 it passes A over and adds just "2".
TEST_F(CollisionTrackTest, RehitWindow) {
  for (float window : {5.0f, 0.0f}) {
    CollisionTrack t;
    Window(t, 0.2f, -1.0f);
    t.Image().Set<float>(offsetof(CollisionTrackImage, rehitWindow), window);
    g_damaged.clear();
    t.Start(&context);
    Step(t, 0.2f, 0.6f);  // reaches A only
    EXPECT_EQ(g_damaged, "1");
    Step(t, 0.25f, 1.6f);  // B joins
    EXPECT_EQ(g_damaged, window > 0.0f ? "112" : "12");
    Step(t, 0.3f, 1.7f);  // nobody new: nobody damaged
    EXPECT_EQ(g_damaged, window > 0.0f ? "112" : "12");
    EXPECT_EQ(t.HitAt(0).entity.Get(), a->ped.AsEntity());
    EXPECT_EQ(t.HitAt(1).entity.Get(), b->ped.AsEntity());
    EXPECT_EQ(t.HitAt(2).entity.Get(), nullptr);
  }
}

// The first step fixes the start at x 0, and the second carries the bone to 2.2, through A's
// sphere and into B's in one update.
TEST_F(CollisionTrackTest, OneSweepHitsTwoInListOrder) {
  CollisionTrack t;
  Window(t, 0.0f, -1.0f);
  t.Start(&context);
  Step(t, 0.0f, 0.0f);
  Step(t, 0.1f, 2.2f);
  EXPECT_EQ(g_damaged, "12");
}

// The sweep is the one that damages both victims above. With a target bank that has nothing to
// play, the walk ends before the first damage.
TEST_F(CollisionTrackTest, FollowUpWithoutAPlayableStopsTheWalk) {
  CollisionTrack t;
  Window(t, 0.0f, -1.0f);
  ActionNodeBank empty;
  t.SetTarget(&empty, false);
  t.Start(&context);
  Step(t, 0.0f, 0.0f);
  Step(t, 0.1f, 2.2f);
  EXPECT_EQ(g_damaged, "");
}

TEST_F(CollisionTrackTest, GrapplePartnerOnlyLosesItsEntry) {
  CollisionTrack t;
  Window(t, 0.0f, -1.0f);
  t.Image().Set<uint8_t>(offsetof(CollisionTrackImage, grappleMode), 1);
  // A step to 0.6 damages A in RehitWindow; as the grapple target, A is dropped from the list
  // instead, so slot 0 reads empty.
  me->ped.facts.GrappleTarget = a->ped.AsEntity();
  t.Start(&context);
  Step(t, 0.0f, 0.6f);
  EXPECT_EQ(g_damaged, "");
  EXPECT_EQ(t.HitAt(0).entity.Get(), nullptr);
}

// The partner's entry is released ahead of the object's; the object touched
// again is not listed a second time in it.
TEST_F(CollisionTrackTest, AnObjectIsListedOnceAfterAnEarlierEntryIsReleased) {
  ai_world::Car& car = world.AddCar(0, 5, 0, 0);
  g_touchedObject = &car.entity;
  CollisionTrack t;
  Window(t, 0.0f, -1.0f);
  t.Image().Set<uint8_t>(offsetof(CollisionTrackImage, grappleMode), 1);
  me->ped.facts.GrappleTarget = a->ped.AsEntity();
  t.Start(&context);
  Step(t, 0.0f, 0.6f);   // the partner listed then released; the object listed
  Step(t, 0.1f, 20.0f);  // out of every ped's reach; the object touched again
  g_touchedObject = nullptr;
  int listed = 0;
  // Slot 0 is free and the car sits behind it, so the whole list is counted: a search that gave up
  // at the first empty slot would list the car again in slot 0.
  for (int32_t i = 0; i < CollisionTrack::kHitCapacity; ++i)
    listed += t.HitAt(i).entity.Get() == &car.entity;
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(t.HitAt(0).entity.Get(), nullptr);
}

TEST_F(CollisionTrackTest, TargetOnlySkipsOtherPeds) {
  CollisionTrack t;
  Window(t, 0.0f, -1.0f);
  t.Image().Set<uint8_t>(offsetof(CollisionTrackImage, targetOnly), 1);
  me->target = b->ped.AsEntity();
  t.Start(&context);
  Step(t, 0.0f, 0.0f);
  Step(t, 0.1f, 2.2f);
  EXPECT_EQ(g_damaged, "2");
}

TEST(CollisionTrackDefaults, Image) {
  CollisionTrack t;
  const ObjectImage& i = t.Image();
  // Offsets are plain numbers rather than offsetof, so that a field moved in the image shows up
  // here as a failure.
  EXPECT_FLOAT_EQ(i.Get<float>(28), -1.0f);
  EXPECT_EQ(i.Get<uint32_t>(36), 1u);
  EXPECT_FLOAT_EQ(i.Get<float>(48), 5.0f);
  EXPECT_FLOAT_EQ(i.Get<float>(80), 20.0f);
  EXPECT_FLOAT_EQ(i.Get<float>(92), 0.5f);
  EXPECT_EQ(i.Get<int32_t>(528), 24);
  EXPECT_EQ(i.Get<uint8_t>(532), 1);
  EXPECT_EQ(i.Size(), 540u);
}
}  // namespace

namespace {
// The registry makes the three kinds by name at their image sizes.
TEST(CollisionAndBlurKinds, MadeByName) {
  // Another test in the same program may have filled the registry already, so the kinds are
  // registered only while it is empty.
  if (gTrackRegistry.Count() == 0) RegisterTrackTypes();
  const struct {
    const char* name;
    uint32_t size;
  } rows[] = {{"Collision", 540}, {"MotionBlur", 92}, {"BodyMotionBlur", 80}};
  for (const auto& r : rows) {
    const TrackRegistryEntry* e = gTrackRegistry.Find(ComputeNameHash(r.name));
    ASSERT_NE(e, nullptr) << r.name;
    std::unique_ptr<TrackOrCondition> made(e->HeapFactory());
    auto* track = static_cast<Track*>(made.get());
    EXPECT_EQ(track->Image().Size(), r.size) << r.name;
  }
  std::unique_ptr<TrackOrCondition> collision(
      gTrackRegistry.Find(ComputeNameHash("Collision"))->HeapFactory());
  EXPECT_TRUE(collision->IsA(INodeReferenceTrack::GetTypeId()));
}
}  // namespace
