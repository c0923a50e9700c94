// Stands in for the time controllers: only the chain link that named objects
// own and walk (set, read, streamed as one link), the streamable test and an
// update that does nothing.
#pragma once
#include "engine/core/ni_object.h"

class NiObjectNET;

class NiTimeController : public NiObject {
  NiDeclareRTTI;

 public:
  NiTimeController() = default;
  // Releases a long chain one link at a time, not by recursion.
  ~NiTimeController() override;

  // Refuses (false, logged) a link that would close the chain on itself.
  bool SetNext(NiTimeController* next);
  NiTimeController* GetNext() const { return m_spNext; }
  virtual bool IsStreamable() const { return true; }
  virtual void Update(float) {}
  // Whether the controller moves its target's transform.
  virtual bool IsTransformController() const { return false; }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;

 private:
  NiPointer<NiTimeController> m_spNext;
};
