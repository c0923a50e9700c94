/*
 * Collects visible geometry during a pass and draws it from farthest to nearest when the pass
 * finishes. Registering an array fills the held lists; FinishAccumulating has Sort copy them into
 * flat arrays with a depth for each entry, draws from the far end and empties the lists. The alpha
 * variant holds back just the geometry that needs sorting and draws the rest at once, so blended
 * surfaces come after it.
 */
#include "engine/core/ni_alpha_accumulator.h"

#include <utility>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"

NiImplementRTTI(NiBackToFrontAccumulator, NiAccumulator);
NiImplementRTTI(NiAlphaAccumulator, NiBackToFrontAccumulator);

// --- Back to front ----------------------------------------------------------------

NiBackToFrontAccumulator::~NiBackToFrontAccumulator() {
  NiMemFree(m_ppkItems);
  NiMemFree(m_pfDepths);
}

void NiBackToFrontAccumulator::RegisterObjectArray(NiVisibleArray& array) {
  for (uint32_t i = 0; i < array.GetCount(); ++i) HoldAtEnd(array.GetAt(i));
}

float NiBackToFrontAccumulator::Depth(const NiGeometry& geometry) const {
  // Without a camera there is no direction: everything sits at depth 0.
  if (!m_pkCamera) return 0.0f;
  // Distance along the view direction. The camera's position is left out because it would shift
  // all depths equally: looking along z, centres at 5 and 20 get depths 5 and 20, and the second
  // is drawn first.
  return m_pkCamera->GetWorldDirection().Dot(geometry.GetWorldBound().m_kCenter);
}

// Quicksort into ascending depth, moving both arrays together so that an item keeps its depth. It
// recurses into the lower part and loops on the upper.
void NiBackToFrontAccumulator::SortByDepth(NiGeometry** items, float* depths, int32_t low,
                                           int32_t high) {
  while (high > low) {
    const float a = depths[low], b = depths[(low + high) >> 1], c = depths[high];
    // The median of three: 3, 9 and 5 give 5. It is kept as a value because the entry it came from
    // may be swapped away.
    const float pivot = a < b ? (b < c ? b : (a < c ? c : a)) : (a < c ? a : (b < c ? c : b));
    int32_t i = low - 1, j = high + 1;
    for (;;) {
      do --j;
      while (depths[j] > pivot);
      do ++i;
      while (depths[i] < pivot);
      if (i >= j) break;
      std::swap(depths[i], depths[j]);
      std::swap(items[i], items[j]);
    }
    // Without this case the call below would get the same range again and never end.
    if (j == high) {
      --high;  // the entry at high is the largest
    } else {
      SortByDepth(items, depths, low, j);
      low = j + 1;
    }
  }
}

void NiBackToFrontAccumulator::Sort() {
  const uint32_t n = GetHeldCount();
  if (!n) return;
  // Stays 0 until the arrays are filled, so a failed allocation leaves nothing to draw.
  m_iNumItems = 0;
  if (m_iMaxItems < n) {
    // The old contents are not copied across, since both arrays are refilled below.
    NiMemFree(m_ppkItems);
    NiMemFree(m_pfDepths);
    m_ppkItems = static_cast<NiGeometry**>(NiMemAlloc(sizeof(NiGeometry*) * n));
    m_pfDepths = static_cast<float*>(NiMemAlloc(sizeof(float) * n));
    m_iMaxItems = m_ppkItems && m_pfDepths ? n : 0;
    if (!m_iMaxItems) return;
  }
  uint32_t k = 0;
  // The front list is read backwards, then the other forwards: front A, B and items C, D give B,
  // A, C, D.
  for (size_t i = m_kFront.size(); i-- > 0; ++k) m_ppkItems[k] = m_kFront[i];
  for (NiGeometry* g : m_kItems) m_ppkItems[k++] = g;
  for (k = 0; k < n; ++k) m_pfDepths[k] = Depth(*m_ppkItems[k]);
  m_iNumItems = n;
  SortByDepth(m_ppkItems, m_pfDepths, 0, int32_t(n) - 1);
}

void NiBackToFrontAccumulator::FinishAccumulating() {
  // Without a renderer nothing is drawn, but the lists are still emptied.
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) {
    Sort();
    // Farthest first; a null entry ends the pass.
    for (m_iCurrItem = int32_t(m_iNumItems) - 1; m_iCurrItem >= 0; --m_iCurrItem) {
      NiGeometry* g = m_ppkItems[m_iCurrItem];
      if (!g) break;
      g->RenderImmediate(renderer);
    }
  }
  // Nothing held outlives the pass, drawn or not.
  m_kFront.clear();
  m_kItems.clear();
  m_iNumItems = 0;
  NiAccumulator::FinishAccumulating();
}

NiObject* NiBackToFrontAccumulator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBackToFrontAccumulator;
  CopyMembers(clone, context);
  return clone;
}

void NiBackToFrontAccumulator::CopyMembers(NiBackToFrontAccumulator* clone,
                                           NiCloningContext& context) {
  // Goes straight to NiObject, so held geometry and sort arrays are not carried over.
  NiObject::CopyMembers(clone, context);
}

// --- Alpha ------------------------------------------------------------------------

void NiAlphaAccumulator::RegisterObjectArray(NiVisibleArray& array) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  for (uint32_t i = 0; i < array.GetCount(); ++i) {
    NiGeometry& g = array.GetAt(i);
    const NiPropertyState* state = g.GetPropertyState();
    const auto* alpha =
        state ? static_cast<const NiAlphaProperty*>((*state)[NiProperty::ALPHA]) : nullptr;
    // Drawn at once when there is no blending, when an observed no-sorter hint is set, or when the
    // object itself is flagged NO_SORT.
    const bool now = !alpha || !alpha->GetAlphaBlending() ||
                     (m_bObserveNoSortHint && alpha->GetNoSorter()) ||
                     (g.GetFlags() & NiAVObject::NO_SORT);
    // Without a renderer, geometry due at once is skipped, while sorted geometry is still held.
    if (!now)
      Hold(g);
    else if (renderer)
      g.RenderImmediate(renderer);
  }
}

float NiAlphaAccumulator::Depth(const NiGeometry& geometry) const {
  const float depth = NiBackToFrontAccumulator::Depth(geometry);
  // Measures to the near side of the bound: centre 20 with radius 8 gives 12, so it is drawn after
  // one at 15 with radius 1, which gives 14.
  return m_bSortByClosestPoint ? depth - geometry.GetWorldBound().m_fRadius : depth;
}

NiObject* NiAlphaAccumulator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiAlphaAccumulator;
  CopyMembers(clone, context);
  // CopyMembers does not copy these two settings, so they are set here.
  clone->m_bObserveNoSortHint = m_bObserveNoSortHint;
  clone->m_bSortByClosestPoint = m_bSortByClosestPoint;
  return clone;
}
