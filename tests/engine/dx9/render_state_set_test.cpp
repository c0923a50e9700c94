/*
 * Checks three pieces that sit on top of the render state manager: the object pool, the pooled
 * sets of render states and the material cache. A set collects states in a plain and a saved list,
 * sends them through the manager's cache on Apply, and on Restore puts back only the saved ones.
 * The material cache converts a property when its revision changes and sends the result only after
 * a change. Much of the testing concerns lifetime: who owns entries, sets and records, and what is
 * cleared when an owner goes.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/dx9/ni_d3d_material_cache.h"
#include "engine/dx9/ni_d3d_object_pool.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

// Counts live objects through its constructor and destructor. The implicit copy constructor does
// not count, so the total holds only for objects that are built in place and never copied.
struct Counted {
  static int& Live() {
    static int live = 0;
    return live;
  }
  Counted() { ++Live(); }
  ~Counted() { --Live(); }
};

TEST(ObjectPool, BlocksDoubleAndObjectsLiveUntilThePoolGoes) {
  Counted::Live() = 0;
  {
    NiD3DObjectPool<Counted> pool(2);
    Counted* a = pool.Take();
    // One Take builds the whole block, so both objects are alive although only one was handed out.
    EXPECT_EQ(Counted::Live(), 2);
    EXPECT_EQ(pool.GetNextBlockSize(), 4u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    Counted* b = pool.Take();
    EXPECT_NE(a, b);
    pool.Take();  // a second block of four
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetNextBlockSize(), 8u);
    EXPECT_EQ(Counted::Live(), 6);
    pool.GiveBack(a);
    pool.GiveBack(a);  // already waiting: not listed twice
    // The block of four has three objects left after the third Take, and a makes four; the second
    // GiveBack of a adds nothing.
    EXPECT_EQ(pool.GetFreeCount(), 4u);
  }
  // b and the object from the third Take were never given back, yet the pool destroys them with
  // its blocks.
  EXPECT_EQ(Counted::Live(), 0);
}

TEST(ObjectPool, TakeMovesTheLastFreeObjectToTheFront) {
  // With the objects numbered 0 to 3, the first take hands out 0 and moves 3 to the front, leaving
  // 3, 1, 2. The second hands out 3 and moves 2 forward, so the third gets 2.
  NiD3DObjectPool<int> pool(4);
  int* first = pool.Take();
  int* second = pool.Take();
  int* third = pool.Take();
  // The block's objects were listed in order; each take removes the front
  // and fills it with the back.
  EXPECT_EQ(second, first + 3);
  EXPECT_EQ(third, first + 2);
}

class RenderStateSets : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
    set = NiD3DRenderStateSet::Acquire();
  }
  void TearDown() override {
    // The set goes back while the renderer still exists. After that the fixture's reference must
    // be the last one, or the check below would still find a renderer.
    NiD3DRenderStateSet::Release(set);
    renderer = nullptr;
    EXPECT_EQ(NiD3DRenderStateSet::GetRenderer(), nullptr);
    Dx9Test::TearDown();
  }
  uint64_t Sets() const { return plat::gpu::record::CallCount(*device, "SetRenderState"); }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  NiD3DRenderStateSet* set = nullptr;
};

TEST_F(RenderStateSets, OneEntryPerStateMovingBetweenLists) {
  set->SetRenderState(d3drs::ZWRITEENABLE, 1, false);
  set->SetRenderState(d3drs::ZWRITEENABLE, 0, false);
  EXPECT_EQ(set->GetPlainCount(), 1u);
  // Both outputs start with values the lookup must overwrite, so an untouched variable fails the
  // checks.
  uint32_t value = 9;
  bool saved = true;
  ASSERT_TRUE(set->GetRenderState(d3drs::ZWRITEENABLE, value, saved));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(saved);

  set->SetRenderState(d3drs::CULLMODE, 1, false);
  // The same state with the other flag leaves the plain list and joins the saved one. The plain
  // count stays at 1 because CULLMODE was added just before.
  set->SetRenderState(d3drs::ZWRITEENABLE, 1, true);
  EXPECT_EQ(set->GetPlainCount(), 1u);
  EXPECT_EQ(set->GetSavedCount(), 1u);
  ASSERT_TRUE(set->GetRenderState(d3drs::ZWRITEENABLE, value, saved));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(saved);
  EXPECT_EQ(set->GetPlainHead()->m_uiState, d3drs::CULLMODE);

  set->RemoveRenderState(d3drs::ZWRITEENABLE);
  set->RemoveRenderState(d3drs::FOGENABLE);  // not there: nothing
  EXPECT_EQ(set->GetSavedCount(), 0u);
  EXPECT_EQ(set->GetSavedHead(), nullptr);
  EXPECT_FALSE(set->GetRenderState(d3drs::ZWRITEENABLE, value, saved));
}

TEST_F(RenderStateSets, NewEntriesGoAtTheHead) {
  set->SetRenderState(d3drs::FOGENABLE, 1, false);
  set->SetRenderState(d3drs::CULLMODE, 1, false);
  set->SetRenderState(d3drs::DITHERENABLE, 1, false);
  const NiD3DRenderStateEntry* e = set->GetPlainHead();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_uiState, d3drs::DITHERENABLE);
  EXPECT_EQ(e->m_pkNext->m_uiState, d3drs::CULLMODE);
  EXPECT_EQ(e->m_pkNext->m_pkNext->m_uiState, d3drs::FOGENABLE);
  // The back link has to be kept too, since an entry can be removed from the middle of a list.
  EXPECT_EQ(e->m_pkNext->m_pkPrev, e);
}

TEST_F(RenderStateSets, ApplyFiltersAndRestorePutsSavedStatesBack) {
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  const uint32_t zwrite = cache->GetRenderState(d3drs::ZWRITEENABLE);
  const uint32_t fog = cache->GetRenderState(d3drs::FOGENABLE);
  // Taking the opposite of the current value makes this a real change whatever the defaults are.
  // DITHERENABLE gets its current value on purpose, to show the filtering.
  set->SetRenderState(d3drs::ZWRITEENABLE, zwrite ? 0 : 1, true);
  set->SetRenderState(d3drs::FOGENABLE, fog ? 0 : 1, false);
  set->SetRenderState(d3drs::DITHERENABLE, cache->GetRenderState(d3drs::DITHERENABLE), true);

  uint64_t before = Sets();
  set->Apply();
  EXPECT_EQ(Sets() - before, 2u) << "the dither value was already there";
  EXPECT_EQ(device->GetRenderState(d3drs::ZWRITEENABLE), zwrite ? 0u : 1u);
  EXPECT_EQ(cache->GetPreviousRenderState(d3drs::ZWRITEENABLE), zwrite);
  EXPECT_EQ(cache->GetPreviousRenderState(d3drs::DITHERENABLE),
            cache->GetRenderState(d3drs::DITHERENABLE))
      << "a saved state with the cache's value still remembers it";

  before = Sets();
  // Of the two saved states only ZWRITEENABLE differs from its remembered value, so one call goes
  // out. FOGENABLE is plain and keeps the set's value.
  set->Restore();
  EXPECT_EQ(Sets() - before, 1u) << "only the saved state that changed";
  EXPECT_EQ(device->GetRenderState(d3drs::ZWRITEENABLE), zwrite);
  EXPECT_EQ(device->GetRenderState(d3drs::FOGENABLE), fog ? 0u : 1u) << "plain states stay";

  // Applied twice before a restore, the second apply remembers the set's
  // own value: the restore changes nothing.
  set->Apply();
  // If ZWRITEENABLE began as 1, the set holds 0: the first Apply remembers 1, the second replaces
  // that with 0, and the original is lost. Each Apply needs its Restore before the next one.
  set->Apply();
  before = Sets();
  set->Restore();
  EXPECT_EQ(Sets(), before);
  EXPECT_EQ(device->GetRenderState(d3drs::ZWRITEENABLE), zwrite ? 0u : 1u);
}

TEST_F(RenderStateSets, ReleasingPooledAndLooseSets) {
  NiD3DRenderStateSet::Release(nullptr);
  set->SetRenderState(d3drs::FOGENABLE, 1, false);
  set->SetRenderState(d3drs::CULLMODE, 1, true);
  auto* entries = NiD3DRenderStateSet::GetEntryPool();
  ASSERT_NE(entries, nullptr);
  const uint32_t freeEntries = entries->GetFreeCount();
  NiD3DRenderStateSet::Release(set);
  // Release returns the entries of both lists, one plain and one saved.
  EXPECT_EQ(entries->GetFreeCount(), freeEntries + 2);
  // Reading the set after its release works only because the pool keeps the object alive; a loose
  // set is gone at this point.
  EXPECT_EQ(set->GetPlainCount() + set->GetSavedCount(), 0u);
  // Also gives TearDown a set that it may release.
  set = NiD3DRenderStateSet::Acquire();
  EXPECT_TRUE(set->IsPooled());
  EXPECT_EQ(set->GetPlainHead(), nullptr);

  auto* loose = new NiD3DRenderStateSet;
  EXPECT_FALSE(loose->IsPooled());
  loose->SetRenderState(d3drs::FOGENABLE, 1, false);
  // Read after the loose set took its entry, so the count below shows that entry coming back to
  // the shared pool.
  const uint32_t before = entries->GetFreeCount();
  NiD3DRenderStateSet::Release(loose);  // deleted (the sanitizers watch)
  EXPECT_EQ(entries->GetFreeCount(), before + 1);
}

class MaterialCache : public RenderStateSets {};

TEST_F(MaterialCache, ConvertedOncePerRevisionAndSentOncePerChange) {
  NiD3DMaterialCache& cache = renderer->GetRenderState()->GetMaterialCache();
  NiMaterialPropertyPtr material = new NiMaterialProperty;
  material->m_diff = {0.25f, 0.5f, 0.75f};
  material->m_emit = {1.0f, 0.0f, 0.0f};
  material->m_fAlpha = 0.5f;
  material->m_fShine = 12.0f;
  EXPECT_TRUE(cache.Update(material));
  const NiD3DMaterialRecord* record = cache.GetCurrent();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(material->GetRendererData(), record);
  EXPECT_EQ(record->m_uiRevisionID, material->GetRevisionID());
  EXPECT_EQ(record->m_kMaterial.diffuse[2], 0.75f);
  EXPECT_EQ(record->m_kMaterial.diffuse[3], 0.5f);
  EXPECT_EQ(record->m_kMaterial.emissive[0], 1.0f);
  // The property's single alpha is copied into the ambient colour as well as the diffuse one.
  EXPECT_EQ(record->m_kMaterial.ambient[3], 0.5f);
  EXPECT_EQ(record->m_kMaterial.power, 12.0f);

  const uint64_t before = plat::gpu::record::CallCount(*device, "SetMaterial");
  cache.Apply(device);
  cache.Apply(device);
  EXPECT_EQ(plat::gpu::record::CallCount(*device, "SetMaterial"), before + 1);

  // Unchanged: no conversion, nothing to send.
  material->m_diff = {0, 0, 0};
  // Changing a field is not noticed by itself: the record keeps 0.75 until IncrementRevisionID is
  // called. Code that edits a material has to raise the revision.
  EXPECT_FALSE(cache.Update(material));
  EXPECT_EQ(record->m_kMaterial.diffuse[2], 0.75f);
  material->IncrementRevisionID();
  EXPECT_TRUE(cache.Update(material));
  // The new conversion wrote into the same record, so the pointer taken earlier is still good.
  EXPECT_EQ(record->m_kMaterial.diffuse[2], 0.0f);

  // The engine's default becomes current on reset; the property's record
  // goes with the property.
  cache.Reset();
  EXPECT_TRUE(cache.GetChanged());
  EXPECT_NE(cache.GetCurrent(), record);
  // The record goes with the property here, so record must not be read any more.
  material = nullptr;
}

TEST_F(MaterialCache, ARecordGoesWithItsPropertyOrItsCache) {
  NiD3DMaterialCache& cache = renderer->GetRenderState()->GetMaterialCache();
  NiMaterialPropertyPtr material = new NiMaterialProperty;
  cache.Update(material);
  // This was the last reference, so the property dies and its record with it; the cache must not
  // keep that record as current.
  material = nullptr;  // purged through the renderer
  EXPECT_EQ(cache.GetCurrent(), nullptr);

  NiMaterialPropertyPtr outliving = new NiMaterialProperty;
  {
    NiD3DMaterialCache own;
    own.Update(outliving);
    EXPECT_NE(outliving->GetRendererData(), nullptr);
  }
  // The cache's destructor has to clear the property's pointer, or the property that outlives it
  // would refer to a destroyed record.
  EXPECT_EQ(outliving->GetRendererData(), nullptr);
}

}  // namespace
