#pragma once
// The time controller that owns the sequences of one scene-graph subtree:
// it keeps them in slots with a name map, owns the object palette they bind
// through, decides whether the accumulation root's motion accumulates, and
// advances every sequence on each update. Cross-fades, morphs and blends
// from a pose are thin calls onto the sequences.
#include <cstdint>

#include "engine/animation/ni_controller_sequence.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_tmap.h"

class NiAVObject;

class NiControllerManager : public NiTimeController {
  NiDeclareRTTI;

 public:
  NiControllerManager() = default;
  explicit NiControllerManager(NiAVObject* target, bool cumulative = false);
  ~NiControllerManager() override;
  static NiObject* CreateObject();

  // Fails for a sequence that already has an owner or that cannot bind.
  bool AddSequence(NiControllerSequence* sequence, const NiFixedString& name = NiFixedString(),
                   bool bindNow = true);
  // The sequence, or null when this manager does not hold it; not deactivated.
  NiPointer<NiControllerSequence> RemoveSequence(NiControllerSequence* sequence);
  NiControllerSequence* GetSequenceByName(const char* name) const;
  // Slots, empty ones included.
  uint32_t GetSequenceCount() const { return m_kSequences.size(); }
  NiControllerSequence* GetSequenceAt(uint32_t i) const {
    return i < m_kSequences.size() ? m_kSequences[i].Get() : nullptr;
  }
  bool GetCumulative() const { return m_bCumulative; }
  void SetCumulative(bool on) { m_bCumulative = on; }
  NiDefaultAVObjectPalette* GetObjectPalette() const { return m_spObjectPalette; }
  uint32_t GetCarriedObjectCount() const { return m_kCarried.size(); }

  bool CrossFade(NiControllerSequence* source, NiControllerSequence* destination, float duration,
                 int priority, bool startOver, float destinationWeight,
                 NiControllerSequence* timeSync);
  bool Morph(NiControllerSequence* source, NiControllerSequence* destination, float duration,
             int priority, float sourceWeight, float destinationWeight);
  bool BlendFromPoseAtKey(NiControllerSequence* source, NiControllerSequence* destination,
                          float duration, const NiFixedString& keyName, int priority,
                          float sourceWeight, float destinationWeight,
                          NiControllerSequence* timeSync);
  void DeactivateAll(float easeOutTime);

  void Start(float) override {}
  void Stop() override {}
  void Update(float time) override;
  // The target is fixed when the manager is made.
  void SetTarget(NiObjectNET*) override {}
  bool TargetIsRequiredType() const override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void ProcessClone(NiCloningContext& context) override;

 private:
  void Insert(NiControllerSequence* sequence);

  NiVector<NiPointer<NiControllerSequence>> m_kSequences;
  NiTStringMap<uint32_t> m_kIndexMap{37};
  bool m_bCumulative = false;
  NiVector<NiPointer<NiObject>> m_kCarried;
  NiPointer<NiDefaultAVObjectPalette> m_spObjectPalette;
};
