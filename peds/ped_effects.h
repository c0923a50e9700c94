#pragma once
// The seven effects a ped carries on the sockets of its animated model (a
// hit's sparks, breath, smoke), made and hung through the effect service.
// A slot holds the effect until it is taken off or the ped goes.
#include <cstdint>

#include "app/core/vector.h"

class CPed;

class PedEffectAttachments {
 public:
  static constexpr int32_t kSlots = 7;

  struct Slot {
    void* effect = nullptr;
    int32_t definition = -1;
    int32_t socket = -1;
  };

  explicit PedEffectAttachments(CPed* owner) : m_owner(owner) {}
  ~PedEffectAttachments();
  PedEffectAttachments(const PedEffectAttachments&) = delete;
  PedEffectAttachments& operator=(const PedEffectAttachments&) = delete;

  // The slot used; -1 with no free slot, no such socket or no effect made.
  int32_t AttachEffect(int32_t definition, int32_t socket);
  // With the socket nearest the point; -1 also when the model has none.
  int32_t AttachEffectNearPoint(int32_t definition, const CVector& point);
  // The slot whose live effect has that definition and socket; null: none.
  Slot* FindEffect(int32_t definition, int32_t socket);
  // Taken off its socket; killed at once for a fade of 0, else faded out.
  void Detach(Slot& slot, float fadeSeconds, bool stopEmitting);
  // Every effect off its socket, left to play out (before a model swap).
  void DropAttachments();
  void KillAll();
  const Slot& At(int32_t i) const { return m_slots[i]; }
  int32_t NearestSocket(const CVector& point) const;

 private:
  bool Live(Slot& slot);
  CPed* m_owner;
  Slot m_slots[kSlots];
};
