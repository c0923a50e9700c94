/*
 * Builds blocks of model definitions in memory, feeds them to CFileLoader and reads the outcome
 * back from the CModelInfo table, the streaming id ranges and the log. Three tests first compare
 * the writer's output with bytes laid out by hand, so the round trips rest on a known format and
 * not just on writer and loader agreeing with each other. The model table is static state shared
 * by loader and tests, so a test that loads the same indices twice has to rebuild it in between.
 * Services the loader or the models consult, such as handling ids and the current area, are
 * replaced for the length of a test by a scoped guard. The last tests go through archive files on
 * disk, where each block carries its own length in front.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/objects/rw_objects.h"
#include "tests/support/log_lines.h"
#include "tests/world/models/car_clump_support.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/ide_archive_writer.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/panim_def_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/loading/file_loader.h"
#include "services/vehicle_service.h"
#include "world/region/world_provider.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/simple_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/models/weapon_model_info.h"
#include "world/streaming/streaming.h"

namespace {

class IdeLoaderTest : public ModelTableTest {
 protected:
  // Passes the bare sections with their size as an argument. The length word that Block() puts in
  // front belongs to archive entries and would be read as a section tag here.
  bool Load(const IdeBlockWriter& w) {
    const std::vector<uint8_t>& s = w.Sections();
    return CFileLoader::LoadIDEBlock(s.data(), static_cast<uint32_t>(s.size()));
  }
  // The cast is unchecked, so use it for indices the test itself loaded as simple or time objects.
  // An empty slot stays null through the cast, which is what the ASSERT_NE checks rely on.
  CSimpleModelInfo* Simple(int32_t index) {
    return static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(index));
  }
};

// Fields not set here keep the record's defaults, and those reach the written bytes: the 0xFF in
// the chapter mask of the hand-written section below comes from a default, as that test never sets
// the mask.
IdeObjectRecord Obj(int32_t index, const char* name, uint32_t kind = 0) {
  IdeObjectRecord r;
  r.kind = kind;
  r.index = index;
  r.name = name;
  r.txd = "generic";
  return r;
}

// The bytes of one "objs" section with one kind-0 record, written out by hand.
TEST(IdeBytes, WriterMatchesHandWrittenObjectSection) {
  const uint8_t expected[] = {
      0x73, 0x6A, 0x62, 0x6F,              // "objs" as the little-endian word 0x6F626A73
      1,    0,    0,    0,                 // one record
      0,    0,    0,    0,                 // kind 0
      5,    0,    0,    0,                 // model index 5
      'b',  'o',  'x',  0,                 // name, one word
      't',  'x',  'd',  's',  0, 0, 0, 0,  // "txds" needs a second word for its zero
      1,    0,    0,    0,                 // distance count
      0,    0,    0xC8, 0x42,              // 100.0f
      3,    0,    0,    0,                 // definition flags
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0,  // chapter mask
      1,    0,    0,    0,    2, 0, 0, 0, 3, 0, 0, 0,                 // sway
      5,    0,    0,    0,    5, 0, 0, 0,                             // id pair
  };
  IdeObjectRecord r = Obj(5, "box");
  r.txd = "txds";
  r.distances = {100.0f};
  r.defFlags = 3;
  r.sway[0] = 1;
  r.sway[1] = 2;
  r.sway[2] = 3;
  IdeBlockWriter w;
  w.Objects({r}, false, 5, 5);
  ASSERT_EQ(w.Sections().size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(w.Sections().data(), expected, sizeof expected));
  const std::vector<uint8_t> block = w.Block();
  // The length in front is little-endian and counts the sections without itself. The section is 76
  // bytes, which fits in the lowest byte, so comparing the first byte is enough.
  EXPECT_EQ(block[0], sizeof expected);
}

TEST_F(IdeLoaderTest, KindFourObjectUsesTheFirstOfThreeDistances) {
  IdeObjectRecord r = Obj(20, "tower", 4);
  r.distances = {150.0f, 400.0f, 900.0f};
  r.sway[0] = 7;
  // A second record follows to show where the reading of the first one ended. If the loader took a
  // single distance from the tower, 400.0f and 900.0f would be read as the fields after it and
  // this record would come out garbled.
  IdeObjectRecord after = Obj(21, "after", 0);
  IdeBlockWriter w;
  w.Objects({r, after}, false, 20, 21);
  ASSERT_TRUE(Load(w));
  ASSERT_NE(Simple(20), nullptr);
  EXPECT_FLOAT_EQ(Simple(20)->lodDistance, 150.0f);
  EXPECT_EQ(Simple(20)->swayA, 7);
  ASSERT_NE(Simple(21), nullptr);  // the later distances were read past
  EXPECT_EQ(CModelInfo::GetModelIndexByName("after"), 21);
}

// The prefix has to match wholly in lower or wholly in upper case, so "nogo_a" and "NOGO_b" set
// the flag and "Nogo_c" does not. This is neither a case-blind comparison nor a plain one.
TEST_F(IdeLoaderTest, NeverDrawnOnlyForAllLowerOrAllUpperPrefixes) {
  struct Case {
    const char* name;
    bool neverDrawn;
  };
  const Case cases[] = {{"nogo_a", true},     {"NOGO_b", true},     {"Nogo_c", false},
                        {"walkable_d", true}, {"WALKABLE_e", true}, {"Walkable_f", false},
                        {"plain", false}};
  std::vector<IdeObjectRecord> records;
  int32_t index = 30;
  for (const Case& c : cases) records.push_back(Obj(index++, c.name));
  IdeBlockWriter w;
  // The loop has moved index one past the last record, so index - 1 is 36, the end of the id range
  // 30 to 36.
  w.Objects(records, false, 30, index - 1);
  ASSERT_TRUE(Load(w));
  index = 30;
  for (const Case& c : cases) {
    ASSERT_NE(Simple(index), nullptr) << c.name;
    // The step to the next index happens inside this check, after ASSERT_NE has looked at the same
    // slot. Moving it would put the indices out of step with the cases.
    EXPECT_EQ((Simple(index++)->flags & kModelFlagNeverDrawn) != 0, c.neverDrawn) << c.name;
  }
}

// For model 640 the bits trace as 0x1 to 0x4, 0x8 to both 0x40 and 0x80, and 0x20000 to 0x2000000.
// Index 640 lies just below the first shared-instance range and 641 opens it, so the second model
// gains that flag from its index alone.
TEST_F(IdeLoaderTest, DefinitionFlagsMapAndSharedInstanceFollowsTheIndexRanges) {
  IdeObjectRecord a = Obj(640, "a");
  a.defFlags = 0x1 | 0x8 | 0x20000;
  IdeObjectRecord b = Obj(641, "b");
  b.defFlags = 0x100;  // maps to 0x1000, never to the shared-instance bit
  IdeBlockWriter w;
  w.Objects({a, b}, false, 640, 641);
  ASSERT_TRUE(Load(w));
  EXPECT_EQ(Simple(640)->flags, 0x4u | 0x40u | 0x80u | 0x2000000u);
  EXPECT_EQ(Simple(641)->flags, 0x1000u | kModelFlagSharedInstance);
}

// Each definition flag row sets its model bits when any of its definition
// bits is present and clears them otherwise, row after row.
uint32_t FlagsRowByRow(uint32_t def) {
  // Definition bits on the left, model bits on the right. 0x8 stands in two rows, so it sets 0x40
  // and 0x80 where 0x4 sets 0x40 alone. No model bit appears twice, so a later row cannot undo an
  // earlier one. Example: 0x5555 gives 0xD5444 before the final mask. Bits in no row, such as 0x20
  // or 0x800, give nothing.
  static const uint32_t kRows[][2] = {
      {0x1, 0x4},        {0x2, 0x20},         {0x4 | 0x8, 0x40},    {0x8, 0x80},
      {0x40, 0x400},     {0x80, 0x800},       {0x100, 0x1000},      {0x200, 0x2000},
      {0x400, 0x4000},   {0x10, 0x40000},     {0x1000, 0x10000},    {0x2000, 0x20000},
      {0x4000, 0x80000}, {0x10000, 0x200000}, {0x20000, 0x2000000},
  };
  uint32_t model = 0;
  for (const auto& row : kRows) {
    if (def & row[0])
      model |= row[1];
    else
      model &= ~row[1];
  }
  // The shared-instance bit is decided by the model index and not by the definition, so it is kept
  // out of the expected value.
  return model & ~kModelFlagSharedInstance;
}

TEST_F(IdeLoaderTest, EveryDefinitionFlagMapsAsTheRowsSay) {
  // Nothing, everything, both bits of the two-bit row, alternating patterns and a full low part
  // come first, then each bit alone. That makes 38 records at indices 100 to 137, all below the
  // first shared-instance range, so that flag cannot disturb the comparison.
  std::vector<uint32_t> defs = {0, 0xFFFFFFFFu, 0x4 | 0x8, 0x5555, 0xAAAAAAAAu, 0x3FFFF};
  for (uint32_t bit = 0; bit < 32; ++bit) defs.push_back(1u << bit);
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "tobj" : "objs");
    std::vector<IdeObjectRecord> records;
    for (size_t i = 0; i < defs.size(); ++i) {
      records.push_back(Obj(100 + static_cast<int32_t>(i), ("f" + std::to_string(i)).c_str()));
      records.back().defFlags = defs[i];
    }
    IdeBlockWriter w;
    w.Objects(records, timed, -1, -1);
    ASSERT_TRUE(Load(w));
    // For plain objects the never-drawn bit follows the name, and names like "f0" have neither
    // prefix, so the bit is taken out of the expected value. Timed objects keep whatever the rows
    // give.
    for (size_t i = 0; i < defs.size(); ++i)
      EXPECT_EQ(Simple(100 + static_cast<int32_t>(i))->flags,
                timed ? FlagsRowByRow(defs[i]) : FlagsRowByRow(defs[i]) & ~kModelFlagNeverDrawn)
          << std::hex << defs[i];
    // The second round loads the same indices and names as timed objects, so the table is torn
    // down and set up again to keep the first round's models out of it.
    CModelInfo::ShutDown();
    CModelInfo::Initialise();
  }
}

TEST_F(IdeLoaderTest, SharedInstanceRangesIncludeBothEnds) {
  // Each range is probed one below its start, at both ends and one above its end: the first gives
  // 640 false, 641 true, 1744 true, 1745 false. The gaps between ranges are wide enough that no
  // probe falls into a neighbour or repeats an index.
  const int32_t ranges[][2] = {{641, 1744},    {1776, 1815},   {3565, 9139},  {9201, 9600},
                               {10296, 10449}, {10621, 10840}, {10901, 11999}};
  std::vector<IdeObjectRecord> records;
  std::vector<std::pair<int32_t, bool>> expected;
  for (const auto& r : ranges) {
    for (const auto& [index, shared] : {std::pair{r[0] - 1, false}, std::pair{r[0], true},
                                        std::pair{r[1], true}, std::pair{r[1] + 1, false}}) {
      records.push_back(Obj(index, ("m" + std::to_string(index)).c_str()));
      expected.push_back({index, shared});
    }
  }
  IdeBlockWriter w;
  // The probed indices are scattered, so the section ends with the pair -1, -1, which registers no
  // id range.
  w.Objects(records, false, -1, -1);
  ASSERT_TRUE(Load(w));
  for (const auto& [index, shared] : expected) {
    ASSERT_NE(Simple(index), nullptr) << index;
    EXPECT_EQ((Simple(index)->flags & kModelFlagSharedInstance) != 0, shared) << index;
  }
}

// On at 20 and off at 6 spans midnight. The loader stores both hours as given and does not swap
// them into ascending order.
TEST_F(IdeLoaderTest, TimeObjectsKeepTheirHours) {
  IdeObjectRecord r = Obj(50, "lamp", 1);
  r.hourOn = 20;
  r.hourOff = 6;
  IdeBlockWriter w;
  w.Objects({r}, true, 50, 50);
  ASSERT_TRUE(Load(w));
  auto* t = static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(50));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, kModelInfoTime);
  EXPECT_EQ(t->timeOn, 20);
  EXPECT_EQ(t->timeOff, 6);
}

// An unknown type word does not refuse the block. "Car" still yields a model, but with class -1
// and without the wheel model 9 its record names. For a bike the same wheel word is stored as the
// float bikeValue, so 4 becomes 4.0f.
TEST_F(IdeLoaderTest, VehicleTypeIsCaseSensitive) {
  IdeVehicleRecord car, bike, capital;
  car.index = 60, car.name = "car1", car.type = "car", car.wheelModel = 9, car.wheelScale = 1.5f;
  bike.index = 61, bike.name = "bike1", bike.type = "bike", bike.wheelModel = 4,
  bike.vclass = "BIKE";
  capital.index = 62, capital.name = "car2", capital.type = "Car", capital.wheelModel = 9;
  IdeBlockWriter w;
  w.Vehicles({car, bike, capital}, 60, 62);
  ASSERT_TRUE(Load(w));
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(60)->vehicleClass, 0);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(60)->wheelModel, 9);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(61)->vehicleClass, 1);
  EXPECT_FLOAT_EQ(CModelInfo::GetVehicleModelInfo(61)->bikeValue, 4.0f);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(61)->ambientType, 1);
  ASSERT_NE(CModelInfo::GetVehicleModelInfo(62), nullptr);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(62)->vehicleClass, -1);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(62)->wheelModel, -1);
  EXPECT_FALSE(CModelInfo::IsBikeModel(62));
}

// Any name but "KART" gets 99, so a loader that passed the model name "kart" instead of the
// handling name would fail the check for 7.
int32_t FindHandlingForTest(const char* name) { return std::strcmp(name, "KART") == 0 ? 7 : 99; }

TEST_F(IdeLoaderTest, AVehicleRecordFillsTheVehicleModel) {
  struct Handling : VehicleService {
    int32_t FindHandlingId(const char* name) override { return FindHandlingForTest(name); }
  } vehicles;
  // In place before the load, because the handling id is looked up while the record is read and
  // then kept in the model.
  ScopedService<VehicleService> guard{&vehicles};
  // The car's record refers to wheel model 9. It must exist with an atomic before SetClump further
  // down, which hangs copies of that wheel on the car's frames.
  CSimpleModelInfo* wheel = CModelInfo::AddSimpleModel(9, "wheel");
  ASSERT_NE(wheel, nullptr);
  wheel->SetAtomic(RwMeshInstance::Create("wheel"));
  IdeVehicleRecord car, bike, unknown;
  car.index = 60, car.name = "kart", car.handling = "KART", car.vclass = "POLICECAR";
  car.ambientLimit = 3, car.extrasRule = 0x2F10u, car.wheelModel = 9, car.wheelScale = 0.5f;
  bike.index = 61, bike.name = "bmx", bike.type = "bike", bike.vclass = "BIKE";
  bike.wheelModel = 4, bike.wheelScale = 0.75f;
  unknown.index = 62, unknown.name = "cart", unknown.vclass = "TRAM", unknown.ambientLimit = 5;
  IdeBlockWriter w;
  w.Vehicles({car, bike, unknown}, 60, 62);
  ASSERT_TRUE(Load(w));
  CVehicleModelInfo* k = CModelInfo::GetVehicleModelInfo(60);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->handlingIndex, 7);
  EXPECT_EQ(k->ambientType, 2);
  EXPECT_EQ(k->ambientLimit, 3);
  EXPECT_EQ(k->extrasRule, 0x2F10u);
  EXPECT_EQ(k->wheelModel, 9);
  EXPECT_FLOAT_EQ(k->GetWheelRadius(), 0.52f);
  // A car's wheel word goes to wheelModel, so bikeValue holds this fixed number. The bike below is
  // the reverse: wheelModel is -1 and the word 4 sits in bikeValue.
  EXPECT_FLOAT_EQ(k->bikeValue, 999.99f);
  CVehicleModelInfo* b = CModelInfo::GetVehicleModelInfo(61);
  EXPECT_FLOAT_EQ(b->bikeValue, 4.0f);
  EXPECT_FLOAT_EQ(b->wheelScale, 0.75f);
  EXPECT_EQ(b->wheelModel, -1);
  // An unknown class word keeps no limit.
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(62)->ambientType, -1);
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(62)->ambientLimit, 0);

  // Given its clump, the car keeps its six wheel frames and hangs a wheel on each.
  RwClumpModel* clump = CarClump();
  k->SetClump(clump, false);
  EXPECT_EQ(CountWheelAtomics(clump), 6);
  RwTransformFrame* rf = CClumpModelInfo::GetFrameFromId(clump, 1);
  ASSERT_NE(rf, nullptr);
  // The expected 0.5 is the wheelScale from the car's record, which ends up in the matrix of the
  // wheel's frame.
  EXPECT_FLOAT_EQ(rf->transform.rotation[0][0], 0.5f);
}

// The bytes of one "weap" section with one record, written out by hand; read
// back, it is a weapon model inside the weapon range.
TEST_F(IdeLoaderTest, AWeaponRecordMatchesItsBytesAndJoinsTheWeaponRange) {
  const uint8_t expected[] = {
      0x70, 0x61, 0x65, 0x77,              // "weap" as the little-endian word 0x77656170
      1,    0,    0,    0,                 // one record
      7,    0,    0,    0,                 // model index 7
      's',  'l',  'g',  0,                 // name, one word
      't',  'x',  'd',  0,                 // texture dictionary
      'n',  'u',  'l',  'l',  0, 0, 0, 0,  // animation file
      'n',  'u',  'l',  'l',  0, 0, 0, 0,  // animation group
      0,    0,    0,    0,                 // skipped
      0,    0,    0x48, 0x42,              // 50.0f
      3,    1,    0,    0,                 // first byte (only the low byte is kept)
      9,    0,    0,    0,                 // second byte
      7,    0,    0,    0,    7, 0, 0, 0,  // id pair
  };
  // The animation names are left at their defaults, which the writer puts out as "null". byte1 is
  // 0x103 on purpose: the file holds the whole word as 03 01 00 00, while the model keeps 3.
  IdeWeaponRecord r;
  r.index = 7, r.name = "slg", r.txd = "txd", r.distance = 50.0f, r.byte1 = 0x103, r.byte2 = 9;
  IdeBlockWriter w;
  w.Weapons({r}, 7, 7);
  ASSERT_EQ(w.Sections().size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(w.Sections().data(), expected, sizeof expected));
  ASSERT_TRUE(Load(w));
  auto* weapon = static_cast<CWeaponModelInfo*>(CModelInfo::GetModelInfo(7));
  ASSERT_NE(weapon, nullptr);
  ASSERT_EQ(weapon->kind, kModelInfoWeapon);
  EXPECT_FLOAT_EQ(weapon->drawDistance, 50.0f);
  EXPECT_EQ(weapon->weaponByte1, 3);
  EXPECT_EQ(weapon->weaponByte2, 9);
  EXPECT_TRUE(CModelInfo::ms_weaponRange.Contains(7));
}

// The bytes of one "panm" section, written out by hand; read back, each record is a prop-anim
// model in the prop-anim range with its flags, its door collision and, for a "px" name, the
// proxy mark.
TEST_F(IdeLoaderTest, APropAnimRecordMatchesItsBytesAndKeepsItsFlags) {
  const uint8_t expected[] = {
      0x6D, 0x6E, 0x61, 0x70,              // "panm" as the little-endian word 0x70616E6D
      1,    0,    0,    0,                 // one record
      9,    0,    0,    0,                 // model index 9
      'b',  'i',  'n',  0,                 // name, one word
      't',  'x',  'd',  0,                 // texture dictionary
      'n',  'u',  'l',  'l',  0, 0, 0, 0,  // animation file
      'n',  'u',  'l',  'l',  0, 0, 0, 0,  // animation group
      4,    0,    0,    0,                 // first flag: any non-zero word
      2,    0,    0,    0,                 // door collision kind
      0,    0,    0,    0,                 // second flag
      9,    0,    0,    0,    9, 0, 0, 0,  // id pair
  };
  IdePAnimRecord bin;
  bin.index = 9, bin.name = "bin", bin.txd = "txd", bin.flagA = 4, bin.doorColKind = 2;
  IdeBlockWriter one;
  WritePAnimSection(one, {bin}, 9, 9);
  ASSERT_EQ(one.Sections().size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(one.Sections().data(), expected, sizeof expected));

  struct Case {
    IdePAnimRecord record;
    bool flagA, flagB, door, proxy;
  };
  IdePAnimRecord sign;
  sign.index = 10, sign.name = "px2DSign", sign.txd = "txd", sign.flagB = 1, sign.doorColKind = 7;
  // The two records mirror each other. The bin's flag word 4 reads back as true and its door kind
  // 2 gives a collision model; the sign has the other flag, the "px" name, and kind 7, which lies
  // just past the last valid kind and gives no door.
  const Case cases[] = {{bin, true, false, true, false}, {sign, false, true, false, true}};
  // The built-in collision models must be set up before the load so that a door kind has a model
  // to point at. They are shut down again once the checks have read doorColModel.
  CColModel::InitialiseBuiltInModels();
  IdeBlockWriter w;
  WritePAnimSection(w, {bin, sign}, 9, 10);
  EXPECT_TRUE(Load(w));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.name);
    const CBaseModelInfo* mi = CModelInfo::GetModelInfo(c.record.index);
    ASSERT_NE(mi, nullptr);
    ASSERT_EQ(mi->kind, kModelInfoPAnim);
    const auto* prop = static_cast<const CPAnimModelInfo*>(mi);
    EXPECT_EQ(prop->flagA, c.flagA);
    EXPECT_EQ(prop->flagB, c.flagB);
    EXPECT_EQ(prop->doorColModel != nullptr, c.door) << "kinds 1-6 only";
    EXPECT_EQ(prop->IsProxy(), c.proxy);
    EXPECT_TRUE(CModelInfo::ms_panimRange.Contains(c.record.index));
  }
  ShutdownBuiltInColModels();
}

// At namespace scope because a member function of a class local to the test cannot use the test's
// automatic variables.
int32_t g_pedArea = 0;

TEST_F(IdeLoaderTest, APedRecordGivesTheUniqueStatusItsInputs) {
  struct AreaWorld : WorldProvider {
    int32_t CurrentArea() override { return g_pedArea; }
  } areas;
  ScopedService<WorldService> guard{&areas};
  IdePedRecord girl, boy, shared;
  girl.index = 100, girl.name = "girl", girl.female = 1, girl.uniqueStatus = 2;
  girl.uniqueGroup = "prefects";
  boy.index = 101, boy.name = "boy", boy.female = 0, boy.uniqueStatus = 3;
  boy.uniqueGroup = "a group name longer than its field";
  shared.index = 102, shared.name = "crowd", shared.female = 7, shared.uniqueStatus = -1;
  IdeBlockWriter w;
  w.Peds({girl, boy, shared}, 100, 102);
  ASSERT_TRUE(Load(w));
  struct Case {
    // The status is worked out from the current area at the moment of the call, so one load serves
    // all the rows. Area 14 turns the girl's 2 into -1 and leaves the boy's 3, area 35 does the
    // opposite, and area 26 gives the boy 1. A ped defined with -1 stays at -1 in each area tried.
    int32_t index, area;
    int16_t expected;
  } cases[] = {{100, 0, 2},   {100, 14, -1}, {100, 35, 2}, {101, 0, 3},   {101, 14, 3},
               {101, 35, -1}, {101, 26, 1},  {102, 0, -1}, {102, 16, -1}, {102, 35, -1}};
  for (const Case& c : cases) {
    g_pedArea = c.area;
    auto* ped = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(c.index));
    ASSERT_NE(ped, nullptr);
    ASSERT_EQ(ped->kind, kModelInfoPed);
    EXPECT_EQ(ped->GetUniqueModelStatus(), c.expected) << c.index << " in area " << c.area;
  }
  auto* g = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(100));
  EXPECT_EQ(g->sexFlag, 1);
  EXPECT_STREQ(g->uniqueGroup, "prefects");
  EXPECT_EQ(g->definitionByte, 100);
  // Any non-zero word counts as female: the record held 7 and the model keeps 1.
  EXPECT_EQ(static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(102))->sexFlag, 1);
  auto* b = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(101));
  // A long group name is cut to 23 characters, "a group name longer tha", and still ends in a
  // zero.
  EXPECT_EQ(std::string(b->uniqueGroup), std::string("a group name longer than its field", 23));
  // The definition's value is what a restart restores.
  b->uniqueStatus = 0;
  // The definition's 3 is kept apart from the working status, so overwriting the latter with 0
  // loses nothing.
  b->RestoreUniqueStatus();
  EXPECT_EQ(b->uniqueStatus, 3);
}

TEST_F(IdeLoaderTest, EffectFlagsSixBecomeFourAndEffectsNeedTheirModel) {
  IdeBlockWriter w;
  w.Objects({Obj(70, "post")}, false, 70, 70);
  Ide2dEffectRecord e;
  e.index = 70, e.effectFlags = 6, e.x = 1.0f, e.tex1 = "glow";
  Ide2dEffectRecord orphan = e;
  orphan.index = 71;
  // The effects follow the object section in the same block, since an effect is attached to a
  // model that is already in the table. The orphan is logged and skipped without failing the load.
  w.Effects({e, orphan});
  ASSERT_TRUE(Load(w));
  C2dEffect* fx = CModelInfo::GetModelInfo(70)->GetFirstEffect();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->effectFlags, 4);
  EXPECT_FLOAT_EQ(fx->position.x, 1.0f);
  EXPECT_EQ(CModelInfo::Get2dEffectStoreCount(), 1);  // the orphan took none
  EXPECT_TRUE(LogMentions("not defined"));
}

TEST_F(IdeLoaderTest, UnknownTagIsFollowedByItsIdPairAndMinusOneAddsNoRange) {
  const int32_t before = CStreaming::GetNumIdRanges();
  IdeBlockWriter w;
  // An unknown tag has no count or records to skip, just its id pair. If the pair were left
  // unread, the "item" tag after it would be lost. The pair 100 to 104 adds the one new range; the
  // item section's -1, -1 adds none.
  w.Tag("zzzz");
  w.IdPair(100, 104);
  w.Named("item", {Obj(110, "coin")}, -1, -1);
  ASSERT_TRUE(Load(w));
  EXPECT_EQ(CStreaming::GetNumIdRanges(), before + 1);
  EXPECT_NE(CModelInfo::GetModelInfo(110), nullptr);
  EXPECT_TRUE(CModelInfo::ms_pickupRange.Contains(110));
  EXPECT_NE(Simple(110)->flags & kModelFlagPickup, 0u);
}

TEST_F(IdeLoaderTest, BadBlocksAreRefusedWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    IdeBlockWriter w;
    w.Objects({Obj(12200, "past")}, false, -1, -1);
    cases.push_back({"index past the table", w.Sections()});
  }
  {
    IdeBlockWriter w;
    w.Objects({Obj(5, "kind", 6)}, false, -1, -1);
    cases.push_back({"kind 6", w.Sections()});
  }
  {
    IdeBlockWriter w;
    w.Tag("objs");
    w.U32(1000000);  // a count far beyond the bytes
    cases.push_back({"huge count", w.Sections()});
  }
  {
    IdeBlockWriter w;
    w.Tag("accs");
    w.U32(1);
    w.U32(5);
    // 80 words are 320 bytes, past the 256 a string may take, so the length limit stops this one
    // before the data runs out.
    for (int i = 0; i < 80; ++i) w.U32(0x41414141);  // a string with no end
    cases.push_back({"endless string", w.Sections()});
  }
  {
    IdeBlockWriter w;
    w.Tag("zzzz");
    w.IdPair(5, 12200);
    cases.push_back({"range past the table", w.Sections()});
  }
  {
    IdeBlockWriter w;
    w.Objects({Obj(5, "cut")}, false, 5, 5);
    std::vector<uint8_t> b = w.Sections();
    // The section ends in an 8-byte id pair, so dropping 10 bytes removes the pair and cuts into
    // the last sway word as well.
    b.resize(b.size() - 10);
    cases.push_back({"truncated", b});
  }
  for (const Case& c : cases) {
    // Cleared for each case, or the refusal logged by an earlier block would satisfy the check
    // below.
    plat::ClearLog();
    // A copy of exactly the block's size, so a read past it is caught.
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_FALSE(CFileLoader::LoadIDEBlock(exact.data(), static_cast<uint32_t>(exact.size())))
        << c.what;
    EXPECT_TRUE(LogMentions("IDE: block refused")) << c.what;
  }
}

// Strings are packed words up to one ending in a zero byte, 256 bytes at
// most; a refusal names the byte a word-by-word read stops at.
TEST_F(IdeLoaderTest, PackedStringsEndAtTheirLastWordOrAreRefusedWhereTheReadStops) {
  constexpr uint32_t kText = 0x41414141, kLast = 0x00414141;  // "AAAA", "AAA\0"
  // The offsets follow from the name's start at byte 12. 63 full words and a last one make exactly
  // 256 bytes and pass. One word more is still read before the refusal, so the position is 12 + 65
  // * 4 = 272, whether or not an end follows. Three words and no more data stop at 12 + 3 * 4 =
  // 24, and two stray bytes do not move that, as they make no whole word.
  struct Case {
    const char* what;
    uint32_t fullWords;  // name words before its last one
    bool nameEnds;       // a last word follows
    uint32_t strayBytes;
    const char* refusal;  // null: accepted
  };
  // The name starts at byte 12: tag, count and index come first.
  const Case cases[] = {
      {"one word", 0, true, 0, nullptr},
      {"256 bytes", 63, true, 0, nullptr},
      {"260 bytes", 64, true, 0, "IDE: block refused at byte 272: a string has no end"},
      {"no end at all", 80, false, 0, "IDE: block refused at byte 272: a string has no end"},
      {"cut after 3 words", 3, false, 0,
       "IDE: block refused at byte 24: a string runs past the block"},
      {"cut inside a word", 3, false, 2,
       "IDE: block refused at byte 24: a string runs past the block"},
      {"cut at the start", 0, false, 0,
       "IDE: block refused at byte 12: a string runs past the block"},
  };
  int32_t index = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh index for each case, so the model found after an accepted block cannot be one left
    // by an earlier case.
    ++index;
    IdeBlockWriter w;
    w.Tag("accs");
    w.U32(1);
    w.U32(static_cast<uint32_t>(index));
    for (uint32_t i = 0; i < c.fullWords; ++i) w.U32(kText);
    if (c.nameEnds) {
      w.U32(kLast);
      w.U32(0x00007874);  // the dictionary: "tx"
      w.IdPair(-1, -1);
    }
    std::vector<uint8_t> bytes = w.Sections();
    // Added to the finished bytes because the cut has to fall inside a word, which whole-word
    // writes cannot produce.
    bytes.insert(bytes.end(), c.strayBytes, 0x41);
    plat::ClearLog();
    const bool loaded =
        CFileLoader::LoadIDEBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(loaded, c.refusal == nullptr);
    if (c.refusal) {
      const std::vector<std::string> lines = plat::RecentLogLines();
      ASSERT_FALSE(lines.empty());
      // The refusal must be the last line logged, and its full text is compared because the byte
      // position is what this test is about.
      EXPECT_EQ(lines.back(), c.refusal);
    } else {
      ASSERT_NE(CModelInfo::GetModelInfo(index), nullptr);
      EXPECT_EQ(CModelInfo::GetModelInfo(index)->kind, kModelInfoAccessory);
    }
  }
}

TEST_F(IdeLoaderTest, ArchiveIsReadBlockByBlock) {
  IdeBlockWriter a, b;
  a.Objects({Obj(200, "first")}, false, 200, 200);
  b.Named("accs", {Obj(201, "hat")}, 201, 201);
  ASSERT_TRUE(WriteIdeArchive(root_ + "/Config/defs", {a.Block(), b.Block()}));
  // The name differs from the file written above in letter case and in its separator, so this also
  // checks that archive lookup accepts both.
  EXPECT_TRUE(CFileLoader::LoadIDEimage("config\\DEFS"));
  EXPECT_NE(CModelInfo::GetModelInfo(200), nullptr);
  ASSERT_NE(CModelInfo::GetModelInfo(201), nullptr);
  EXPECT_EQ(CModelInfo::GetModelInfo(201)->kind, kModelInfoAccessory);
  EXPECT_FALSE(CFileLoader::LoadIDEimage("Config/missing"));
}

// The limit is 80 entries and this archive has 81. Model 300 comes from the first entry and is
// still absent afterwards, so the archive is refused as a whole before any block is loaded, not
// cut off at the 80th.
TEST_F(IdeLoaderTest, ArchiveWithMoreThanEightyEntriesIsRefused) {
  std::vector<std::vector<uint8_t>> blocks;
  for (int i = 0; i < 81; ++i) {
    IdeBlockWriter w;
    w.Named("item", {Obj(300 + i, ("p" + std::to_string(i)).c_str())}, -1, -1);
    blocks.push_back(w.Block());
  }
  ASSERT_TRUE(WriteIdeArchive(root_ + "/many", blocks));
  EXPECT_FALSE(CFileLoader::LoadIDEimage("many"));
  EXPECT_TRUE(LogMentions("more than 80"));
  EXPECT_EQ(CModelInfo::GetModelInfo(300), nullptr);
}

// The section itself is well formed, and only the length in front is altered. The loader has to
// compare that length with the size of the archive entry before using the block.
TEST_F(IdeLoaderTest, BlockLongerThanItsEntryIsRefused) {
  IdeBlockWriter w;
  w.Named("item", {Obj(400, "x")}, -1, -1);
  std::vector<uint8_t> block = w.Block();
  block[0] = 0xFF, block[1] = 0xFF;  // claims 65,535 bytes in a one-sector entry
  ASSERT_TRUE(WriteIdeArchive(root_ + "/long", {block}));
  EXPECT_FALSE(CFileLoader::LoadIDEimage("long"));
  EXPECT_TRUE(LogMentions("runs past its entry"));
}

}  // namespace
