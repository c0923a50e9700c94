/*
 * Sets off blasts with CWorld::ApplyBlast among hand-built peds, objects and a car, and checks who
 * is hurt, by how much and whether they are pushed; one more test drops dummies to the ground.
 * Damage is written down instead of taken: peds and objects do it in their ApplyDamage overrides,
 * vehicles through the vehicle service fake. All hits land in the shared g_hits, which SetUp
 * empties and which a test must empty again before it counts a second blast on its own. The ped
 * service fake decides what a ped rides and where its body parts are.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/world/entities/world_col_support.h"
#include "world/models/model_indices.h"

namespace {

// Hits on vehicles carry -1 as weapon and part, because the vehicle fake does not pass those on.
struct Hit {
  CEntity* target;
  float amount;
  int32_t weapon;
  int32_t part;
};
std::vector<Hit> g_hits;

// Peds and objects that note the damage they are given instead of taking it.
class HitPed : public TestPed {
 public:
  using CEntity::ApplyDamage;
  bool ApplyDamage(const EntityDamage& h) override {
    g_hits.push_back({this, h.amount, h.weapon, h.bodyPart});
    return true;
  }
};
class HitObject : public CObject {
 public:
  using CEntity::ApplyDamage;
  bool ApplyDamage(const EntityDamage& h) override {
    g_hits.push_back({this, h.amount, h.weapon, h.bodyPart});
    return true;
  }
};
// What RiddenVehicleClass answers for any ped. SetUp puts it at -1, and with that value the blasts
// below do reach a ped.
int32_t g_vehicleClass = -1;

class TestCar : public CPhysical {
 public:
  TestCar() { SetType(kEntityTypeVehicle); }
  // A missing pool or a slot too small for the object gives null. Since the operator is noexcept,
  // the new expression then skips the constructor and yields null itself.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetVehiclePool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetVehiclePool()) CPools::GetVehiclePool()->Delete(p);
  }
};

// Vehicle damage is recorded; peds ride the test's vehicle class and hold six body parts above
// their feet.
struct BlastPeds : PedService {
  int32_t RiddenVehicleClass(const CEntity*) override { return g_vehicleClass; }
  bool BodyPartSphere(const CEntity* ped, int32_t part, CSphere& out) override {
    // Part n is centred 0.3 * n above the ped's position: for a ped at z = 1, part 0 is at 1.0 and
    // part 2 at 1.6.
    out.Set(0.2f, ped->GetPosition() + CVector(0, 0, 0.3f * part));
    return true;
  }
};
struct BlastVehicles : VehicleService {
  void InflictDamage(CEntity* v, CEntity*, int32_t, float amount, const CVector&) override {
    g_hits.push_back({v, amount, -1, -1});
  }
};

class WorldBlastTest : public WorldColTest {
 protected:
  BlastPeds peds_;
  BlastVehicles vehicles_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};
  void SetUp() override {
    WorldColTest::SetUp();
    g_hits.clear();
    g_vehicleClass = -1;
    SphereModel(34, 0.5f);
    BoxModel(35, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 10));  // wall across x
    BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));    // floor, top z = 1
  }
  static int Hits(const CEntity* e) {
    int n = 0;
    for (const Hit& h : g_hits) n += h.target == e;
    return n;
  }
};

TEST_F(WorldBlastTest, PedHitWithFalloffAndPush) {
  HitPed* ped = Ped<HitPed>(34, CVector(12, 10, 1));
  // Both stand at z = 1, so part 0 is the nearest at distance 2. A quarter of the damage is lost
  // on the way, (2 - 1) / (5 - 1), and 50 becomes 37.5. The push points away from the centre,
  // along +x.
  EXPECT_TRUE(
      CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false));
  ASSERT_EQ(Hits(ped), 1);
  // Nearest part 2 units away: push factor 1 - (2 - 1) / 4.
  EXPECT_NEAR(g_hits[0].amount, 50.0f * 0.75f, 1e-3f);
  EXPECT_GT(ped->moveSpeed.x, 0.0f);
}

TEST_F(WorldBlastTest, EachIsHurtWithTheBlastsWeaponAndAPedAtItsNearestOpenPart) {
  HitPed* ped = Ped<HitPed>(34, CVector(12, 10, 1));
  HitObject* obj = Object<HitObject>(34, CVector(8, 10, 1.6f));
  CWorld::ApplyBlast(88, CVector(10, 10, 1.6f), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  ASSERT_EQ(g_hits.size(), 2u);
  // The part is chosen by target, so the test does not depend on whether the ped or the object is
  // hurt first.
  for (const Hit& h : g_hits) {
    EXPECT_EQ(h.weapon, 88);
    // Part 2 stands 0.6 above the feet, level with the blast.
    EXPECT_EQ(h.part, h.target == ped ? 2 : -1);
  }
  EXPECT_EQ(Hits(obj), 1);
}

TEST_F(WorldBlastTest, PedInACarUntouchedOnABikeHit) {
  HitPed* ped = Ped<HitPed>(34, CVector(12, 10, 1));
  g_vehicleClass = 0;
  EXPECT_FALSE(
      CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false));
  EXPECT_EQ(Hits(ped), 0);
  // Only the vehicle class differs between the two blasts. The result tells whether anything was
  // hit: false for class 0, true for class 1.
  g_vehicleClass = 1;
  EXPECT_TRUE(
      CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false));
  EXPECT_EQ(Hits(ped), 1);
}

TEST_F(WorldBlastTest, HiddenBodyPartsBlock) {
  // The ped's parts lie between z = 0 and 1.5, and the wall fills x = 11 to 12 up to z = 10, so it
  // cuts each line from the blast at x = 10. A ped with no open part is not pushed either.
  HitPed* ped = Ped<HitPed>(34, CVector(13, 10, 0));
  Building(35, CVector(11.5f, 10, 0));  // a wall taller than every part
  EXPECT_FALSE(
      CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false));
  EXPECT_EQ(Hits(ped), 0);
  EXPECT_EQ(ped->moveSpeed.x, 0.0f);
}

TEST_F(WorldBlastTest, FalloffsAtAndBeyondTheRadius) {
  // Bounding centre exactly at the radius: f1 = 0 and no push.
  HitObject* at = Object<HitObject>(34, CVector(15, 10, 1));
  CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  ASSERT_EQ(Hits(at), 1);
  EXPECT_EQ(g_hits[0].amount, 0.0f);
  EXPECT_EQ(at->moveSpeed.x, 0.0f);
  // Admitted by its box (corner within reach) but its centre beyond: no
  // negative damage.
  g_hits.clear();
  // Taken out before the move and added after it, so the sector lists match the new place. The box
  // now starts at x = 14.9, inside the reach of 15, while the centre is 5.4 away.
  CWorld::Remove(at);
  at->SetPositionXYZ(15.4f, 10.0f, 1.0f);
  CWorld::Add(at);
  CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  ASSERT_EQ(Hits(at), 1);
  EXPECT_EQ(g_hits[0].amount, 0.0f);
}

TEST_F(WorldBlastTest, StinkBombSparesCarsAndObjects) {
  MI_stinkbomb = 77;
  HitPed* ped = Ped<HitPed>(34, CVector(12, 10, 1));
  HitObject* obj = Object<HitObject>(34, CVector(8, 10, 1));
  auto* car = new TestCar;
  // The car is set up by hand at distance 2, the same as the ped and the object, so only the kind
  // of entity can make the difference.
  car->SetModelIndexNoCreate(34);
  car->AllocateMatrix();
  car->SetPositionXYZ(10, 12, 1);
  car->SetFlag(kEfCollidable, true);
  car->SetFlag(kEfPhysical, true);
  car->mass = car->turnMass = 1000.0f;
  CWorld::Add(car);
  CWorld::ApplyBlast(77, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  EXPECT_EQ(Hits(ped), 1);
  EXPECT_EQ(Hits(obj), 0);
  EXPECT_EQ(Hits(car), 0);
  g_hits.clear();
  CWorld::ApplyBlast(-1, CVector(10, 10, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  EXPECT_EQ(Hits(obj), 1);
  EXPECT_EQ(Hits(car), 1);
  // The index is a global that outlives the test. The checks above are EXPECTs, which do not
  // return early, so this line is reached even when one fails.
  MI_stinkbomb = -1;
}

TEST_F(WorldBlastTest, OncePerSectorTheEntityIsLinkedInto) {
  // An object straddling the sector border at x = 0 is linked twice.
  HitObject* o = Object<HitObject>(34, CVector(0, 10, 1));
  // The test rests on the object having two nodes, so it stops here if that is not so.
  ASSERT_EQ(o->CountSectorNodes(), 2);
  CWorld::ApplyBlast(-1, CVector(0, 12, 1), 5.0f, 1.0f, 100.0f, 50.0f, nullptr, false);
  // The blast goes through the sector lists and does not skip an entity it has already hurt, so
  // one blast damages this object twice.
  EXPECT_EQ(Hits(o), 2);
}

TEST_F(WorldBlastTest, DummiesPlacedOnTheGround) {
  MI_trafficcone = 40;
  MI_street_lamp = 41;
  BoxModel(40, CVector(-0.3f, -0.3f, -0.4f), CVector(0.3f, 0.3f, 0.5f));
  // The lowest point is -1 - 0.3 = -1.3, which is why the lamp ends at 1.3 whatever height it
  // starts from.
  SphereModel(41, 0.3f, CVector(0.0f, 0.0f, -1.0f));
  // The floor reaches 20 units each way from (10, 10), so it lies under the cone but not under the
  // lamp at (-300, -300).
  Building(30, CVector(10, 10, 0));
  auto* cone = new CDummy;
  cone->SetModelIndexNoCreate(40);
  cone->SetPositionXYZ(10, 10, 3);
  CWorld::Add(cone);
  auto* lamp = new CDummy;
  lamp->SetModelIndexNoCreate(41);
  lamp->SetPositionXYZ(-300, -300, 7);
  CWorld::Add(lamp);
  CWorld::PlaceDummiesOnGround();
  EXPECT_NEAR(cone->GetPosition().z, 1.0f + 0.4f, 1e-4f);
  // Nothing below: the lamp drops to -(box min z).
  EXPECT_NEAR(lamp->GetPosition().z, 1.3f, 1e-4f);
  MI_trafficcone = -1;
  MI_street_lamp = -1;
}

}  // namespace
