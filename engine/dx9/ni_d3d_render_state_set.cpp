/*
 * Keeps a pass's render states in two doubly linked lists, plain and saved, and plays them through
 * the renderer's state cache. Apply writes both lists, and Restore rewrites only the saved one
 * from the previous values the cache holds, so it has to follow an Apply of the same set. Sets and
 * entries are recycled through the static pools, and all sets share the one cache chosen by
 * SetRenderer.
 */
#include "engine/dx9/ni_d3d_render_state_set.h"

#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiDX9Renderer* NiD3DRenderStateSet::ms_pkRenderer = nullptr;
NiDX9RenderStateManager* NiD3DRenderStateSet::ms_pkStateCache = nullptr;
NiD3DObjectPool<NiD3DRenderStateSet>* NiD3DRenderStateSet::ms_pkSetPool = nullptr;
NiD3DObjectPool<NiD3DRenderStateEntry>* NiD3DRenderStateSet::ms_pkEntryPool = nullptr;

NiD3DRenderStateSet::~NiD3DRenderStateSet() { GiveBackEntries(); }

// The state cache is fetched once here, so the renderer must already have its state manager. With
// a null renderer Apply and Restore do nothing and still return 0.
void NiD3DRenderStateSet::SetRenderer(NiDX9Renderer* renderer) {
  ms_pkRenderer = renderer;
  ms_pkStateCache = renderer ? renderer->GetRenderState() : nullptr;
}

void NiD3DRenderStateSet::CreatePools() {
  if (!ms_pkSetPool) ms_pkSetPool = new NiD3DObjectPool<NiD3DRenderStateSet>(SET_BLOCK);
  if (!ms_pkEntryPool) ms_pkEntryPool = new NiD3DObjectPool<NiD3DRenderStateEntry>(ENTRY_BLOCK);
}

void NiD3DRenderStateSet::DestroyPools() {
  // Sets first: their clean-up hands entries back to the entry pool.
  delete ms_pkSetPool;
  ms_pkSetPool = nullptr;
  delete ms_pkEntryPool;
  ms_pkEntryPool = nullptr;
}

NiD3DRenderStateSet* NiD3DRenderStateSet::Acquire() {
  CreatePools();
  NiD3DRenderStateSet* set = ms_pkSetPool->Take();
  // Pool objects are not constructed again on each Take, so the mark that tells Release where the
  // set belongs is written here.
  set->m_bPooled = true;
  return set;
}

// A pooled set has to go back empty with both counts at zero, because the next Acquire hands out
// the same object without constructing it anew.
void NiD3DRenderStateSet::Release(NiD3DRenderStateSet* set) {
  if (!set) return;
  if (set->m_bPooled) {
    set->GiveBackEntries();
    set->m_uiPlainCount = set->m_uiSavedCount = 0;
    if (ms_pkSetPool) ms_pkSetPool->GiveBack(set);
    return;
  }
  set->GiveBackEntries();
  delete set;
}

void NiD3DRenderStateSet::GiveBackEntries() {
  for (NiD3DRenderStateEntry* head : {m_pkPlainHead, m_pkSavedHead}) {
    for (NiD3DRenderStateEntry* e = head; e;) {
      // The link is read before it is cleared, otherwise the walk would stop after one entry.
      NiD3DRenderStateEntry* next = e->m_pkNext;
      e->m_pkNext = e->m_pkPrev = nullptr;
      if (ms_pkEntryPool) ms_pkEntryPool->GiveBack(e);
      e = next;
    }
  }
  m_pkPlainHead = m_pkSavedHead = nullptr;
}

// Writes `saved` only when the state is found; on a null result the caller's value stands.
NiD3DRenderStateEntry* NiD3DRenderStateSet::Find(uint32_t state, bool& saved) const {
  for (NiD3DRenderStateEntry* e = m_pkPlainHead; e; e = e->m_pkNext)
    if (e->m_uiState == state) {
      saved = false;
      return e;
    }
  for (NiD3DRenderStateEntry* e = m_pkSavedHead; e; e = e->m_pkNext)
    if (e->m_uiState == state) {
      saved = true;
      return e;
    }
  return nullptr;
}

void NiD3DRenderStateSet::Unlink(NiD3DRenderStateEntry* entry, bool saved) {
  // A reference to the head pointer itself, so unlinking the first entry moves the set's own head.
  NiD3DRenderStateEntry*& head = saved ? m_pkSavedHead : m_pkPlainHead;
  if (entry->m_pkPrev)
    entry->m_pkPrev->m_pkNext = entry->m_pkNext;
  else
    head = entry->m_pkNext;
  if (entry->m_pkNext) entry->m_pkNext->m_pkPrev = entry->m_pkPrev;
  entry->m_pkNext = entry->m_pkPrev = nullptr;
  --(saved ? m_uiSavedCount : m_uiPlainCount);
}

void NiD3DRenderStateSet::LinkAtHead(NiD3DRenderStateEntry* entry, bool saved) {
  NiD3DRenderStateEntry*& head = saved ? m_pkSavedHead : m_pkPlainHead;
  entry->m_pkPrev = nullptr;
  entry->m_pkNext = head;
  if (head) head->m_pkPrev = entry;
  head = entry;
  ++(saved ? m_uiSavedCount : m_uiPlainCount);
}

void NiD3DRenderStateSet::SetRenderState(uint32_t state, uint32_t value, bool saved) {
  bool inSaved = false;
  if (NiD3DRenderStateEntry* entry = Find(state, inSaved)) {
    entry->m_uiValue = value;
    // The same state set again with the other flag moves its one entry across: state 7 held plain,
    // then set as saved, leaves the plain count one lower and the saved count one higher.
    if (inSaved != saved) {
      Unlink(entry, inSaved);
      LinkAtHead(entry, saved);
    }
    return;
  }
  CreatePools();
  NiD3DRenderStateEntry* entry = ms_pkEntryPool->Take();
  entry->m_uiState = state;
  entry->m_uiValue = value;
  LinkAtHead(entry, saved);
}

void NiD3DRenderStateSet::RemoveRenderState(uint32_t state) {
  bool saved = false;
  NiD3DRenderStateEntry* entry = Find(state, saved);
  if (!entry) return;
  Unlink(entry, saved);
  if (ms_pkEntryPool) ms_pkEntryPool->GiveBack(entry);
}

bool NiD3DRenderStateSet::GetRenderState(uint32_t state, uint32_t& value, bool& saved) const {
  const NiD3DRenderStateEntry* entry = Find(state, saved);
  if (!entry) return false;
  value = entry->m_uiValue;
  return true;
}

uint32_t NiD3DRenderStateSet::Apply() {
  NiDX9RenderStateManager* cache = ms_pkStateCache;
  if (!cache) return 0;
  for (const NiD3DRenderStateEntry* e = m_pkPlainHead; e; e = e->m_pkNext)
    cache->SetRenderState(e->m_uiState, e->m_uiValue);
  for (const NiD3DRenderStateEntry* e = m_pkSavedHead; e; e = e->m_pkNext) {
    // Read before the write, which would otherwise hide the old value. With 0 in the cache and 1
    // in the entry, 0 is remembered, 1 is set, and Restore later sets 0 again.
    const uint32_t current = cache->GetRenderState(e->m_uiState);
    cache->SetRenderState(e->m_uiState, e->m_uiValue);
    cache->SetPreviousRenderState(e->m_uiState, current);
  }
  return 0;
}

uint32_t NiD3DRenderStateSet::Restore() {
  NiDX9RenderStateManager* cache = ms_pkStateCache;
  if (!cache) return 0;
  for (const NiD3DRenderStateEntry* e = m_pkSavedHead; e; e = e->m_pkNext)
    cache->SetRenderState(e->m_uiState, cache->GetPreviousRenderState(e->m_uiState));
  return 0;
}
