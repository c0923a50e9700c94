/*
 * Checks the engine's start-up and shutdown from the outside: the order library hooks run in, who
 * owns the allocator, and which stream loaders exist while the engine runs. The state under test
 * is process-wide, so each test pairs every NiInit with an NiShutdown and takes its own baseline
 * before comparing. Hooks report through one shared vector, and object counts and the loader table
 * show what start-up made and shutdown took away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_init_control.h"
#include "engine/core/ni_standard_allocator.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/log.h"

namespace {

// Each hook appends one mark, so a single vector comparison checks start and stop order together.
// It outlives a test run, which is why the test clears it first.
std::vector<std::string> g_order;
// Forwards to the real main library after leaving its mark, so the engine still comes up fully
// with this hook in place of the usual one.
void MainInit() {
  g_order.push_back("main+");
  NiMainLibraryInit();
}
void MainShutdown() {
  g_order.push_back("main-");
  NiMainLibraryShutdown();
}
void AInit() { g_order.push_back("A+"); }
void AShutdown() { g_order.push_back("A-"); }
void BInit() { g_order.push_back("B+"); }
void BShutdown() { g_order.push_back("B-"); }

class CountingAllocator : public NiStandardAllocator {
 public:
  // Static because it is read after an instance may be gone. It also counts the ordinary end of a
  // local instance, so a test resets it before use.
  static int deleted;
  ~CountingAllocator() override { ++deleted; }
};
int CountingAllocator::deleted = 0;

// The library table is process-wide and only grows: the test empties it
// before and after, so it starts from the same table however often it runs.
TEST(EngineInitTest, LibrariesStartInOrderAndStopInReverse) {
  plat::SetLogMuted(true);
  ASSERT_TRUE(NiClearRegisteredLibraries());
  g_order.clear();
  const uint32_t already = NiGetRegisteredLibraryCount();
  NiSetMainLibraryHooks(&MainInit, &MainShutdown);
  // Registration only fills the table; the hooks run later, inside NiInit and NiShutdown, so both
  // libraries must be registered before the start.
  ASSERT_TRUE(NiRegisterLibrary(&AInit, &AShutdown));
  ASSERT_TRUE(NiRegisterLibrary(&BInit, &BShutdown));
  NiInit(nullptr);
  EXPECT_TRUE(NiIsInitialised());
  NiShutdown();
  EXPECT_FALSE(NiIsInitialised());
  // The main library brackets the others although its hooks were set separately. B stops before A,
  // so a library can still use those registered before it while it shuts down.
  EXPECT_EQ(g_order, (std::vector<std::string>{"main+", "A+", "B+", "B-", "A-", "main-"}));
  // The clear left the table empty, so already is 0 and i runs from 2 to 15: fourteen null pairs
  // join A and B to fill sixteen slots. Null hooks are accepted and still take up a slot.
  for (uint32_t i = already + 2; i < NI_MAX_LIBRARIES; ++i)
    EXPECT_TRUE(NiRegisterLibrary(nullptr, nullptr));
  EXPECT_FALSE(NiRegisterLibrary(&AInit, &AShutdown));  // a seventeenth does not fit
  EXPECT_EQ(NiGetRegisteredLibraryCount(), NI_MAX_LIBRARIES);
  // Clearing after shutdown keeps A and B from running in later tests' start-ups.
  EXPECT_TRUE(NiClearRegisteredLibraries());
  EXPECT_EQ(NiGetRegisteredLibraryCount(), 0u);
  plat::SetLogMuted(false);
}

TEST(EngineInitTest, OwnedAllocatorIsDeletedTheGamesIsNot) {
  CountingAllocator::deleted = 0;
  CountingAllocator mine;
  NiInitOptions options;
  options.allocator = &mine;
  NiInit(&options);
  EXPECT_EQ(NiGetAllocator(), &mine);
  NiShutdown();
  // The local allocator is still in scope here, so any count above zero would mean the engine had
  // destroyed an object it does not own.
  EXPECT_EQ(CountingAllocator::deleted, 0);
  EXPECT_EQ(NiGetAllocator(), &mine);  // kept for frees after shutdown

  // The previous allocator is still installed at this point; a start without options must replace
  // it with a new one rather than reuse it.
  NiInit(nullptr);
  NiAllocator* made = NiGetAllocator();
  EXPECT_NE(made, &mine);
  EXPECT_NE(made, nullptr);
  NiShutdown();
  // An allocator the engine made itself is uninstalled at shutdown, unlike the caller's above.
  EXPECT_EQ(NiGetAllocator(), nullptr);

  NiInitOptions* params = CreateEngineStartupParams(&mine);
  EXPECT_FALSE(params->ownsAllocator);
  // Releasing the parameters must leave the allocator alone, because ownsAllocator is false for
  // one passed in by the caller.
  ReleaseEngineStartupParams(params);
  EXPECT_EQ(CountingAllocator::deleted, 0);
}

TEST(EngineInitTest, MainLibraryRegistersItsLoadersAndObjectsAreGoneAfterShutdown) {
  // Two baselines are needed: live is taken before start-up, running after it, so objects that
  // start-up itself creates do not upset the count of one inside the block.
  const uint32_t live = NiRefObject::GetTotalObjectCount();
  NiInit(nullptr);
  const uint32_t running = NiRefObject::GetTotalObjectCount();
  EXPECT_NE(NiFixedStringTable::Get(), nullptr);
  EXPECT_NE(NiStream::GetLoader("NiFloatExtraData"), nullptr);
  EXPECT_EQ(NiStream::GetLoader("NiNoSuchThing"), nullptr);
  {
    // The smart pointer drops the object at the end of the block, before NiShutdown; a survivor
    // would break the comparison with live.
    NiPointer<NiObject> o = NiStream::GetLoader("NiStringExtraData")();
    EXPECT_NE(NiDynamicCast<NiStringExtraData>(o), nullptr);
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), running + 1);
  }
  NiShutdown();
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live);
  EXPECT_EQ(NiFixedStringTable::Get(), nullptr);
  EXPECT_EQ(NiStream::GetLoaderCount(), 0u);
}

// Every stream name the main library gives: the class its loader makes, and
// whether that class is built yet (a name whose class is missing waits for it).
struct LibraryName {
  const char* name;
  // Differs from name where an old name maps to another class: NiCollisionSwitch, for example,
  // loads as a plain NiNode.
  const char* makes;
  bool built;
};
const LibraryName kLibraryNames[] = {
    {"NiAdditionalGeometryData", "NiAdditionalGeometryData", true},
    {"NiAlphaAccumulator", "NiAlphaAccumulator", true},
    {"NiAlphaProperty", "NiAlphaProperty", true},
    {"NiAmbientLight", "NiAmbientLight", true},
    {"NiAutoNormalParticles", "NiParticles", true},
    {"NiAutoNormalParticlesData", "NiParticlesData", true},
    {"NiBillboardNode", "NiBillboardNode", true},
    {"NiBinaryExtraData", "NiBinaryExtraData", true},
    {"NiBooleanExtraData", "NiBooleanExtraData", true},
    {"NiBSPNode", "NiBSPNode", true},
    {"NiCamera", "NiCamera", true},
    {"NiClusterAccumulator", "NiAlphaAccumulator", true},
    {"NiCollisionSwitch", "NiNode", true},
    {"NiColorExtraData", "NiColorExtraData", true},
    {"NiDefaultAVObjectPalette", "NiDefaultAVObjectPalette", true},
    {"NiDirectionalLight", "NiDirectionalLight", true},
    {"NiDitherProperty", "NiDitherProperty", true},
    {"NiExtraData", "NiExtraData", true},
    {"NiFloatExtraData", "NiFloatExtraData", true},
    {"NiFloatsExtraData", "NiFloatsExtraData", true},
    {"NiFogProperty", "NiFogProperty", true},
    {"NiIntegerExtraData", "NiIntegerExtraData", true},
    {"NiIntegersExtraData", "NiIntegersExtraData", true},
    {"NiLODNode", "NiLODNode", true},
    {"NiLines", "NiLines", true},
    {"NiLinesData", "NiLinesData", true},
    {"NiMaterialProperty", "NiMaterialProperty", true},
    {"NiNode", "NiNode", true},
    {"NiPalette", "NiPalette", true},
    {"NiParticles", "NiParticles", true},
    {"NiParticlesData", "NiParticlesData", true},
    {"NiPersistentSrcTextureRendererData", "NiPersistentSrcTextureRendererData", true},
    {"NiPixelData", "NiPixelData", true},
    {"NiPointLight", "NiPointLight", true},
    {"NiRangeLODData", "NiRangeLODData", true},
    {"NiRendererSpecificProperty", "NiRendererSpecificProperty", true},
    {"NiScreenLODData", "NiScreenLODData", true},
    {"NiScreenElements", "NiScreenElements", true},
    {"NiScreenElementsData", "NiScreenElementsData", true},
    {"NiScreenTexture", "NiScreenTexture", false},
    {"NiShadeProperty", "NiShadeProperty", true},
    {"NiSkinData", "NiSkinData", true},
    {"NiSkinInstance", "NiSkinInstance", true},
    {"NiSkinPartition", "NiSkinPartition", true},
    {"NiSortAdjustNode", "NiSortAdjustNode", true},
    {"NiSourceTexture", "NiSourceTexture", true},
    {"NiSourceCubeMap", "NiSourceCubeMap", true},
    {"NiSpecularProperty", "NiSpecularProperty", true},
    {"NiSpotLight", "NiSpotLight", true},
    {"NiStencilProperty", "NiStencilProperty", true},
    {"NiStringExtraData", "NiStringExtraData", true},
    {"NiStringsExtraData", "NiStringsExtraData", true},
    {"NiSwitchNode", "NiSwitchNode", true},
    {"NiSwitchStringExtraData", "NiSwitchStringExtraData", true},
    {"NiTextureEffect", "NiTextureEffect", true},
    {"NiTexturingProperty", "NiTexturingProperty", true},
    {"NiTriShape", "NiTriShape", true},
    {"NiTriShapeData", "NiTriShapeData", true},
    {"NiTriShapeDynamicData", "NiTriShapeDynamicData", true},
    {"NiTriStrips", "NiTriStrips", true},
    {"NiTriStripsData", "NiTriStripsData", true},
    {"NiVectorExtraData", "NiVectorExtraData", true},
    {"NiVertexColorProperty", "NiVertexColorProperty", true},
    {"NiVertWeightsExtraData", "NiVertWeightsExtraData", true},
    {"NiWireframeProperty", "NiWireframeProperty", true},
    {"NiZBufferProperty", "NiZBufferProperty", true},
    {"NiScreenSpaceCamera", "NiScreenSpaceCamera", true},
    {"NiScreenGeometry", "NiScreenGeometry", true},
    {"NiScreenGeometryData", "NiScreenGeometryData", true},
    {"NiScreenPolygon", "NiScreenPolygon", true},
};

TEST(EngineInitTest, EveryBuiltClassIsRegisteredUnderEveryNameItIsGiven) {
  ASSERT_EQ(std::size(kLibraryNames), 70u);
  NiInit(nullptr);
  uint32_t built = 0;
  for (const LibraryName& n : kLibraryNames) {
    SCOPED_TRACE(n.name);
    NiStream::CreateFunction create = NiStream::GetLoader(n.name);
    // Compares both ways: a built class without a loader fails, and so does a loader for an entry
    // still marked as not built.
    EXPECT_EQ(create != nullptr, n.built);
    if (!create) continue;
    // Counts loaders found, which comes to 69 with one of the 70 entries unbuilt. The total check
    // after the loop relies on it to expose a registered name that the table lacks.
    ++built;
    NiObjectPtr made = create();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassRecord()->GetName(), n.makes);
  }
  // No name outside the list is registered by the main library.
  EXPECT_EQ(NiStream::GetLoaderCount(), built);
  NiShutdown();
}

}  // namespace
