/*
 * Checks the health rings worn by peds: the layout of their record, the colour of the filled part,
 * when a ring is drawn at all, and where it sits. The fixture resets the game state and sets up
 * the entity pools before a test creates peds. The seat test puts a small vehicle service in place
 * of the real one, so the anchor of a rider can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/game_state.h"
#include "hud/hud_entity_health.h"
#include "peds/ped.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"
#include "world/entities/pools.h"

namespace {

class EntityHealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CPools::Initialise();
  }
  void TearDown() override {
    // The ped has to go while the pools still exist. Tests that made none leave a null pointer,
    // which delete accepts.
    delete ped;
    CPools::ShutDown();
    ResetAllGameState();
  }
  HUDEntityHealth rings;
  CPed* ped = nullptr;
};

TEST_F(EntityHealthTest, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  EntityHealthRecordSpec spec;
  spec.firstRadius = 1.0f, spec.secondRadius = 0.5f, spec.rimWidth = 2.0f, spec.height = -2.0f;
  spec.full = {1, 2, 3, 4}, spec.empty = {5, 6, 7, 8};
  spec.segments = 24;
  // Floats are little-endian, so 1.0 (0x3F800000) becomes 00 00 80 3F and -2.0 (0xC0000000)
  // becomes 00 00 00 C0. The record has no anchors and ends after 30 bytes with the 16-bit segment
  // count.
  const std::vector<uint8_t> want = {
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F,  // first and second radius
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // reserved, rim width
      0x00, 0x00, 0x00, 0xC0, 1,    2,    3,    4,     // height, full colour
      5,    6,    7,    8,    0x18, 0x00};             // empty colour, segments
  EXPECT_EQ(BuildEntityHealthRecord(spec), want);
  const std::vector<uint8_t> table = BuildHtb({{"Entity_Health", BuildEntityHealthRecord(spec)}});
  HtbArchive* archive = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(archive->LoadRecord(&rings, "Entity_Health"));
  DeleteHtbArchive(archive);
  EXPECT_FLOAT_EQ(rings.firstRadius, 1.0f);
  EXPECT_FLOAT_EQ(rings.secondRadius, 0.5f);
  EXPECT_FLOAT_EQ(rings.rimWidth, 2.0f);
  EXPECT_FLOAT_EQ(rings.height, -2.0f);
  EXPECT_EQ(rings.fullColour.a, 4);
  EXPECT_EQ(rings.emptyColour.r, 5);
  EXPECT_EQ(rings.segments, 24);
}

TEST_F(EntityHealthTest, TheBarDoublesTheFillColourAndHalvesAnAlphaBelowFull) {
  rings.fullColour = {100, 200, 100, 255};
  rings.emptyColour = {200, 40, 40, 255};
  struct Row {
    float fraction;
    uint8_t alpha;
    CColourRGBA want;
  };
  // At 0.9 the full colour (100, 200, 100) doubles to (200, 400, 200) and 400 is held at 255;
  // alpha 128 is halved to 64. At 0.2 the empty colour doubles to (255, 80, 80) and an alpha of
  // 255 stays. The middle row uses a yellow that is neither of the two.
  const Row rows[] = {{0.9f, 128, {200, 255, 200, 64}},
                      {0.5f, 64, {255, 255, 20, 32}},
                      {0.2f, 255, {255, 80, 80, 255}}};
  for (const Row& r : rows) {
    const CColourRGBA c = rings.BarColour(r.fraction, r.alpha);
    EXPECT_EQ(c.r, r.want.r) << r.fraction;
    EXPECT_EQ(c.g, r.want.g) << r.fraction;
    EXPECT_EQ(c.b, r.want.b) << r.fraction;
    EXPECT_EQ(c.a, r.want.a) << r.fraction;
  }
}

TEST_F(EntityHealthTest, APedWithHealthLeftGetsARingAndAnEmptyOneNone) {
  rings.firstRadius = 0.35f, rings.secondRadius = 0.28f, rings.rimWidth = 0.02f;
  rings.segments = 24;
  ped = new CPed(-1, kPedCreatedAmbient);
  ped->facts.CurrentHealth = 50.0f;
  ped->healthRegenCap = 100.0f;
  // Away from the camera, so the ring has a side that faces it.
  ped->SetPosition(CVector(5.0f, 3.0f, 0.0f));
  EXPECT_TRUE(rings.DrawEntityRing(ped, 128));
  EXPECT_EQ(rings.ringsDrawn, 1);
  ped->facts.CurrentHealth = 0.0f;
  EXPECT_FALSE(rings.DrawEntityRing(ped, 128));
  EXPECT_FALSE(rings.DrawEntityRing(nullptr, 128));
  rings.segments = 0;
  // Health goes back to 50 so that the missing segments are the only reason left for drawing
  // nothing.
  ped->facts.CurrentHealth = 50.0f;
  EXPECT_FALSE(rings.DrawEntityRing(ped, 128)) << "a record without segments draws nothing";
}

// A vehicle service that knows one bike and where its rider sits.
struct OneBike : VehicleService {
  const CEntity* bike = nullptr;
  int32_t VehicleClass(const CEntity* v) override { return v == bike ? 1 : 0; }
  // Only the last pointer is written, and only for seat 0 of the known bike. For another vehicle
  // or seat the answer is false and the offset is left as it was.
  bool SeatOffsets(CEntity* v, int32_t seat, CVector*, CVector* offset) override {
    if (v != bike || seat != 0) return false;
    *offset = CVector(0.0f, -0.2f, 0.9f);
    return true;
  }
};

// On foot, or in a vehicle that is no bike, the ring sits at the ped; a bike's rider wears it
// at the seat, turned and carried with the bike.
TEST_F(EntityHealthTest, ABikesRiderWearsItsRingAtTheSeat) {
  OneBike vehicles;
  ScopedService<VehicleService> guard{&vehicles};
  ped = new CPed(-1, kPedCreatedAmbient);
  ped->SetPosition(CVector(5.0f, 3.0f, 0.0f));
  CPed bike(-1, kPedCreatedAmbient);  // any entity with a matrix stands in for the bike
  bike.SetPosition(CVector(10.0f, 20.0f, 1.0f));
  bike.SetHeading(1.5707963f);
  CPed car(-1, kPedCreatedAmbient);
  struct Case {
    CEntity* vehicle;
    bool seated;
    CVector anchor;
  };
  // In the last case the bike is turned by a quarter, which carries the seat offset (0, -0.2, 0.9)
  // to (0.2, 0, 0.9). Added to the bike's (10, 20, 1) that gives (10.2, 20, 1.9). The case before
  // it shows that pointing at the bike is not enough without being seated.
  const Case cases[] = {
      {nullptr, false, CVector(5.0f, 3.0f, 0.0f)},
      {&car, true, CVector(5.0f, 3.0f, 0.0f)},
      {&bike, false, CVector(5.0f, 3.0f, 0.0f)},
      {&bike, true, CVector(10.2f, 20.0f, 1.9f)},
  };
  vehicles.bike = &bike;
  for (const Case& c : cases) {
    ped->vehicle = c.vehicle;
    ped->seated = c.seated;
    ped->seatIndex = c.seated ? 0 : -1;
    const CVector at = HUDEntityHealth::RingAnchor(ped);
    EXPECT_NEAR(at.x, c.anchor.x, 1e-4f);
    EXPECT_NEAR(at.y, c.anchor.y, 1e-4f);
    EXPECT_NEAR(at.z, c.anchor.z, 1e-4f);
  }
  // The bike and the car are locals and die with this function, while the ped is deleted later in
  // TearDown, so it must not keep a pointer to either.
  ped->vehicle = nullptr;
  ped->seated = false;
}

}  // namespace
