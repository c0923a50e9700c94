/*
 * Keeps both halves of a connection in step: ConnectSlot adds an entry to each side's list, while
 * DisconnectSlot and both destructors remove the pair.
 */
#include "engine/app/ui/ni_ui_signal.h"

NiUISignal::~NiUISignal() {
  while (m_kSlots.GetSize() > 0) {
    NiUISlot* slot = m_kSlots.GetAt(0);
    slot->m_kSignals.Remove(this);
    m_kSlots.Remove(slot);
  }
  m_kSlots.Free();
}

bool NiUISignal::IsConnected(const NiUISlot* slot, uint32_t* position) const {
  const int32_t at = m_kSlots.Find(slot);
  if (at < 0) return false;
  if (position) *position = uint32_t(at);
  return true;
}

uint32_t NiUISignal::ConnectSlot(NiUISlot* slot) {
  if (!slot) return 0;
  const int32_t at = m_kSlots.Find(slot);
  if (at >= 0) return uint32_t(at);
  const uint32_t position = m_kSlots.Add(slot);
  // The slot is already listed, so the ConnectSlot call RecordSignal makes in return finds it and
  // stops; recording first would make the two call each other without end.
  slot->RecordSignal(this);
  return position;
}

void NiUISignal::DisconnectSlot(NiUISlot* slot) {
  if (!slot) return;
  m_kSlots.Remove(slot);
  slot->m_kSignals.Remove(this);
}

NiUISlot::~NiUISlot() {
  while (m_kSignals.GetSize() > 0) {
    NiUISignal* signal = m_kSignals.GetAt(0);
    signal->m_kSlots.Remove(this);
    m_kSignals.Remove(signal);
  }
  m_kSignals.Free();
}

void NiUISlot::RecordSignal(NiUISignal* signal) {
  if (m_kSignals.Find(signal) < 0) m_kSignals.Add(signal);
  signal->ConnectSlot(this);
}
