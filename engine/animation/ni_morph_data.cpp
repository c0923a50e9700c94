/*
 * Holds the vertex sets of a morph: a number of named targets, each with the same count of points,
 * and a flag for relative targets. SetTargets and LoadFromStream size the arrays so that each
 * m_kVerts has m_uiNumVertsPerTarget points, and saving and comparing index by that count without
 * checking it again. Older files also carry keys or a weight per target, which LoadFromStream
 * reads and SaveToStream does not write.
 */
#include "engine/animation/ni_morph_data.h"

#include <cstdio>

#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiMorphData, NiObject);

namespace {
constexpr uint32_t kNamedTargetsVersion = 0x0A010068;    // 10.1.0.104
constexpr uint32_t kNoLegacyWeightVersion = 0x14010003;  // 20.1.0.3

// Old targets carry a float key array; it becomes a folded interpolator.
NiInterpolator* LoadLegacyKeys(NiStream& stream) {
  uint32_t count = 0;
  uint32_t type = 0;
  stream.LoadValue(count);
  stream.LoadValue(type);
  if (!count || stream.IsCorrupt()) return nullptr;
  // The range check has to come before the table lookup that `type` selects. A type in range may
  // still have no loader for floats, which the check on LoadKeys catches.
  if (type >= NI_KEY_TYPE_COUNT) {
    stream.MarkCorrupt("a morph target names a key type floats do not have");
    return nullptr;
  }
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType(type));
  if (!row.LoadKeys) {
    stream.MarkCorrupt("a morph target names a key type floats do not have");
    return nullptr;
  }
  NiKey* keys = row.LoadKeys(stream, count);
  if (!keys) return nullptr;
  if (row.FillDerived) row.FillDerived(keys, count, row.KeySize);
  NiFloatInterpolator* interpolator = new NiFloatInterpolator;
  interpolator->ReplaceKeys(keys, count, NiKeyType(type));
  return interpolator;
}
}  // namespace

NiObject* NiMorphData::CreateObject() { return new NiMorphData; }

void NiMorphData::SetTargets(uint32_t targets, uint32_t vertsPerTarget) {
  // Clearing first matters: resize alone would keep the names and legacy data of targets that
  // survive it.
  m_akTargets.clear();
  m_uiNumTargets = targets;
  m_uiNumVertsPerTarget = vertsPerTarget;
  m_akTargets.resize(targets);
  for (MorphTarget& t : m_akTargets) t.m_kVerts.assign(vertsPerTarget, NiPoint3(0, 0, 0));
}

void NiMorphData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  uint32_t targets = 0;
  uint32_t verts = 0;
  stream.LoadValue(targets);
  stream.LoadValue(verts);
  uint8_t relative = 0;
  stream.LoadValue(relative);
  m_bRelativeTargets = relative == 1;
  // Emptied before the checks, so refused counts leave an object with no targets and zero counts
  // to match.
  m_akTargets.clear();
  m_uiNumTargets = m_uiNumVertsPerTarget = 0;
  // Every target takes at least four bytes and its vertices; counts the
  // data cannot hold are refused before anything is allocated.
  if (stream.IsCorrupt() || !stream.CheckCount(targets, 4) ||
      (targets && !stream.CheckCount(verts, 12)))
    return;
  const uint32_t version = stream.GetFileVersion();
  m_uiNumTargets = targets;
  m_uiNumVertsPerTarget = verts;
  m_akTargets.resize(targets);
  for (uint32_t i = 0; i < targets; ++i) {
    MorphTarget& t = m_akTargets[i];
    if (version >= kNamedTargetsVersion) {
      stream.LoadFixedString(t.m_kName);
      if (version < kNoLegacyWeightVersion) stream.LoadValue(t.m_fLegacyWeight);
    } else {
      t.m_spLegacyInterpolator = LoadLegacyKeys(stream);
      if (t.m_spLegacyInterpolator) t.m_spLegacyInterpolator->FoldConstantKeys();
      char name[32];
      std::snprintf(name, sizeof(name), "MT %u", i);
      t.m_kName = name;
    }
    // The check before the loop covers the vertices of one target; this repeats it for each target
    // as the data runs down. On failure all targets are dropped, not just the current one.
    if (stream.IsCorrupt() || !stream.CheckCount(verts, 12)) {
      SetTargets(0, 0);
      return;
    }
    t.m_kVerts.assign(verts, NiPoint3(0, 0, 0));
    // Points are read as one run of floats, 10 vertices as 30, which needs NiPoint3 to be three
    // packed floats. The test on `verts` avoids indexing an empty vector.
    if (verts) stream.LoadValues(&t.m_kVerts[0].x, verts * 3);
  }
}

bool NiMorphData::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  for (const MorphTarget& t : m_akTargets) stream.RegisterFixedString(t.m_kName);
  return true;
}

void NiMorphData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(m_uiNumTargets);
  stream.SaveValue(m_uiNumVertsPerTarget);
  stream.SaveBool(m_bRelativeTargets);
  for (const MorphTarget& t : m_akTargets) {
    stream.SaveFixedString(t.m_kName);
    if (m_uiNumVertsPerTarget) stream.SaveValues(&t.m_kVerts[0].x, m_uiNumVertsPerTarget * 3);
  }
}

bool NiMorphData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiMorphData*>(other);
  if (m_uiNumTargets != o->m_uiNumTargets || m_uiNumVertsPerTarget != o->m_uiNumVertsPerTarget ||
      m_bRelativeTargets != o->m_bRelativeTargets)
    return false;
  // The counts compared above make the indexing into both objects valid. Legacy weights and
  // interpolators are not compared.
  for (uint32_t i = 0; i < m_uiNumTargets; ++i) {
    const MorphTarget& a = m_akTargets[i];
    const MorphTarget& b = o->m_akTargets[i];
    for (uint32_t k = 0; k < m_uiNumVertsPerTarget; ++k)
      if (a.m_kVerts[k].x != b.m_kVerts[k].x || a.m_kVerts[k].y != b.m_kVerts[k].y ||
          a.m_kVerts[k].z != b.m_kVerts[k].z)
        return false;
    if (a.m_kName != b.m_kName) return false;
  }
  return true;
}

void NiMorphData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiMorphData"));
  strings->Add(NiMakeViewerUInt("m_uiNumTargets", m_uiNumTargets));
  strings->Add(NiMakeViewerUInt("m_uiNumVertsPerTarget", m_uiNumVertsPerTarget));
  strings->Add(NiMakeViewerHeader("MorphTargets"));
  for (const MorphTarget& t : m_akTargets) strings->Add(NiMakeViewerText("m_pcName", t.m_kName));
}
