/*
 * Keeps screen polygons in numbered slots for a triangle shape, with the element objects drawn
 * from a process-wide pool. Loading reads a polygon's arrays into temporaries, takes an element,
 * gives it the arrays and stores it in its slot; replacing a slot or destroying the data sends
 * elements back. The pool must therefore exist before a polygon with vertices is loaded. Its
 * shutdown waits for outstanding elements, because the data holds raw pointers into the pool's
 * blocks.
 */
#include "engine/core/ni_screen_geometry.h"

#include <memory>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiScreenGeometryData, NiTriShapeData);
NiImplementRTTI(NiScreenGeometry, NiTriShape);

// --- Elements and their pool ----------------------------------------------------------

void NiScreenGeometryElement::FreeArrays() {
  delete[] m_pfPositions;
  delete[] m_pkColors;
  delete[] m_pfTextures;
  // Nulled because this runs repeatedly on one element, from Give, Take and the destructor;
  // delete[] on null does nothing.
  m_pfPositions = nullptr;
  m_pkColors = nullptr;
  m_pfTextures = nullptr;
}

namespace {
// The free list holds raw pointers into the blocks. Each block sits behind a unique_ptr, so
// growing the vector of blocks leaves those pointers valid.
struct ElementPool {
  std::vector<std::unique_ptr<NiScreenGeometryElement[]>> blocks;
  std::vector<NiScreenGeometryElement*> free;
  uint32_t nextBlock = 8;
  // Elements handed out and not yet returned; the pool may be deleted only when this is zero.
  uint32_t taken = 0;
  bool closing = false;
};
ElementPool* g_pool = nullptr;
}  // namespace

void NiScreenGeometryElementPool::Create() {
  // A restart during a pending shutdown revives the same pool, with its outstanding elements still
  // counted.
  if (g_pool && g_pool->closing) g_pool->closing = false;
  if (!g_pool) g_pool = new ElementPool;
}

// Elements still held by data that outlives the engine keep the blocks until
// the last comes back.
void NiScreenGeometryElementPool::Destroy() {
  if (!g_pool) return;
  if (g_pool->taken) {
    g_pool->closing = true;
    return;
  }
  delete g_pool;
  g_pool = nullptr;
}

NiScreenGeometryElement* NiScreenGeometryElementPool::Take() {
  if (!g_pool || g_pool->closing) return nullptr;
  if (g_pool->free.empty()) {
    // With none returned, the first 8 calls use the first block and the ninth adds a block of 16.
    const uint32_t n = g_pool->nextBlock;
    g_pool->blocks.emplace_back(new NiScreenGeometryElement[n]);
    for (uint32_t i = 0; i < n; ++i) g_pool->free.push_back(&g_pool->blocks.back()[i]);
    g_pool->nextBlock = n * 2;
  }
  // The first free entry goes; the last takes its place.
  NiScreenGeometryElement* e = g_pool->free.front();
  // This avoids shifting the list but makes the order non-sequential: from a fresh block of 8, the
  // first call returns element 0 and the next element 7.
  g_pool->free.front() = g_pool->free.back();
  g_pool->free.pop_back();
  e->FreeArrays();
  ++g_pool->taken;
  return e;
}

void NiScreenGeometryElementPool::Give(NiScreenGeometryElement* element) {
  if (!element) return;
  element->FreeArrays();
  element->m_usVertices = element->m_usTextureSets = 0;
  if (!g_pool) return;
  g_pool->free.push_back(element);
  // The last return after a Destroy request completes the shutdown, and the element's own memory
  // goes with its block.
  if (--g_pool->taken == 0 && g_pool->closing) {
    delete g_pool;
    g_pool = nullptr;
  }
}

uint32_t NiScreenGeometryElementPool::BlockCount() {
  return g_pool ? uint32_t(g_pool->blocks.size()) : 0;
}
uint32_t NiScreenGeometryElementPool::BlockSize(uint32_t i) {
  // Worked out from the doubling rule, not stored: block 2 has 8 << 2 = 32 elements. It must stay
  // in step with nextBlock's start and growth.
  return g_pool && i < g_pool->blocks.size() ? 8u << i : 0;
}
uint32_t NiScreenGeometryElementPool::FreeCount() {
  return g_pool ? uint32_t(g_pool->free.size()) : 0;
}

// --- The data ----------------------------------------------------------------------------

NiScreenGeometryData::NiScreenGeometryData() { m_kElements.reserve(m_uiAllocated); }

NiScreenGeometryData::~NiScreenGeometryData() { RemoveAllElements(); }

void NiScreenGeometryData::RemoveAllElements() {
  for (NiScreenGeometryElement*& e : m_kElements) {
    NiScreenGeometryElementPool::Give(e);
    e = nullptr;
  }
  m_kElements.clear();
  m_uiNonNull = 0;
}

// The old element goes back to the pool and the filled count follows both changes. On new data,
// setting i = 5 raises the capacity figure from 4 to 8, makes 6 slots and leaves slots 0 to 4
// null.
void NiScreenGeometryData::SetElement(uint32_t i, NiScreenGeometryElement* element) {
  if (i >= m_kElements.size()) {
    while (m_uiAllocated <= i) m_uiAllocated += m_uiGrowBy;
    m_kElements.resize(i + 1, nullptr);
  }
  NiScreenGeometryElement*& slot = m_kElements[i];
  if (slot) {
    NiScreenGeometryElementPool::Give(slot);
    --m_uiNonNull;
  }
  slot = element;
  if (element) ++m_uiNonNull;
}

void NiScreenGeometryData::LoadFromStream(NiStream& stream) {
  NiTriShapeData::LoadFromStream(stream);
  RemoveAllElements();
  m_bPixelAccurate = stream.LoadBool();
  uint32_t n = 0;
  stream.LoadValue(n);
  // Every record holds at least its vertex count.
  if (stream.IsCorrupt() || n == 0 || !stream.CheckCount(n, 2)) return;
  // All slots start null, so a polygon with zero vertices, or one not reached after a failure,
  // stays an empty slot.
  m_kElements.assign(n, nullptr);
  while (m_uiAllocated < n) m_uiAllocated += m_uiGrowBy;
  for (uint32_t i = 0; i < n && !stream.IsCorrupt(); ++i) {
    uint16_t v = 0;
    stream.LoadValue(v);
    if (v == 0) continue;
    // These own the arrays until an element takes them over, so every early return below frees
    // them.
    std::unique_ptr<float[]> positions;
    std::unique_ptr<NiColorF[]> colors;
    std::unique_ptr<float[]> textures;
    if (stream.LoadBool()) {
      // Two floats a vertex make 8 bytes; the count must pass before memory is allocated from it.
      if (!stream.CheckCount(v, 8)) return;
      positions.reset(new float[size_t(v) * 2]);
      stream.LoadValues(positions.get(), uint32_t(v) * 2);
    }
    if (stream.LoadBool()) {
      if (!stream.CheckCount(v, 16)) return;
      colors.reset(new NiColorF[v]());
      stream.LoadValues(&colors[0].r, uint32_t(v) * 4);
    }
    uint16_t sets = 0;
    stream.LoadValue(sets);
    if (sets) {
      // Each u, v pair is 8 bytes: 4 vertices with 2 sets need 64 bytes, or 16 floats. The cast
      // keeps the product unsigned, where two uint16_t values would multiply as int.
      if (!stream.CheckCount(uint32_t(v) * sets, 8)) return;
      textures.reset(new float[size_t(v) * sets * 2]);
      stream.LoadValues(textures.get(), uint32_t(v) * sets * 2);
    }
    if (stream.IsCorrupt()) return;
    NiScreenGeometryElement* e = NiScreenGeometryElementPool::Take();
    if (!e) {
      stream.MarkCorrupt("screen geometry elements have no pool (the engine is not running)");
      return;
    }
    e->m_usVertices = v;
    e->m_usTextureSets = sets;
    e->m_pfPositions = positions.release();
    e->m_pkColors = colors.release();
    e->m_pfTextures = textures.release();
    SetElement(i, e);
  }
}

void NiScreenGeometryData::SaveToStream(NiStream& stream) {
  NiTriShapeData::SaveToStream(stream);
  stream.SaveBool(m_bPixelAccurate);
  stream.SaveValue(uint32_t(m_kElements.size()));
  for (const NiScreenGeometryElement* e : m_kElements) {
    // An empty slot is written as a bare zero count, which keeps later slots at their index. An
    // element with zero vertices is written the same way and loads back as an empty slot.
    const uint16_t v = e ? e->m_usVertices : 0;
    stream.SaveValue(v);
    if (!v) continue;
    stream.SaveBool(e->m_pfPositions != nullptr);
    if (e->m_pfPositions) stream.SaveValues(e->m_pfPositions, uint32_t(v) * 2);
    stream.SaveBool(e->m_pkColors != nullptr);
    if (e->m_pkColors) stream.SaveValues(&e->m_pkColors[0].r, uint32_t(v) * 4);
    // Without an array the set count is written as zero, since the loader reads coordinates
    // whenever it is nonzero.
    const uint16_t sets = e->m_pfTextures ? e->m_usTextureSets : 0;
    stream.SaveValue(sets);
    if (sets) stream.SaveValues(e->m_pfTextures, uint32_t(v) * sets * 2);
  }
}

namespace {
// Both absent is equal, one absent is not.
bool SameArrays(const float* a, const float* b, size_t count) {
  if (!a || !b) return a == b;
  // Exact comparison with no tolerance: a NaN makes the arrays differ, while 0 and -0 match.
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
// Views the colours as a flat run of floats, four to a colour, so SameArrays can compare them too.
const float* Floats(const NiColorF* colors) { return colors ? &colors->r : nullptr; }
}  // namespace

bool NiScreenGeometryData::IsEqualTo(const NiObject* other) const {
  // This must run first, as the cast below checks no type itself.
  if (!NiTriShapeData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiScreenGeometryData*>(other);
  if (m_bPixelAccurate != o->m_bPixelAccurate || m_uiNonNull != o->m_uiNonNull ||
      m_kElements.size() != o->m_kElements.size())
    return false;
  for (uint32_t i = 0; i < m_uiNonNull && i < m_kElements.size(); ++i) {
    const NiScreenGeometryElement* a = m_kElements[i];
    const NiScreenGeometryElement* b = o->m_kElements[i];
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    const size_t v = a->m_usVertices;
    if (v != b->m_usVertices || a->m_usTextureSets != b->m_usTextureSets) return false;
    if (!SameArrays(a->m_pfPositions, b->m_pfPositions, v * 2) ||
        !SameArrays(Floats(a->m_pkColors), Floats(b->m_pkColors), v * 4) ||
        !SameArrays(a->m_pfTextures, b->m_pfTextures, v * a->m_usTextureSets * 2))
      return false;
  }
  return true;
}

void NiScreenGeometryData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriShapeData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenGeometryData"));
  strings->Add(NiMakeViewerBool("m_bPixelAccurate", m_bPixelAccurate));
  // Reports filled slots, not the length of the list.
  strings->Add(NiMakeViewerUInt("Num Elements", m_uiNonNull));
}

// --- The shape ---------------------------------------------------------------------------

NiObject* NiScreenGeometry::CreateClone(NiCloningContext& context) {
  auto* clone = new NiScreenGeometry;
  CopyMembers(clone, context);
  return clone;
}

void NiScreenGeometry::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriShape::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenGeometry"));
}
