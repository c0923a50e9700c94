#pragma once
// The fixed-function render states a shader pass needs, as (state, value)
// pairs. Applying a set goes through the renderer's state cache, so a value
// the device already has costs no call; states marked saved remember the
// value they replaced and a restore after the pass puts it back. Sets and
// their entries come from two process-wide pools.
#include <cstdint>

#include "engine/dx9/ni_d3d_object_pool.h"

class NiDX9Renderer;
class NiDX9RenderStateManager;

struct NiD3DRenderStateEntry {
  uint32_t m_uiState = 0;
  uint32_t m_uiValue = 0;
  NiD3DRenderStateEntry* m_pkNext = nullptr;
  NiD3DRenderStateEntry* m_pkPrev = nullptr;
};

class NiD3DRenderStateSet {
 public:
  static constexpr uint32_t SET_BLOCK = 8, ENTRY_BLOCK = 16;

  // A set made outside the pool; Release deletes it.
  NiD3DRenderStateSet() = default;
  ~NiD3DRenderStateSet();
  NiD3DRenderStateSet(const NiD3DRenderStateSet&) = delete;
  NiD3DRenderStateSet& operator=(const NiD3DRenderStateSet&) = delete;

  // The renderer whose state cache sets are applied through; null clears.
  static void SetRenderer(NiDX9Renderer* renderer);
  static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }

  // The two pools (the library start-up makes them; a first Acquire makes
  // them when nobody has). Destroying gives every set's entries back first.
  static void CreatePools();
  static void DestroyPools();
  static NiD3DObjectPool<NiD3DRenderStateSet>* GetSetPool() { return ms_pkSetPool; }
  static NiD3DObjectPool<NiD3DRenderStateEntry>* GetEntryPool() { return ms_pkEntryPool; }

  static NiD3DRenderStateSet* Acquire();
  static void Release(NiD3DRenderStateSet* set);

  // A state sits at most once in a set, in the plain or the saved list.
  void SetRenderState(uint32_t state, uint32_t value, bool saved);
  void RemoveRenderState(uint32_t state);
  bool GetRenderState(uint32_t state, uint32_t& value, bool& saved) const;

  // Plain then saved states to the device where the cache differs; saved
  // ones first remember the cache's value. Restore puts those back.
  uint32_t Apply();
  uint32_t Restore();

  bool IsPooled() const { return m_bPooled; }
  uint32_t GetPlainCount() const { return m_uiPlainCount; }
  uint32_t GetSavedCount() const { return m_uiSavedCount; }
  const NiD3DRenderStateEntry* GetPlainHead() const { return m_pkPlainHead; }
  const NiD3DRenderStateEntry* GetSavedHead() const { return m_pkSavedHead; }

 private:
  NiD3DRenderStateEntry* Find(uint32_t state, bool& saved) const;
  void Unlink(NiD3DRenderStateEntry* entry, bool saved);
  void LinkAtHead(NiD3DRenderStateEntry* entry, bool saved);
  // Every entry back to the entry pool, both heads cleared.
  void GiveBackEntries();

  bool m_bPooled = false;
  uint32_t m_uiPlainCount = 0;
  NiD3DRenderStateEntry* m_pkPlainHead = nullptr;
  uint32_t m_uiSavedCount = 0;
  NiD3DRenderStateEntry* m_pkSavedHead = nullptr;

  static NiDX9Renderer* ms_pkRenderer;
  static NiDX9RenderStateManager* ms_pkStateCache;
  static NiD3DObjectPool<NiD3DRenderStateSet>* ms_pkSetPool;
  static NiD3DObjectPool<NiD3DRenderStateEntry>* ms_pkEntryPool;
};
