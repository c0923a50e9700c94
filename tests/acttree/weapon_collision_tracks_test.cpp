// The weapon swing and the prop's swinging part against stand-in peds: the
// strength scale of a swing's damage, the spray can that spares cars and
// objects, the hit memory, the held weapon's hit count and a grappling
// attacker.
#include <gtest/gtest.h>

#include "app/core/name_hash.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/weapon_collision_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/core/tree_body.h"
#include "acttree/registered_kinds.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {
// Step moves this point before each Update, and PedSocketPosition hands it to the track, so the
// sweep runs from the last point to the new one.
CVector g_socket;
// A value of 100 leaves damage as it is. SetUp restores it, so a test that changes it does not
// affect the next.
int32_t g_strength = 100;
const char* g_weaponName = "bat";
std::vector<std::string> g_hits;  // victim salt (or "car", "object") and damage
int32_t g_weaponHits = 0;
int32_t g_carDamage = 0;
std::vector<std::string> g_knocks;  // "ped:" or "weapon:", victim salt and chance
// Null means nothing is touched. Both point at entities owned by a test's world, which is why
// TearDown clears them before the base fixture tears down.
CEntity* g_object = nullptr;
CEntity* g_car = nullptr;

// The object and the car are matched by address before the peds are searched, so an entity outside
// the world's actors still gets a readable label. Anything unknown becomes "?" and fails the
// string comparison.
std::string Label(CEntity* e) {
  if (e == g_object) return "object";
  if (e == g_car) return "car";
  ai_world::Actor* a = ai_world::g_world->Find(e);
  return a ? std::to_string(a->salt) : "?";
}

// The swing's socket ("hand"), statistic 31 and one body sphere, the head.
struct SwingPeds : ai_world::WorldPeds {
  // Any name other than "hand" fails and leaves the output untouched, so a hit in these tests also
  // shows that the track read the socket name out of the tree body.
  bool PedSocketPosition(CPed*, const char* name, CVector* out) override {
    if (!name || std::strcmp(name, "hand") != 0) return false;
    *out = g_socket;
    return true;
  }
  bool PedStat(CPed*, int32_t index, int32_t& out) override {
    if (index != 31) return false;
    out = g_strength;
    return true;
  }
  // Part 0 is a sphere of radius 0.3 around the ped's position. With the victims at x = 1 and x =
  // 2 the spheres span 0.7 to 1.3 and 1.7 to 2.3, which sets the reach that each Step value is
  // chosen for.
  bool BodyPartSphere(CPed* p, int32_t part, CVector* c, float* r) override {
    if (part != 0) return false;
    *c = p->GetPosition();
    *r = 0.3f;
    return true;
  }
  // The amount is cut to a whole number, so a hit of 10.0 on the ped with salt 1 reads "1:10".
  bool ApplyMeleeDamage(CEntity* e, const CollisionDamage& d) override {
    g_hits.push_back(Label(e) + ":" + std::to_string(static_cast<int>(d.amount)));
    return true;
  }
  // std::to_string writes six decimals, so 0.25 becomes "0.250000" and the first four characters
  // give "0.25".
  void KnockAccessories(CPed* p, float chance) override {
    g_knocks.push_back("ped:" + Label(p->AsEntity()) + ":" + std::to_string(chance).substr(0, 4));
  }
  void SetGrappleTarget(CPed* p, CPed* other) override {
    p->facts.GrappleTarget = other ? other->AsEntity() : nullptr;
  }
};
struct SwingWeapons : WeaponService {
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    out->model = 7;
    return true;
  }
  void CountHeldWeaponHit(CPed*) override { ++g_weaponHits; }
  void DamageHeldWeapon(CPed* p, float chance) override {
    g_knocks.push_back("weapon:" + Label(p->AsEntity()) + ":" +
                       std::to_string(chance).substr(0, 4));
  }
};
struct SwingWorld : WorldService {
  // The name is hashed on each call, so a test changes the weapon in hand by assigning
  // g_weaponName; model 7 is what HeldWeapon reports for every ped.
  bool ModelHasName(int32_t model, HashID key) override {
    return model == 7 && key == ComputeNameHash(g_weaponName);
  }
  // The swept segment is ignored: once g_object is set, every query touches it. The check on max
  // keeps the write inside the caller's array.
  int32_t TouchedObjects(const CVector&, const CVector&, float, float, CEntity** out,
                         int32_t max) override {
    if (!g_object || max < 1) return 0;
    out[0] = g_object;
    return 1;
  }
};
struct SwingVehicles : ai_world::WorldVehicles {
  int32_t TouchedVehicles(const CVector&, const CVector&, float, float, CEntity** out,
                          int32_t max) override {
    if (!g_car || max < 1) return 0;
    out[0] = g_car;
    return 1;
  }
  // Cars are counted here and leave no entry in g_hits, so the two results have to be checked
  // separately.
  void InflictMeleeDamage(CEntity*, CPed*, const CVector&) override { ++g_carDamage; }
};

// Fixture with an attacker at x = 0 and two victims on the x axis. A test calls Ready once per
// track and then Step for each update.
class WeaponCollisionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_hits.clear();
    g_knocks.clear();
    g_weaponHits = g_carDamage = 0;
    g_strength = 100;
    g_weaponName = "bat";
    g_object = g_car = nullptr;
    me = &world.Add(0, 0);
    a = &world.Add(1, 0);
    b = &world.Add(2, 0);
    a->salt = 1;
    b->salt = 2;
    // The victims are raised to z = 1, the height at which Ready and Step place the socket, so the
    // swing passes through the centres of their spheres.
    for (ai_world::Actor* v : {a, b}) v->ped.SetPositionXYZ(v->ped.GetPosition().x, 0, 1);
    me->nearby = {a, b};
    context.Ped = &me->ped;
    context.Controller = &controller;
    body_.assign(16, 0);
    // Five bytes take in the terminator. The text starts at offset 0, which is the offset Ready
    // passes to TextSlot.
    std::memcpy(body_.data(), "hand", 5);
    tree_ = std::make_unique<TreeBody>(body_.data(), static_cast<uint32_t>(body_.size()));
  }
  void TearDown() override {
    g_object = g_car = nullptr;
    AIWorldTest::TearDown();
  }
  // Prepares and starts a swing with the socket at the attacker's own x. The fields written here
  // are socketA, damage and hitMemory, so a test sets any other field, such as the window or the
  // knock-off chance, before calling this.
  void Ready(WeaponCollisionTrack& t, float damage, float memory = 5.0f) {
    t.SetTemplate(TrackTemplate{tree_.get(), 0});
    t.Image().Set<uint32_t>(offsetof(SocketCollisionImage, socketA), TreeBody::TextSlot(0));
    t.Image().Set<float>(offsetof(SocketCollisionImage, damage), damage);
    t.Image().Set<float>(offsetof(SocketCollisionImage, hitMemory), memory);
    g_socket = CVector(0, 0, 1);
    t.Start(&context);
  }
  // The clock and the socket have to be in place before Update reads them. The time is absolute
  // while dt is the length of the step, so a test that depends on elapsed time must keep the two
  // in agreement.
  void Step(WeaponCollisionTrack& t, float time, float x, float dt = 0.05f) {
    controller.Elapsed = time;
    g_socket = CVector(x, 0, 1);
    t.Update(dt);
  }
  SwingPeds peds_;
  ScopedService<PedService> pedGuard_{&peds_};
  SwingWeapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  SwingWorld world_;
  ScopedService<WorldService> worldGuard_{&world_};
  SwingVehicles vehicles_;
  ScopedService<VehicleService> vehicleGuard_{&vehicles_};
  std::vector<uint8_t> body_;
  std::unique_ptr<TreeBody> tree_;
  ai_world::Actor *me = nullptr, *a = nullptr, *b = nullptr;
  ActionController controller;
  ActionContext context;
};

// The statistic is divided by 100 in whole numbers before it multiplies the damage: 150 gives 1 x
// 10, 250 gives 2 x 10 and 99 gives 0 x 10. The last still counts as a hit, with damage 0.
TEST_F(WeaponCollisionTest, StrengthScalesPedDamageInWholeHundreds) {
  const struct {
    int32_t strength;
    const char* dealt;
  } rows[] = {{150, "1:10"}, {250, "1:20"}, {99, "1:0"}, {100, "1:10"}};
  for (const auto& r : rows) {
    g_hits.clear();
    g_strength = r.strength;
    WeaponCollisionTrack t;
    Ready(t, 10.0f);
    Step(t, 0.1f, 0.8f);
    ASSERT_EQ(g_hits.size(), 1u) << r.strength;
    EXPECT_EQ(g_hits[0], r.dealt) << r.strength;
  }
}

// Both calls name the victim, so the weapon affected is the one held by the ped that was hit, not
// the attacker's. The comparison also fixes the order, accessories first.
TEST_F(WeaponCollisionTest, AHitPedsAccessoriesAndWeaponAccessoriesGetTheKnockOffChance) {
  WeaponCollisionTrack t;
  t.Image().Set<float>(offsetof(SocketCollisionImage, knockOffChance), 0.25f);
  Ready(t, 10.0f);
  Step(t, 0.1f, 0.8f);
  ASSERT_EQ(g_hits.size(), 1u);
  EXPECT_EQ(g_knocks, (std::vector<std::string>{"ped:1:0.25", "weapon:1:0.25"}));
}

TEST_F(WeaponCollisionTest, SpraycanSparesCarsAndObjects) {
  for (const char* weapon : {"spraycan", "bat"}) {
    g_hits.clear();
    g_carDamage = 0;
    g_weaponName = weapon;
    ai_world::Car& car = world.AddCar(0, 5, 0, 0);
    ai_world::Car& box = world.AddCar(0, 6, 0, 0);
    // The object is a car entity with its type changed, since the world helper used here makes
    // cars.
    box.entity.SetType(kEntityTypeObject);
    g_car = &car.entity;
    g_object = &box.entity;
    // A new track for each weapon starts without remembered victims; otherwise the bat's pass
    // could find ped 1 already hit.
    WeaponCollisionTrack t;
    Ready(t, 10.0f);
    Step(t, 0.1f, 0.8f);
    const bool spray = std::strcmp(weapon, "spraycan") == 0;
    EXPECT_EQ(g_carDamage, spray ? 0 : 1) << weapon;
    std::string all;
    for (const std::string& h : g_hits) all += h + " ";
    EXPECT_EQ(all, spray ? "1:10 " : "1:10 object:20 ") << weapon;
  }
}

// The first hit falls at 0.1 s and the last step at 0.22 s. A memory of 0.1 s has run out by then
// and gives a second hit, 5 s has not, and a negative memory does not expire.
TEST_F(WeaponCollisionTest, HitMemoryLetsAVictimBeHitAgain) {
  const struct {
    float memory;
    size_t hits;
  } rows[] = {{5.0f, 1}, {0.1f, 2}, {-1.0f, 1}};
  for (const auto& r : rows) {
    g_hits.clear();
    WeaponCollisionTrack t;
    Ready(t, 10.0f, r.memory);
    Step(t, 0.1f, 0.8f, 0.06f);   // A hit
    Step(t, 0.16f, 1.2f, 0.06f);  // A still in reach, remembered
    Step(t, 0.22f, 0.8f, 0.06f);  // 0.12 s after the hit
    size_t onA = 0;
    // Hits on the other victim are left out, so the count depends on ped 1 alone.
    for (const std::string& h : g_hits) onA += h == "1:10";
    EXPECT_EQ(onA, r.hits) << r.memory;
  }
}

TEST_F(WeaponCollisionTest, HitCountRisesOncePerTrack) {
  WeaponCollisionTrack t;
  Ready(t, 10.0f);
  Step(t, 0.1f, 2.2f);  // both peds in one sweep
  EXPECT_EQ(g_hits.size(), 2u);
  EXPECT_EQ(g_weaponHits, 1);
  // The count belongs to the track: two victims in one swing raised it by one, and a new track
  // raises it again.
  WeaponCollisionTrack second;
  Ready(second, 10.0f);
  Step(second, 0.1f, 0.8f);
  EXPECT_EQ(g_weaponHits, 2);
}

// The sweep to 2.2 is the one that hits both peds in the hit count test, so the grapple target
// alone accounts for the empty result.
TEST_F(WeaponCollisionTest, AGrapplingAttackerHitsNothing) {
  me->ped.facts.GrappleTarget = b->ped.AsEntity();
  WeaponCollisionTrack t;
  Ready(t, 10.0f);
  Step(t, 0.1f, 2.2f);
  EXPECT_TRUE(g_hits.empty());
  EXPECT_EQ(g_weaponHits, 0);
}

// The phase is 1 before the window, 2 inside it, 3 after it and 0 once the track has ended. Each
// step brings a victim within reach, so the clock decides whether it is hit.
TEST_F(WeaponCollisionTest, AttackPhasesFollowTheWindow) {
  WeaponCollisionTrack t;
  t.Image().Set<float>(offsetof(SocketCollisionImage, windowStart), 0.2f);
  t.Image().Set<float>(offsetof(SocketCollisionImage, windowEnd), 0.4f);
  Ready(t, 10.0f);
  EXPECT_EQ(t.AttackPhase(), 1);
  Step(t, 0.1f, 0.8f);
  EXPECT_EQ(t.AttackPhase(), 1);
  EXPECT_TRUE(g_hits.empty()) << "no hit before the window";
  Step(t, 0.3f, 0.9f);
  EXPECT_EQ(t.AttackPhase(), 2);
  Step(t, 0.5f, 2.2f);
  EXPECT_EQ(t.AttackPhase(), 3);
  EXPECT_EQ(g_hits, (std::vector<std::string>{"1:10"})) << "none after the window";
  t.End();
  EXPECT_EQ(t.AttackPhase(), 0);
}

// A prop without the socket its part swings on ends the track; animFlag is
// left to the prop's own record.
TEST_F(WeaponCollisionTest, APropWithoutItsSocketEndsTheTrack) {
  ai_world::Car& box = world.AddCar(0, 6, 0, 0);
  box.entity.SetType(kEntityTypeObject);
  ActionContext propContext;
  propContext.Object = &box.entity;
  propContext.Controller = &controller;
  PropCollisionTrack t;
  // A prop's socket is given as a name hash, where the ped's swing stores a text slot in the same
  // field.
  t.Image().Set<uint32_t>(offsetof(SocketCollisionImage, socketA), ComputeNameHash("Swing"));
  EXPECT_TRUE(t.Start(&propContext));
  // Start succeeds even without the socket; the first Update is what reports the end.
  EXPECT_FALSE(t.Update(0.05f));
  EXPECT_TRUE(g_hits.empty());
  EXPECT_TRUE(t.End());
}

TEST(WeaponCollisionKinds, MadeByNameWithTheirDefaults) {
  // The registry is shared by the whole test program, so the kinds are registered only if nothing
  // has filled it yet.
  if (gTrackRegistry.Count() == 0) RegisterTrackTypes();
  const struct {
    const char* name;
    uint32_t size;
    float radius;
  } rows[] = {{"WeaponCollision", 560, 0.3f}, {"PropCollision", 536, 0.5f}};
  for (const auto& r : rows) {
    const TrackRegistryEntry* e = gTrackRegistry.Find(ComputeNameHash(r.name));
    ASSERT_NE(e, nullptr) << r.name;
    std::unique_ptr<TrackOrCondition> made(e->HeapFactory());
    // The values are read by byte offset, so moving a field in the record fails here even if the
    // code still compiles.
    const ObjectImage& i = static_cast<Track*>(made.get())->Image();
    EXPECT_EQ(i.Size(), r.size) << r.name;
    EXPECT_FLOAT_EQ(i.Get<float>(28), -1.0f);
    EXPECT_EQ(i.Get<int32_t>(36), 1);
    EXPECT_FLOAT_EQ(i.Get<float>(48), 5.0f);
    EXPECT_FLOAT_EQ(i.Get<float>(56), -1.0f);
    EXPECT_FLOAT_EQ(i.Get<float>(64), -1.0f);
    EXPECT_FLOAT_EQ(i.Get<float>(68), -1.0f);
    EXPECT_FLOAT_EQ(i.Get<float>(80), 20.0f);
    EXPECT_FLOAT_EQ(i.Get<float>(92), r.radius) << r.name;
  }
}
}  // namespace
