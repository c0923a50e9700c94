#include "engine/core/ni_alpha_accumulator.h"

#include <algorithm>
#include <numeric>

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
  for (uint32_t i = 0; i < array.GetCount(); ++i) Hold(array.GetAt(i));
}

float NiBackToFrontAccumulator::Depth(const NiGeometry& geometry) const {
  return m_pkCamera->GetWorldDirection().Dot(geometry.GetWorldBound().m_kCenter);
}

void NiBackToFrontAccumulator::Sort() {
  const uint32_t n = uint32_t(m_kItems.size());
  m_iNumItems = 0;
  if (!n || !m_pkCamera) return;
  if (m_iMaxItems < n) {
    NiMemFree(m_ppkItems);
    NiMemFree(m_pfDepths);
    m_ppkItems = static_cast<NiGeometry**>(NiMemAlloc(sizeof(NiGeometry*) * n));
    m_pfDepths = static_cast<float*>(NiMemAlloc(sizeof(float) * n));
    m_iMaxItems = m_ppkItems && m_pfDepths ? n : 0;
    if (!m_iMaxItems) return;
  }
  // From the first held (the last registered) to the last.
  for (uint32_t k = 0; k < n; ++k) {
    NiGeometry* g = m_kItems[n - 1 - k];
    m_ppkItems[k] = g;
    m_pfDepths[k] = Depth(*g);
  }
  m_iNumItems = n;
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return m_pfDepths[a] < m_pfDepths[b]; });
  std::vector<NiGeometry*> items(n);
  std::vector<float> depths(n);
  for (uint32_t k = 0; k < n; ++k) {
    items[k] = m_ppkItems[order[k]];
    depths[k] = m_pfDepths[order[k]];
  }
  std::copy(items.begin(), items.end(), m_ppkItems);
  std::copy(depths.begin(), depths.end(), m_pfDepths);
}

void NiBackToFrontAccumulator::FinishAccumulating() {
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) {
    Sort();
    // Farthest first.
    for (uint32_t k = m_iNumItems; k-- > 0;) m_ppkItems[k]->RenderImmediate(renderer);
  }
  // Nothing held outlives the frame, drawn or not.
  m_kItems.clear();
  m_iNumItems = 0;
  NiAccumulator::FinishAccumulating();
}

void NiBackToFrontAccumulator::CopyMembers(NiBackToFrontAccumulator* clone,
                                           NiCloningContext& context) {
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
    const bool now = !alpha || !alpha->GetAlphaBlending() ||
                     (m_bObserveNoSortHint && alpha->GetNoSorter()) ||
                     (g.GetFlags() & NiAVObject::NO_SORT);
    if (!now)
      Hold(g);
    else if (renderer)
      g.RenderImmediate(renderer);
  }
}

float NiAlphaAccumulator::Depth(const NiGeometry& geometry) const {
  const float depth = NiBackToFrontAccumulator::Depth(geometry);
  return m_bSortByClosestPoint ? depth - geometry.GetWorldBound().m_fRadius : depth;
}

NiObject* NiAlphaAccumulator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiAlphaAccumulator;
  CopyMembers(clone, context);
  clone->m_bObserveNoSortHint = m_bObserveNoSortHint;
  clone->m_bSortByClosestPoint = m_bSortByClosestPoint;
  return clone;
}
