/*
 * Checks the fixed set of entity and helper pools: their sizes, the handles and indices that lead
 * into them, the usage report, and the order in which MakeEmpty tears entities down. The pools are
 * static, so the fixture builds them before each test and shuts them down after it. Most tests
 * take raw slots with New and compare addresses without constructing an object. The MakeEmpty
 * tests need real destructors, so they build their own entity class inside the slots. The log is
 * muted but still recorded, and several tests count its lines.
 */
#include "world/entities/pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/call_record.h"
#include "platform/log.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/ptr_node.h"
#include "tests/support/log_lines.h"

namespace {

class PoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    // Lines left by an earlier test would upset the tests that compare an exact line count.
    plat::ClearLog();
    CPools::Initialise();
  }
  void TearDown() override {
    CPools::ShutDown();
    plat::SetLogMuted(false);
  }
};

// Capacities and 32-bit object sizes, in creation order, written out by hand.
struct Expected {
  // Also the row's index in the table, which the test verifies, so rows must stay in enum order.
  PoolId id;
  int32_t capacity;
  // Bytes in the 32-bit layout. The stride a pool really uses can be larger.
  int32_t size;
};
const Expected kExpected[] = {
    {PoolId::PtrNode, 15000, 4},
    {PoolId::EntryInfoNode, 2000, 20},
    {PoolId::Vehicle, 15, 2240},
    {PoolId::Ped, 24, 8004},
    {PoolId::EntityEffectKeeper, 24, 116},
    {PoolId::AccessoryContainer, 24, 8},
    {PoolId::AttitudeSet, 24, 56},
    {PoolId::PedActionTree, 24, 1472},
    {PoolId::TargetingSystem, 24, 224},
    {PoolId::WeaponAccessoryContainer, 24, 32},
    {PoolId::MotionController, 24, 512},
    {PoolId::JointConstraint, 48, 128},
    {PoolId::FloorMotionDriver, 24, 64},
    {PoolId::ReachDriver, 48, 80},
    {PoolId::WeaponInventory, 57, 40},
    {PoolId::LuaScript, 8, 11020},
    {PoolId::Dummy, 300, 296},
    {PoolId::PropAnim, 220, 1024},
    {PoolId::Building, 2250, 288},
    {PoolId::Treadable, 1, 288},
    {PoolId::Accessory, 48, 744},
    {PoolId::ColModel, 4150, 64},
    {PoolId::Stimulus, 87, 44},
    {PoolId::Object, 275, 556},
    {PoolId::Projectile, 35, 588},
    {PoolId::CutScene, 30, 920},
    {PoolId::SFXItem, 48, 116},
    {PoolId::Obstacle, 200, 100},
};

TEST_F(PoolsTest, CreatesTheFixedPools) {
  // A pool added without a row here fails at once instead of going unchecked.
  ASSERT_EQ(std::size(kExpected), static_cast<size_t>(kPoolCount));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(GetPoolLayout(e.id).name);
    EXPECT_EQ(static_cast<size_t>(e.id), i);
    EXPECT_EQ(GetPoolLayout(e.id).capacity, e.capacity);
    EXPECT_EQ(GetPoolLayout(e.id).slotSize, e.size);
    const CPool* pool = CPools::GetPool(e.id);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetCapacity(), e.capacity);
    EXPECT_EQ(pool->GetNoOfUsedSpaces(), 0);
    EXPECT_EQ(pool->GetCursor(), 0);
    // Two pools don't follow the rounding rule. PtrNode slots stay at 4 bytes, and EntryInfoNode
    // slots take the real size of the struct in this build. The others round the listed size up,
    // so a ped of 8004 bytes gets a stride of 8016, the next multiple of 16.
    if (e.id == PoolId::PtrNode)
      EXPECT_EQ(pool->GetObjectSize(), 4);
    else if (e.id == PoolId::EntryInfoNode)
      EXPECT_EQ(pool->GetObjectSize(), static_cast<int32_t>(sizeof(EntryInfoNode)));
    else
      EXPECT_EQ(pool->GetObjectSize(), PoolSlotStride(e.size));
  }
  // PtrNodeBase has to match the pool's storage for as long as the pool lives, and it goes back to
  // null on shutdown.
  EXPECT_EQ(PtrNodeBase, reinterpret_cast<PtrNode*>(CPools::GetPtrNodePool()->GetStorage()));
  // Walking the objects by index covers projectiles and cutscene objects.
  EXPECT_EQ(CPools::GetObjectPool()->GetChainedPool(), CPools::GetProjectilePool());
  EXPECT_EQ(CPools::GetProjectilePool()->GetChainedPool(), CPools::GetCutSceneObjectPool());
  // Indices run on from pool to pool: 0 to 274 are objects, 275 to 309 projectiles, and 310 to 339
  // cutscene objects. The first cutscene slot is therefore index 310 of the object pool.
  EXPECT_EQ(CPools::GetObjectPool()->GetSize(), 275 + 35 + 30);
  void* cutscene = CPools::GetCutSceneObjectPool()->New();
  EXPECT_EQ(CPools::GetObjectPool()->GetSlot(275 + 35, true), cutscene);
}

TEST_F(PoolsTest, InitialiseAndShutDownAreSafeToRepeat) {
  CPool* ped = CPools::GetPedPool();
  // A used slot makes the repeat meaningful: if the second Initialise rebuilt the pools, this
  // object would be lost.
  void* p = ped->New();
  plat::ClearLog();
  CPools::Initialise();
  EXPECT_TRUE(LogMentions("already"));
  EXPECT_EQ(CPools::GetPedPool(), ped);
  EXPECT_EQ(ped->GetIndex(p), 0);
  CPools::ShutDown();
  CPools::ShutDown();
  EXPECT_FALSE(CPools::IsInitialised());
  for (int32_t i = 0; i < kPoolCount; ++i)
    EXPECT_EQ(CPools::GetPool(static_cast<PoolId>(i)), nullptr);
  EXPECT_EQ(PtrNodeBase, nullptr);
  // Everything refuses quietly without pools.
  EXPECT_EQ(CPools::GetPedByHandle(1), nullptr);
  EXPECT_EQ(CPools::GetEntity(kPoolKindPed, 0), nullptr);
  EXPECT_EQ(CPools::GetPedHandle(nullptr), -1);
  EXPECT_EQ(NewPtrNode(), nullptr);
  EXPECT_EQ(CPools::NewEntryInfoNode(), nullptr);
  EXPECT_EQ(CPools::GetSoundItemIndex(p), -1);
  std::string usage;
  CPools::LogPoolUsage(usage);
  EXPECT_EQ(usage, "");
  // Must return without touching anything, since there are no pools to walk.
  CPools::MakeEmpty();
  CPools::Initialise();
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), 0);
}

TEST_F(PoolsTest, GetEntityMapsKindsAndChecksTheSlot) {
  // Indexed by pool kind, whose numbering differs from PoolId. Kind 0 is the ped pool, for
  // instance, while PoolId starts with PtrNode.
  const PoolId byKind[] = {
      PoolId::Ped,   PoolId::Vehicle,  PoolId::Object,   PoolId::Projectile, PoolId::CutScene,
      PoolId::Dummy, PoolId::PropAnim, PoolId::Building, PoolId::Treadable,  PoolId::Accessory};
  for (int32_t kind = 0; kind < kPoolKindCount; ++kind) {
    SCOPED_TRACE(kind);
    CPool* pool = CPools::GetPool(byKind[kind]);
    EXPECT_EQ(CPools::GetPoolOfKind(kind), pool);
    // A free slot still has an address; callers test the status.
    EXPECT_EQ(static_cast<void*>(CPools::GetEntity(kind, 0)), pool->GetSlotAddress(0));
    const int32_t last = pool->GetCapacity() - 1;
    EXPECT_EQ(static_cast<void*>(CPools::GetEntity(kind, last)), pool->GetSlotAddress(last));
    // Each of the three lookups that follow is out of range and logs one line, so the count starts
    // from zero for every kind. 0x3FFF lies beyond the largest of these pools, which has 2250
    // slots.
    plat::ClearLog();
    EXPECT_EQ(CPools::GetEntity(kind, -1), nullptr);
    EXPECT_EQ(CPools::GetEntity(kind, pool->GetCapacity()), nullptr);
    EXPECT_EQ(CPools::GetEntity(kind, 0x3FFF), nullptr);
    EXPECT_EQ(plat::LogLineCount(), 3u);
    void* p = pool->New();
    EXPECT_EQ(CPools::GetSlotInPoolOfKind(p, kind), 0);
    // The same address asked for under the next kind must be refused. The modulo wraps the last
    // kind round to the first.
    EXPECT_EQ(CPools::GetSlotInPoolOfKind(p, (kind + 1) % kPoolKindCount), -1);
  }
  for (int32_t kind : {-1, 10, 15}) {
    EXPECT_EQ(CPools::GetPoolOfKind(kind), nullptr);
    EXPECT_EQ(CPools::GetEntity(kind, 0), nullptr);
    // The address is a valid ped slot, so only the unknown kind can cause the refusal.
    EXPECT_EQ(CPools::GetSlotInPoolOfKind(CPools::GetPedPool()->GetSlotAddress(0), kind), -1);
  }
}

TEST_F(PoolsTest, HandlesResolveOnlyInTheirOwnPool) {
  CPool* peds = CPools::GetPedPool();
  CPool* vehicles = CPools::GetVehiclePool();
  CPool* objects = CPools::GetObjectPool();
  CPool* propAnims = CPools::GetPropAnimPool();
  CPool* buildings = CPools::GetBuildingPool();
  // Takes slot 0 so that the ped under test lands in slot 1 and its handle has a non-zero slot
  // part.
  peds->New();
  auto* ped = static_cast<CPed*>(peds->New());
  auto* vehicle = static_cast<CVehicle*>(vehicles->New());
  auto* object = static_cast<CObject*>(objects->New());
  auto* propAnim = static_cast<CPropAnim*>(propAnims->New());
  void* building = buildings->New();
  void* projectile = CPools::GetProjectilePool()->New();

  const PoolHandle pedHandle = CPools::GetPedHandle(ped);
  // A handle is the slot times 256 plus the generation, so slot 1 in its first generation gives
  // 0x101.
  EXPECT_EQ(pedHandle, 0x101);
  EXPECT_EQ(CPools::GetPedByHandle(pedHandle), ped);
  EXPECT_EQ(CPools::GetVehicleByHandle(CPools::GetVehicleHandle(vehicle)), vehicle);
  EXPECT_EQ(CPools::GetObjectByHandle(CPools::GetObjectHandle(object)), object);
  EXPECT_EQ(CPools::GetPropAnimByHandle(CPools::GetPropAnimHandle(propAnim)), propAnim);
  // The handle maker refuses objects of another pool.
  EXPECT_EQ(CPools::GetVehicleHandle(reinterpret_cast<CVehicle*>(ped)), -1);
  // The object pool's chain reaches projectiles by index, but handles don't follow the chain.
  EXPECT_EQ(CPools::GetObjectHandle(static_cast<CObject*>(projectile)), -1);

  const PoolHandle h0 = 0x001;  // slot 0, generation 1: live in every pool above
  struct Case {
    int32_t scriptKind;
    void* expected;
  };
  // Script kinds are a numbering of their own, apart from pool kinds. Only 0, 4 and 5 resolve, and
  // the others give null even though a ped and a vehicle are live under this same handle value.
  const Case cases[] = {{0, object},   {1, nullptr},  {2, nullptr}, {3, nullptr},
                        {4, building}, {5, propAnim}, {6, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scriptKind);
    EXPECT_EQ(static_cast<void*>(CPools::GetEntityByHandleAndKind(h0, c.scriptKind)), c.expected);
  }
  // In order: two negative values, slot 24 of a pool that ends at 23, a slot far out of range,
  // slot 1 with generation 2 while it is at 1, and the good handle 0x101 with bit 0x80 added.
  const PoolHandle bad[] = {-1, -0x100, 24 * 256 + 1, 0x7FFFFFFF, 0x102, 0x181};
  for (PoolHandle h : bad) {
    SCOPED_TRACE(h);
    EXPECT_EQ(CPools::GetPedByHandle(h), nullptr);
  }
  // The freed slot is handed out again at the same address, but its generation has moved on. The
  // old handle stays dead, while one made afresh for the same pointer resolves.
  peds->Delete(ped);
  EXPECT_EQ(CPools::GetPedByHandle(pedHandle), nullptr);
  EXPECT_EQ(peds->New(), ped);
  EXPECT_EQ(CPools::GetPedByHandle(pedHandle), nullptr);
  EXPECT_EQ(CPools::GetPedByHandle(CPools::GetPedHandle(ped)), ped);
}

TEST_F(PoolsTest, SoundItemIndexIsRangeChecked) {
  CPool* items = CPools::GetSFXItemPool();
  auto* first = static_cast<uint8_t*>(items->New());
  const int32_t stride = items->GetObjectSize();
  EXPECT_EQ(CPools::GetSoundItemIndex(first), 0);
  // The index is worked out from the address alone, so slot 47 is found although only slot 0 is in
  // use. One stride further is past the 48 slots, and an address inside a slot is refused instead
  // of being rounded down.
  EXPECT_EQ(CPools::GetSoundItemIndex(first + stride * 47), 47);
  EXPECT_EQ(CPools::GetSoundItemIndex(first + stride * 48), -1);
  EXPECT_EQ(CPools::GetSoundItemIndex(first - stride), -1);
  EXPECT_EQ(CPools::GetSoundItemIndex(first + 1), -1);
  EXPECT_EQ(CPools::GetSoundItemIndex(nullptr), -1);
}

TEST_F(PoolsTest, EntryInfoNodePoolRefusesWhenFull) {
  std::vector<EntryInfoNode*> nodes;
  for (int i = 0; i < 2000; ++i) {
    EntryInfoNode* node = CPools::NewEntryInfoNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->listHead, nullptr);
    EXPECT_EQ(node->next, nullptr);
    node->next = node;  // dirty it: a reused node must come back zeroed
    nodes.push_back(node);
  }
  EXPECT_EQ(plat::LogLineCount(), 0u);
  EXPECT_EQ(CPools::NewEntryInfoNode(), nullptr);
  EXPECT_TRUE(LogMentions("EntryInfoNode pool full"));
  EXPECT_EQ(CPools::NewEntryInfoNode(), nullptr);
  EXPECT_EQ(plat::LogLineCount(), 1u);  // once per spell of fullness
  // Opens exactly one gap in the full pool, so the next node has to come from slot 1234. Deleting
  // null is ignored.
  CPools::DeleteEntryInfoNode(nodes[1234]);
  CPools::DeleteEntryInfoNode(nullptr);
  EntryInfoNode* again = CPools::NewEntryInfoNode();
  EXPECT_EQ(again, nodes[1234]);
  EXPECT_EQ(again->next, nullptr);
  // The successful allocation in between ended the first spell of fullness, so this refusal is
  // logged anew and the count rises from 1 to 2.
  EXPECT_EQ(CPools::NewEntryInfoNode(), nullptr);
  EXPECT_EQ(plat::LogLineCount(), 2u);
}

TEST_F(PoolsTest, PoolKindFollowsTheEntityType) {
  struct Case {
    int32_t type;
    bool treadable, projectile, cutscene;
    int32_t kind;
  };
  // The flags matter only where they split a type. Type 1 divides on treadable, and type 4 on
  // projectile and cutscene, with projectile winning when both are set. Types outside 1 to 7 have
  // no pool and give -1.
  const Case cases[] = {
      {0, false, false, false, -1},
      {1, false, false, false, kPoolKindBuilding},
      {1, true, false, false, kPoolKindTreadable},
      {2, false, false, false, kPoolKindVehicle},
      {3, false, false, false, kPoolKindPed},
      {4, false, false, false, kPoolKindObject},
      {4, false, true, false, kPoolKindProjectile},
      {4, false, true, true, kPoolKindProjectile},
      {4, false, false, true, kPoolKindCutsceneObject},
      {5, false, false, false, kPoolKindDummy},
      {6, false, false, false, kPoolKindPropAnim},
      {7, false, false, false, kPoolKindAccessory},
      {8, false, false, false, -1},
      {-3, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(PoolKindFromEntityType(c.type, c.treadable, c.projectile, c.cutscene), c.kind);
  }
}

TEST_F(PoolsTest, UsageLogLinesAreExact) {
  CPools::GetPedPool()->New();
  CPools::GetPedPool()->New();
  CPools::GetPedPool()->New();
  CPools::GetTreadablePool()->New();
  CPools::GetProjectilePool()->New();
  NewPtrNode();
  NewPtrNode();
  CPools::GetFloorMotionDriverPool()->New();  // not logged
  // The report is appended, so text already in the string must survive in front of it.
  std::string usage = "before\n";
  CPools::LogPoolUsage(usage);
  // The columns are capacity, used slots, stride and total bytes, as in 24 peds * 8016 = 192384.
  // Rows follow the report's own order, not the creation order. The EntryInfoNode row depends on
  // the build: its 40 is the size of the struct here, not the 20 of the 32-bit layout.
  const char* expected =
      "before\n"
      "CPools::GetPtrNodePool() Pool\t15000\t2\t4\t60000\r\n"
      "CPools::GetEntryInfoNodePool() Pool\t2000\t0\t40\t80000\r\n"
      "CPools::GetVehiclePool() Pool\t15\t0\t2240\t33600\r\n"
      "CPools::GetPedPool() Pool\t24\t3\t8016\t192384\r\n"
      "CPools::GetObjectPool() Pool\t275\t0\t560\t154000\r\n"
      "CPools::GetProjectilePool() Pool\t35\t1\t592\t20720\r\n"
      "CPools::GetCutScenePool() Pool\t30\t0\t928\t27840\r\n"
      "CPools::GetDummyPool() Pool\t300\t0\t304\t91200\r\n"
      "CPools::GetPropAnimPool() Pool\t220\t0\t1024\t225280\r\n"
      "CPools::GetBuildingPool() Pool\t2250\t0\t288\t648000\r\n"
      "CPools::GetTreadablePool() Pool\t1\t1\t288\t288\r\n"
      "CPools::GetAccessoryPool() Pool\t48\t0\t752\t36096\r\n"
      "CPools::GetColModelPool() Pool\t4150\t0\t64\t265600\r\n"
      "CPools::GetStimulusPool() Pool\t87\t0\t48\t4176\r\n"
      "CPools::GetEntityEffectKeeperPool() Pool\t24\t0\t128\t3072\r\n"
      "CPools::GetAccessoryContainerPool() Pool\t24\t0\t16\t384\r\n"
      "CPools::GetAttitudeSetPool() Pool\t24\t0\t64\t1536\r\n"
      "CPools::GetPedActionTreePool() Pool\t24\t0\t1472\t35328\r\n"
      "CPools::GetTargetingSystemPool() Pool\t24\t0\t224\t5376\r\n"
      "CPools::GetWeaponAccessoryContainerPool() Pool\t24\t0\t32\t768\r\n"
      "CPools::GetMotionControllerPool() Pool\t24\t0\t512\t12288\r\n"
      "CPools::GetJointConstraintPool() Pool\t48\t0\t128\t6144\r\n"
      "CPools::GetLuaScriptPool() Pool\t8\t0\t11024\t88192\r\n";
  EXPECT_EQ(usage, expected);
}

// MakeEmpty deletes every entity through the world. The test's entities,
// built in the pools' slots, note their kind and slot as they go and hand the
// slot back the way an entity's operator delete does, unless told to keep it
// (a faulty delete) or to take the ped in slot 0 with them.
std::vector<std::string> g_events;
// While set, deleting an entity runs its destructor but leaves its slot marked as used.
bool g_deleteKeepsSlot = false;
// While set, the destructor of any other entity also deletes the ped in slot 0, if there still is
// one.
bool g_takeCompanion = false;
void RecordFade() { g_events.push_back("fade"); }
void RecordScripts() { g_events.push_back("scripts"); }
// Writes into the same list as the entities do, so a test can compare the order of fades, script
// shutdown and deletions in one go.
struct FadingShell : ShellService {
  void DrawFadeOverlay() override { RecordFade(); }
};
struct ShuttingScripts : ScriptService {
  void ShutdownScripts() override { RecordScripts(); }
};

// The entity pool holding `p` ("kind:slot"), or null.
CPool* PoolHolding(const void* p, std::string* where) {
  // A pool answers -1 for an address it does not own, so no more than one kind can match. If none
  // does, `where` keeps what the caller put in it.
  for (int32_t kind = 0; kind < kPoolKindCount; ++kind) {
    const int32_t slot = CPools::GetSlotInPoolOfKind(p, kind);
    if (slot < 0) continue;
    if (where) *where = std::to_string(kind) + ":" + std::to_string(slot);
    return CPools::GetPoolOfKind(kind);
  }
  return nullptr;
}

// One class serves for every entity pool. It is built in a slot of the given kind and made to look
// like that kind through its type, its flags and IsTreadable, whatever the pool normally holds.
class NotingEntity : public CBuilding {
 public:
  // Typed as the entities the pool of `kind` holds, so the world finds it.
  explicit NotingEntity(int32_t kind) : kind_(kind) {
    // Indexed by pool kind. Three kinds share the object type and two the building type, so the
    // flags below and the IsTreadable override have to tell those apart.
    constexpr uint8_t kTypeOfKind[kPoolKindCount] = {
        kEntityTypePed,      kEntityTypeVehicle,  kEntityTypeObject,   kEntityTypeObject,
        kEntityTypeObject,   kEntityTypeDummy,    kEntityTypePropAnim, kEntityTypeBuilding,
        kEntityTypeBuilding, kEntityTypeAccessory};
    SetType(kTypeOfKind[kind]);
    SetFlag(kEfProjectile, kind == kPoolKindProjectile);
    SetFlag(kEfCutsceneObject, kind == kPoolKindCutsceneObject);
  }
  bool IsTreadable() const override { return kind_ == kPoolKindTreadable; }
  ~NotingEntity() override {
    std::string where = "?";
    // The destructor runs before operator delete, so the slot is still in use here and its place
    // can be looked up.
    PoolHolding(this, &where);
    g_events.push_back(where);
    CPool* peds = CPools::GetPedPool();
    void* companion = peds->GetSlotAddress(0);
    // The check against `this` stops the ped in slot 0 from deleting itself, and also ends the
    // recursion, since the companion's own destructor comes through here too. The free-slot check
    // keeps later entities from deleting it a second time.
    if (g_takeCompanion && companion != this && !peds->IsFreeSlot(0))
      delete static_cast<NotingEntity*>(companion);
  }
  // Gets the bare address once the destructor is done. The destructor is virtual, so a delete
  // through a base pointer also ends up here.
  static void operator delete(void* p) {
    if (g_deleteKeepsSlot) return;
    if (CPool* pool = PoolHolding(p, nullptr)) pool->Delete(p);
  }

 private:
  int32_t kind_;
};
// Building slots, at 288 bytes, are the smallest of the entity pools together with treadables, so
// an entity that fits there fits in all of them.
static_assert(sizeof(NotingEntity) <= PoolSlotStride(PoolId::Building));

// The global placement new is named outright, so the object goes into the slot just taken and no
// class operator new is considered. The pool of `kind` must have a free slot.
void NewEntityIn(int32_t kind) { ::new (CPools::GetPoolOfKind(kind)->New()) NotingEntity(kind); }

class MakeEmptyTest : public PoolsTest {
 protected:
  void SetUp() override {
    PoolsTest::SetUp();
    g_events.clear();
    g_deleteKeepsSlot = false;
    g_takeCompanion = false;
    plat::ClearRecordedCalls();
    // Two peds with a hole between them, one of everything else, and a
    // collision model that must survive.
    CPool* peds = CPools::GetPedPool();
    // Leaves ped slots 0 and 2 in use with slot 1 free, so the walk has to step over a gap.
    NewEntityIn(kPoolKindPed);
    void* hole = peds->New();
    NewEntityIn(kPoolKindPed);
    peds->Delete(hole);
    // Starts at the vehicle kind because the peds are already placed. Each of these pools gets its
    // slot 0 filled, which uses up the single treadable slot.
    for (int32_t kind = kPoolKindVehicle; kind < kPoolKindCount; ++kind) NewEntityIn(kind);
    CPools::GetColModelPool()->New();
    // The object chain is walked as one, from its highest index down.
    NewEntityIn(kPoolKindObject);
    NewEntityIn(kPoolKindCutsceneObject);
  }
  void TearDown() override {
    g_deleteKeepsSlot = false;
    g_takeCompanion = false;
    PoolsTest::TearDown();
  }
  // The hooks are declared before their guards, so each guard is destroyed before the service it
  // points to.
  FadingShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  ShuttingScripts scripts_;
  ScopedService<ScriptService> scriptsGuard_{&scripts_};
  static void ExpectEntityPoolsEmpty() {
    for (int32_t kind = 0; kind < kPoolKindCount; ++kind)
      EXPECT_EQ(CPools::GetPoolOfKind(kind)->GetNoOfUsedSpaces(), 0) << kind;
    // MakeEmpty clears the entity pools only, so the collision model taken in SetUp has to be
    // there still.
    EXPECT_EQ(CPools::GetColModelPool()->GetNoOfUsedSpaces(), 1);
  }
};

TEST_F(MakeEmptyTest, DeletesEveryEntityPoolByPool) {
  CPools::MakeEmpty();
  // One fade opens the run and another follows each pool, with slots going from high to low. The
  // object chain counts as a single pool: indices 311, 310, 275, 1 and 0 show up as 4:1, 4:0, 3:0,
  // 2:1 and 2:0 with no fade between them. Scripts shut down after the last entity has gone,
  // followed by a closing fade.
  const std::vector<std::string> expected = {"fade", "0:2",  "0:0", "fade", "1:0",     "fade",
                                             "4:1",  "4:0",  "3:0", "2:1",  "2:0",     "fade",
                                             "5:0",  "fade", "6:0", "fade", "7:0",     "fade",
                                             "8:0",  "fade", "9:0", "fade", "scripts", "fade"};
  EXPECT_EQ(g_events, expected);
  ExpectEntityPoolsEmpty();
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(MakeEmptyTest, UnsetHooksStillReleaseEverySlot) {
  // Guards built without a service put the fixture's shell and scripts out of play until this test
  // ends, so MakeEmpty has to manage without either hook.
  ScopedService<ShellService> noShell;
  ScopedService<ScriptService> noScripts;
  CPools::MakeEmpty();
  ExpectEntityPoolsEmpty();
}

TEST_F(MakeEmptyTest, SlotsADeleteLeavesAreReleased) {
  // Every delete now leaves its slot in use, so MakeEmpty has to notice this, log it and free the
  // slot itself.
  g_deleteKeepsSlot = true;
  CPools::MakeEmpty();
  ExpectEntityPoolsEmpty();
  EXPECT_TRUE(LogMentions("still in use"));
}

TEST_F(MakeEmptyTest, EntitiesFreedByAnotherDeleteAreSkipped) {
  // Peds go from the highest slot down, so slot 2 is deleted first and takes slot 0 with it. When
  // the walk gets to slot 0 it must see a free slot and pass on, and an empty log shows that
  // nothing was left over.
  g_takeCompanion = true;
  CPools::MakeEmpty();
  // The companion goes with the first ped and is not deleted again.
  ASSERT_GE(g_events.size(), 4u);
  EXPECT_EQ(g_events[1], "0:2");
  EXPECT_EQ(g_events[2], "0:0");
  EXPECT_EQ(g_events[3], "fade");
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "0:0"), 1);
  ExpectEntityPoolsEmpty();
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

}  // namespace

namespace {

// Prop-anims named by their spawner, read through the reader seam.
const void* SpawnerOf(const CPropAnim* p) {
  // The first word of each test slot holds its spawner.
  return *reinterpret_cast<const void* const*>(p);
}

TEST_F(PoolsTest, FindPropAnimBySpawnerSearchesUsedSlotsInOrder) {
  CPool* pool = CPools::GetPropAnimPool();
  // Only the addresses of the two elements are used as spawner identities. Their values are never
  // read.
  int spawners[2];
  void* a = pool->New();
  void* freed = pool->New();
  void* b = pool->New();
  void* c = pool->New();
  *static_cast<const void**>(a) = &spawners[0];
  *static_cast<const void**>(freed) = &spawners[1];
  *static_cast<const void**>(b) = &spawners[1];
  *static_cast<const void**>(c) = &spawners[1];
  // Freed after being given the wanted spawner, in a lower slot than b. A search that ignored the
  // slot status could stop here instead of at b.
  pool->Delete(freed);
  EXPECT_EQ(CPools::FindPropAnimBySpawner(&spawners[1]), nullptr);  // no reader yet
  CPools::SetPropAnimSpawnerReader(&SpawnerOf);
  // Both b and c name this spawner, and the lower slot wins.
  EXPECT_EQ(CPools::FindPropAnimBySpawner(&spawners[1]), b);
  EXPECT_EQ(CPools::FindPropAnimBySpawner(&spawners[0]), a);
  EXPECT_EQ(CPools::FindPropAnimBySpawner(nullptr), nullptr);
  // The reader is static and would carry over into later tests, so it is taken out again.
  CPools::SetPropAnimSpawnerReader(nullptr);
}

}  // namespace
