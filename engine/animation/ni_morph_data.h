#pragma once
// The targets of a vertex-morphing animation: named arrays of positions, all
// of one length. Older files kept each target's weight keys here; loading
// them turns the keys into a float interpolator the morpher takes over.
#include <cstdint>
#include <vector>

#include "engine/animation/ni_interpolator.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_point3.h"

class NiMorphData : public NiObject {
  NiDeclareRTTI;

 public:
  struct MorphTarget {
    std::vector<NiPoint3> m_kVerts;  // m_uiNumVertsPerTarget entries
    NiFixedString m_kName;
    float m_fLegacyWeight = 0.0f;
    NiPointer<NiInterpolator> m_spLegacyInterpolator;
  };

  NiMorphData() = default;
  static NiObject* CreateObject();

  uint32_t GetNumTargets() const { return m_uiNumTargets; }
  uint32_t GetNumVertsPerTarget() const { return m_uiNumVertsPerTarget; }
  bool GetRelativeTargets() const { return m_bRelativeTargets; }
  void SetRelativeTargets(bool relative) { m_bRelativeTargets = relative; }
  // New all-zero targets in place of the old ones.
  void SetTargets(uint32_t targets, uint32_t vertsPerTarget);
  MorphTarget* GetTarget(uint32_t i) { return i < m_uiNumTargets ? &m_akTargets[i] : nullptr; }
  const MorphTarget* GetTarget(uint32_t i) const {
    return i < m_uiNumTargets ? &m_akTargets[i] : nullptr;
  }
  NiPoint3* GetTargetVerts(uint32_t i) {
    return i < m_uiNumTargets && m_uiNumVertsPerTarget ? m_akTargets[i].m_kVerts.data() : nullptr;
  }
  const NiPoint3* GetTargetVerts(uint32_t i) const {
    return i < m_uiNumTargets && m_uiNumVertsPerTarget ? m_akTargets[i].m_kVerts.data() : nullptr;
  }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint32_t m_uiNumTargets = 0;
  uint32_t m_uiNumVertsPerTarget = 0;
  std::vector<MorphTarget> m_akTargets;
  bool m_bRelativeTargets = false;
};
using NiMorphDataPtr = NiPointer<NiMorphData>;
