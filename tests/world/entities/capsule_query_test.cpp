/*
 * Tests the capsule against single shapes first, then whole queries against entities placed in the
 * world. The primitive tests call the contact functions directly with small hand-computed cases.
 * The query tests build collision models, add entities that use them, and run a CapsuleQuery or
 * SegmentSweepQuery that writes into a contact array owned by the caller. Vehicle queries also ask
 * the vehicle service for a class, which the fixture answers from a global that is set to 0 before
 * each test.
 */
#include "world/entities/capsule_query.h"

#include <gtest/gtest.h>

#include "tests/world/entities/world_col_support.h"
#include "services/vehicle_service.h"

namespace {

int32_t g_vehicleClass = 0;

// A minimal vehicle for the queries. It lives in the real vehicle pool and has its type set, so
// the world treats it as a vehicle.
class TestCar : public CPhysical {
 public:
  TestCar() { SetType(kEntityTypeVehicle); }
  // Being noexcept, a null result makes the new expression yield null without running the
  // constructor. That happens with no pool, a full pool, or a slot smaller than the class.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetVehiclePool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetVehiclePool()) CPools::GetVehiclePool()->Delete(p);
  }
};

CColCapsule Capsule(const CVector& a, const CVector& b, float r) {
  CColCapsule c;
  c.Set(a, b, r);
  return c;
}

// The capsule's axis itself pierces the box, so there is no separation to measure: the contact
// lies on the axis with zero depth and a zero normal. Callers cannot use that normal as a push
// direction.
TEST(CapsulePrimitives, ThroughABoxTheContactSitsOnTheAxis) {
  CColBox box;
  box.Set(CVector(-1, -1, -1), CVector(1, 1, 1));
  CMatrix m;
  m.SetIdentity();
  CColContact c;
  ASSERT_TRUE(
      ProcessCapsuleBox(Capsule(CVector(-5, 0.5f, 0), CVector(5, 0.5f, 0), 0.2f), box, m, c));
  EXPECT_NEAR(c.point.y, 0.5f, 1e-5f);
  EXPECT_NEAR(c.point.z, 0.0f, 1e-5f);
  EXPECT_EQ(c.depth, 0.0f);
  EXPECT_EQ(c.normal.MagnitudeSqr(), 0.0f);
}

TEST(CapsulePrimitives, ClosestPointsOfASegmentPassingABox) {
  const CVector axes[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};
  struct Case {
    CVector a, b, seg, box;
  } cases[] = {
      {CVector(-5, 3, 0), CVector(5, 3, 0), CVector(-1, 3, 0),
       CVector(-1, 1, 0)},  // parallel: first minimum
      {CVector(3, -5, 2), CVector(3, 5, 2), CVector(3, -1, 2), CVector(1, -1, 1)},
      {CVector(4, 4, 0), CVector(2, 2, 0), CVector(2, 2, 0), CVector(1, 1, 0)},
      {CVector(-4, 2, 0), CVector(2, -4, 0), CVector(-1, -1, 0), CVector(-1, -1, 0)},
  };
  // Only the distance between the two points is compared, along with q staying within the box. The
  // size of 2 is a full width, so the faces are at -1 and 1. In the second case the nearest box
  // edge is at x 1, z 1 and the segment at x 3, z 2, which gives the square root of 5; in the last
  // the segment touches the corner and the distance is 0.
  for (const Case& k : cases) {
    CVector p, q;
    ClosestPointSegmentBox(k.a, k.b, CVector(), axes, CVector(2, 2, 2), p, q);
    EXPECT_NEAR((q - p).Magnitude(), (k.box - k.seg).Magnitude(), 1e-4f);
    EXPECT_LE(std::fabs(q.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(q.y), 1.0f + 1e-5f);
  }
}

TEST(CapsulePrimitives, TouchingSphereCountsFartherDoesNot) {
  const CColCapsule cap = Capsule(CVector(-2, 0, 0), CVector(2, 0, 0), 0.5f);
  CSphere s;
  CColContact c;
  s.Set(0.5f, CVector(0, 1.0f, 0));
  EXPECT_TRUE(ProcessCapsuleSphere(cap, s, c));
  s.Set(0.5f, CVector(0, 1.01f, 0));
  EXPECT_FALSE(ProcessCapsuleSphere(cap, s, c));
}

// Equal centres give no direction to push along, so the result falls back to the x axis. The depth
// is the full sum of the radii, 0.5 + 0.25 = 0.75.
TEST(CapsulePrimitives, PushOutOfCoincidentSpheres) {
  CColContact c;
  ASSERT_TRUE(ProcessSpherePushOut(CVector(1, 1, 1), 0.5f, CVector(1, 1, 1), 0.25f, c));
  EXPECT_EQ(c.normal.x, 1.0f);
  EXPECT_EQ(c.depth, 0.75f);
}

class CapsuleQueryTest : public WorldColTest {
 protected:
  struct Vehicles : VehicleService {
    int32_t VehicleClass(const CEntity*) override { return g_vehicleClass; }
  } vehicles_;
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};
  void SetUp() override {
    WorldColTest::SetUp();
    g_vehicleClass = 0;
  }
  // A model of `count` small spheres along x.
  static void SpheresModel(int32_t index, int32_t count) {
    CColModel* m = NewModel(index);
    m->data->spheres = AllocParts<CColSphere>(count);
    // Centres step by 0.4 from x = -1, so six spheres end at 1.0 and reach 1.3, still within the
    // bounds of 1.5. A larger count needs wider bounds.
    for (int32_t i = 0; i < count; ++i)
      m->data->spheres[i].Set(0.3f, CVector(-1.0f + 0.4f * i, 0, 0));
    m->data->numSpheres = static_cast<int8_t>(count);
    FitBounds(m, CVector(-1.5f, -0.5f, -0.5f), CVector(1.5f, 0.5f, 0.5f));
  }
};

// The box spans the origin and is linked into four sector lists, yet it must give a single
// contact.
TEST_F(CapsuleQueryTest, AnEntityInFourSectorsIsTestedOnce) {
  BoxModel(30, CVector(-2, -2, -1), CVector(2, 2, 1));
  CBuilding* b = Building(30, CVector(0, 0, 0));
  CColContact contacts[8];
  CapsuleQuery q(Capsule(CVector(-5, 0, 0), CVector(5, 0, 0), 0.2f), 0x1, contacts, 8);
  EXPECT_EQ(q.Run(), 1);
  EXPECT_EQ(contacts[0].entity, b);
  EXPECT_EQ(q.Run(), 1);  // the count starts again each run
}

// Class 1 is the bike. With six spheres the last is left out and five contacts remain; with five,
// all are tested. The cars stand at x = 500 and x = 600, so each capsule meets only its own.
TEST_F(CapsuleQueryTest, ABikeSkipsItsLastSphereOnlyWithMoreThanFive) {
  for (int32_t count : {5, 6}) {
    SpheresModel(50 + count, count);
    auto* car = new TestCar;
    car->SetModelIndexNoCreate(50 + count);
    car->AllocateMatrix();
    car->SetPositionXYZ(100.0f * count, 0, 0);
    car->SetFlag(kEfCollidable, true);
    CWorld::Add(car);
    CColContact contacts[16];
    for (int32_t cls : {0, 1}) {
      g_vehicleClass = cls;
      CapsuleQuery q(
          Capsule(CVector(100.0f * count - 3, 0, 0), CVector(100.0f * count + 3, 0, 0), 0.1f), 0x2,
          contacts, 16);
      EXPECT_EQ(q.Run(), cls == 1 && count == 6 ? 5 : count) << count << " " << cls;
    }
  }
}

// The strip gives far more hits than the array can hold: 20 triangles at z = 0, all within the
// capsule's radius of 0.2 around z = 0.05, for a capacity of 4.
TEST_F(CapsuleQueryTest, CapacityIsCheckedBeforeEveryWrite) {
  // Triangles included: a fan of 20 triangles across the capsule.
  CColModel* m = NewModel(60);
  m->data->vertices = AllocParts<CColVertex>(42);
  m->data->triangles = AllocParts<CColTriangle>(20);
  for (int32_t i = 0; i < 20; ++i) {
    m->data->vertices[2 * i].Set(CVector(-2.0f + 0.2f * i, -1, 0));
    m->data->vertices[2 * i + 1].Set(CVector(-2.0f + 0.2f * i, 1, 0));
    m->data->triangles[i] = {static_cast<uint16_t>(2 * i), static_cast<uint16_t>(2 * i + 1),
                             static_cast<uint16_t>(2 * i + 2), 0, 0};
  }
  // The last triangle uses vertices 38, 39 and 40, so the strip needs a closing pair beyond those
  // set in the loop.
  m->data->vertices[40].Set(CVector(2, -1, 0));
  m->data->vertices[41].Set(CVector(2, 1, 0));
  m->data->vertexCount = 42;
  m->data->numTriangles = 20;
  FitBounds(m, CVector(-2, -1, -0.1f), CVector(2, 1, 0.1f));
  Building(60, CVector(0, 0, 0));
  CColContact contacts[4 + 1];
  contacts[4].depth = 12345.0f;  // a guard just past the capacity
  CapsuleQuery q(Capsule(CVector(-3, 0, 0.05f), CVector(3, 0, 0.05f), 0.2f), 0x1, contacts, 4);
  EXPECT_EQ(q.Run(), 4);
  EXPECT_EQ(contacts[4].depth, 12345.0f);
}

// The ped stands exactly at the capsule's end point. It goes into the entity list and produces no
// contact, so Run returns 0: the return value counts contacts, not listed entities.
TEST_F(CapsuleQueryTest, SmallThingsAtTheEndAreListedNotTested) {
  SphereModel(31, 0.5f);
  CModelInfo::AddPedModel(70, "pedm", false);
  CModelInfo::GetModelInfo(70)->SetColModel(CModelInfo::GetModelInfo(31)->colModel, false);
  TestPed* ped = Ped(70, CVector(5, 0, 0));
  CEntity* list[4] = {};
  CColContact contacts[4];
  CapsuleQuery q(Capsule(CVector(0, 0, 0), CVector(5, 0, 0), 0.3f), 0x4 | 0x80, contacts, 4);
  // The list belongs to the caller, and its capacity has to be given along with it.
  q.entities = list;
  q.entityCapacity = 4;
  EXPECT_EQ(q.Run(), 0);
  ASSERT_EQ(q.entityCount, 1);
  EXPECT_EQ(list[0], ped);
}

// The walls are 1 thick and centred at x = 2 and x = 4, so their near faces are at 1.5 and 3.5.
// Skipping invisible surfaces reaches the second wall; without that the first one stops the sweep.
TEST_F(CapsuleQueryTest, SegmentSweepSkipsInvisibleWallsWhenAsked) {
  BoxModel(32, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5), kSurfaceInvisible);
  BoxModel(33, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5));
  Building(32, CVector(2, 0, 0));
  CBuilding* behind = Building(33, CVector(4, 0, 0));
  CColContact c;
  SegmentSweepQuery q(CVector(0, 0, 1), CVector(8, 0, 1), 0.3f, 0x1, &c, nullptr, true, false,
                      nullptr);
  EXPECT_EQ(q.Run(), 1u);
  EXPECT_EQ(c.entity, behind);
  EXPECT_NEAR(c.point.x, 3.5f, 1e-3f);
  SegmentSweepQuery q2(CVector(0, 0, 1), CVector(8, 0, 1), 0.3f, 0x1, &c, nullptr, false, false,
                       nullptr);
  EXPECT_EQ(q2.Run(), 1u);
  EXPECT_NEAR(c.point.x, 1.5f, 1e-3f);
}

}  // namespace
