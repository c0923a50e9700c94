/*
 * Writes small hierarchy, model, group and list files into a temporary data root and loads them
 * through AM_Manager. The tests check that a second load of the same name returns the record
 * already held, that failed loads leave no record counted, and that flags and reference counts end
 * up as expected. Return codes are compared exactly, because they tell a missing file from a wrong
 * extension or a null name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/anim_writers.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Builds the smallest hierarchy these tests need: one weight set and one joint with its rest
// translation. The joints and rest lists are given the same length, so a joint added to one needs
// an entry in the other.
HxdSpec Hierarchy(const char* name, std::vector<HxdGroupSpec> groups = {}) {
  HxdSpec h;
  h.nameKey = ComputeNameHash(name);
  h.weightSets.push_back({"All", 0.0f, {}});
  h.joints = {"Root"};
  h.rest = {{0.0f, 0.0f, 0.0f}};
  h.groups = std::move(groups);
  return h;
}

// Without a hierarchy name both the file and the key stay at their defaults, and the model loads
// with no hierarchy file on disk.
MxdSpec Model(const char* name, const char* hierarchy = nullptr) {
  MxdSpec m;
  m.nameKey = ComputeNameHash(name);
  if (hierarchy) {
    m.hierarchyFile = hierarchy;
    m.hierarchyKey = ComputeNameHash(hierarchy);
  }
  return m;
}

// The temporary root is set up before the manager starts and taken down after the manager is
// reset, so the manager's state never outlives the root it was loaded from.
struct Resources : TempDataRootTest {
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
  }
  void TearDown() override {
    ResetAnimationState();
    TempDataRootTest::TearDown();
  }
};

TEST_F(Resources, AHierarchyIsReadOnceAndAMissingOneTakesNoRecord) {
  Put("Anim/HERO.HXD", Bytes(WriteHxd(Hierarchy("ANIM\\HERO"))));
  AM_Hierarchy* a = nullptr;
  AM_Hierarchy* b = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy(true, "anim\\hero.hxd", &a, nullptr), 0);
  // Differs from the first load in case and extension, yet must resolve to the same record.
  ASSERT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\HERO", &b, nullptr), 0);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a->stateFlags & kHierarchyFlagRegistered);
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 1);
  AM_Hierarchy* none = nullptr;
  EXPECT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\GHOST", &none, nullptr), 38);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 1);
  EXPECT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\X.MXD", &none, nullptr), 24);
  EXPECT_EQ(AM_Manager::LoadHierarchy(true, nullptr, &none, nullptr), 22);
}

TEST_F(Resources, CachedHierarchiesAreKeptWithGroupZero) {
  Put("ANIM/MOT_CTRL.HXD", Bytes(WriteHxd(Hierarchy("ANIM\\MOT_CTRL", {{"Ctrl", 0, 0.0f}}))));
  // The group's data file sits beside the hierarchy and is named after the group, not after the
  // hierarchy.
  Put("ANIM/Ctrl.AGR", std::string(4, '\0'));
  EXPECT_EQ(AM_Manager::CacheHierarchy("ANIM\\MOT_CTRL.HXD"), 0);
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\MOT_CTRL", &h, nullptr), 0);
  EXPECT_TRUE(h->stateFlags & kHierarchyFlagKept);
  EXPECT_TRUE(h->groups[0].flags & kGroupResident);
}

TEST_F(Resources, AModelFindsItsHierarchyAndIsReadOnce) {
  Put("Anim/HERO.HXD", Bytes(WriteHxd(Hierarchy("ANIM\\HERO"))));
  Put("models/peds/HERO.MXD", Bytes(WriteMxd(Model("MODELS\\PEDS\\HERO", "ANIM\\HERO"))));
  AM_Model* a = nullptr;
  AM_Model* b = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("models\\peds\\hero", &a), 0);
  ASSERT_NE(a->hierarchy, nullptr);
  // The single reference is the model's own; the test never loads the hierarchy itself.
  EXPECT_EQ(a->hierarchy->refCount, 1u);
  ASSERT_EQ(AM_Manager::LoadModelDescription("MODELS\\PEDS\\HERO", &b, nullptr), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 1);
  AM_Model* none = nullptr;
  EXPECT_EQ(AM_Manager::LoadModel("models\\peds\\ghost", &none), 29);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 1);
}

TEST_F(Resources, AModelWhoseHierarchyCannotBeReadIsGivenBack) {
  Put("models/LOST.MXD", Bytes(WriteMxd(Model("MODELS\\LOST", "ANIM\\NOWHERE"))));
  AM_Model* m = nullptr;
  // 38 is the code a missing hierarchy file gives; the model load passes it on instead of its own
  // 29, and the model record already taken is returned.
  EXPECT_EQ(AM_Manager::LoadModel("MODELS\\LOST", &m), 38);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 0);
}

TEST_F(Resources, AModelListLoadsEveryReadableEntry) {
  std::string list;
  // The list starts with this four-byte count, followed by the entries back to back.
  const uint32_t count = 3;
  list.append(reinterpret_cast<const char*>(&count), 4);
  auto entry = [&list](const char* name, const std::string& data) {
    std::string field(64, '\0');
    // Each entry is a 64-byte name field padded with zeros, then the model's bytes. Replacing
    // exactly as many characters as the name has keeps the field at 64: an 18-character name
    // leaves 46 zeros. A name longer than 64 would lengthen the field and shift everything after
    // it.
    field.replace(0, std::string(name).size(), name);
    list += field + data;
  };
  entry("MODELS\\OBJECTS\\BAT", Bytes(WriteMxd(Model("MODELS\\OBJECTS\\BAT"))));
  // Its hierarchy is nowhere: the entry fails, the list goes on.
  entry("MODELS\\OBJECTS\\ODD", Bytes(WriteMxd(Model("MODELS\\OBJECTS\\ODD", "ANIM\\NONE"))));
  entry("MODELS\\OBJECTS\\BALL", Bytes(WriteMxd(Model("MODELS\\OBJECTS\\BALL"))));
  Put("models/objects/MXDs.MGR", list);
  EXPECT_EQ(AM_Manager::LoadModelList("models\\objects\\MXDs.MGR"), 0);
  // Two of the three entries remain; the failed one gave its record back, and the list still
  // returned 0.
  EXPECT_EQ(AM_Manager::ModelsInUse(), 2);
  AM_Model* ball = nullptr;
  // BALL has no file of its own, so finding it shows that reading resumed at the right place after
  // the failed entry.
  EXPECT_EQ(AM_Manager::LoadModelDescription("models\\objects\\ball", &ball, nullptr), 0);
  EXPECT_TRUE(ball->stateFlags & kModelRegistered);
  EXPECT_EQ(AM_Manager::LoadModelList("models\\none\\MXDs.MGR"), 29);
  EXPECT_EQ(AM_Manager::LoadModelList(nullptr), 22);
}

TEST_F(Resources, AModelFileIsNamedByItsPath) {
  Put("MODELS/MOT_CTRL.MXD", Bytes(WriteMxd(Model("MODELS\\MOT_CTRL"))));
  EXPECT_EQ(AM_Manager::LoadModelFile("MODELS\\MOT_CTRL.MXD"), 0);
  AM_Model* m = nullptr;
  EXPECT_EQ(AM_Manager::LoadModel("MODELS\\MOT_CTRL", &m), 0);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 1);
  EXPECT_EQ(AM_Manager::LoadModelFile("MODELS\\NONE.MXD"), 29);
  EXPECT_EQ(AM_Manager::LoadModelFile(nullptr), 22);
}

TEST_F(Resources, RegisteringAGroupMakesItResidentAndKept) {
  HxdSpec spec = Hierarchy("ANIM\\HERO", {{"C_Player", 0, 0.0f}, {"Grap", 0, 0.0f}});
  Put("Anim/HERO.HXD", Bytes(WriteHxd(spec)));
  Put("Anim/Grap.AGR", std::string(4, '\0'));
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\HERO", &h, nullptr), 0);
  int index = -1;
  ASSERT_TRUE(FindAnimationByName(h, "grap", &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(FindAnimationByName(h, "NPC_Cher", &index));
  // The hierarchy has groups 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(AM_Manager::RegisterAnimation(h, 2, nullptr), 2);
  EXPECT_EQ(AM_Manager::RegisterAnimation(nullptr, 0, nullptr), 22);
  EXPECT_EQ(AM_Manager::RegisterAnimation(h, 0, nullptr), 29);  // no C_Player.AGR
  EXPECT_FALSE(h->groups[0].flags & kGroupKept);
  ASSERT_EQ(AM_Manager::RegisterAnimation(h, 1, nullptr), 0);
  // Comparing the masked value with both bits requires both flags; a plain truth test would pass
  // with either one.
  EXPECT_EQ(h->groups[1].flags & (kGroupKept | kGroupResident), kGroupKept | kGroupResident);
}

TEST_F(Resources, ReleaseTimersCountDownByTheFrame) {
  HxdSpec spec = Hierarchy("ANIM\\HERO", {{"Walk", 0, 0.0f}});
  Put("Anim/HERO.HXD", Bytes(WriteHxd(spec)));
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\HERO", &h, nullptr), 0);
  AM_AnimGroup& g = h->groups[0];
  // Set by hand because no group file is written here; the timer is tested without a load.
  g.dataPresent = 1;
  g.refCount = 1;
  g.releaseTimer = 30;
  // The time step is global to the process, so it is put back at the end for the tests that
  // follow. The checks after this point are EXPECTs, which do not return early and skip that.
  const float step = CFrameTimer::m_timeStep;
  CFrameTimer::m_timeStep = 1.0f;  // 20 ms
  AM_Manager::Update();
  EXPECT_EQ(g.releaseTimer, 10u);
  EXPECT_EQ(g.refCount, 1u);
  // Only 10 ms are left and the frame takes 20. The timer is unsigned, so it has to stop at 0
  // rather than wrap.
  AM_Manager::Update();
  EXPECT_EQ(g.releaseTimer, 0u);
  EXPECT_EQ(g.refCount, 0u);  // one reference dropped at zero
  // A timer already at 0 must not drop a reference again, or the count would pass below zero.
  AM_Manager::Update();
  EXPECT_EQ(g.refCount, 0u);
  CFrameTimer::m_timeStep = step;
}

}  // namespace
