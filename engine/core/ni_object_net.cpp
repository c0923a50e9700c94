/*
 * Gives an object its name, a list of extra data and a chain of time controllers, and carries them
 * through saving, loading, comparing and cloning. The extra data sits in one array without holes,
 * sorted by name and with no name twice; additions end in InsertExtraData, which keeps that order,
 * and lookups by name are binary searches that depend on it. Loading takes two steps:
 * LoadFromStream reads the link numbers, and LinkFromStream turns them into objects in the same
 * order. Extra data that is not streamable is left out of saved files and comparisons.
 */
#include "engine/core/ni_object_net.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/log.h"

NiImplementRTTI(NiObjectNET, NiObject);

namespace {
constexpr uint32_t kMaxExtraData = 0xFFFF;

// The list is ordered by name text, so saved files do not depend on where
// the pooled names happen to live in memory.
int CompareNames(const char* a, const char* b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return std::strcmp(a, b);
}

NiPointer<NiExtraData>* AllocateSlots(uint32_t n) {
  auto* slots =
      static_cast<NiPointer<NiExtraData>*>(NiMemAlloc(sizeof(NiPointer<NiExtraData>) * n));
  if (!slots) return nullptr;
  // NiMemAlloc gives raw memory, and assigning to a pointer that was not constructed would treat
  // leftover bytes as an object to release.
  for (uint32_t i = 0; i < n; ++i) new (slots + i) NiPointer<NiExtraData>();
  return slots;
}

// `n` is the allocated capacity, not the used count, since AllocateSlots constructed every slot.
// Destroying a slot drops its reference.
void FreeSlots(NiPointer<NiExtraData>* slots, uint32_t n) {
  if (!slots) return;
  for (uint32_t i = 0; i < n; ++i) slots[i].~NiPointer<NiExtraData>();
  NiMemFree(slots);
}
}  // namespace

NiObjectNET::NiObjectNET() = default;

NiObjectNET::~NiObjectNET() {
  RemoveAllExtraData();
  m_spControllers = nullptr;
}

// --- Controllers -------------------------------------------------------------------

NiTimeController* NiObjectNET::GetControllers() const { return m_spControllers; }

void NiObjectNET::SetControllers(NiTimeController* controller) { m_spControllers = controller; }

void NiObjectNET::PrependController(NiTimeController* controller) {
  if (!controller) return;
  if (!controller->SetNext(m_spControllers)) return;
  m_spControllers = controller;
}

void NiObjectNET::RemoveController(NiTimeController* controller) {
  if (!controller || !m_spControllers) return;
  // The chain may own the last reference, and the controller is still needed for the final SetNext
  // after it has been unlinked.
  NiPointer<NiTimeController> hold(controller);
  if (m_spControllers == controller) {
    m_spControllers = controller->GetNext();
  } else {
    NiTimeController* prev = m_spControllers;
    while (prev && prev->GetNext() != controller) prev = prev->GetNext();
    if (!prev) return;
    prev->SetNext(controller->GetNext());
  }
  controller->SetNext(nullptr);
}

NiTimeController* NiObjectNET::GetController(const NiClassRecord* record) const {
  for (NiTimeController* c = m_spControllers; c; c = c->GetNext())
    if (c->IsKindOf(record)) return c;
  return nullptr;
}

// --- Extra data ----------------------------------------------------------------------

NiExtraData* NiObjectNET::GetExtraDataAt(uint32_t index) const {
  // Bounded by capacity, so an unused slot answers null just as an index past the array does.
  return index < m_usMaxSize ? m_ppkExtra[index].Get() : nullptr;
}

bool NiObjectNET::AddExtraData(const NiFixedString& name, NiExtraData* extra) {
  if (!name.Exists() || !extra) return false;
  if (!extra->GetName().Exists()) {
    extra->SetName(name);
  } else if (extra->GetName() != name) {
    return false;
  }
  return InsertExtraData(extra);
}

bool NiObjectNET::LinkExtraData(NiExtraData* extra) {
  if (!extra) return false;
  NiPointer<NiExtraData> hold(extra);
  if (!extra->GetName().Exists()) {
    const char* className = extra->GetClassRecord()->GetName();
    if (className && *className) {
      // The number is cut to five characters, as a six-byte buffer holds.
      char number[16];
      // The count before insertion numbers the name: a nameless NiVertWeightsExtraData joining 3
      // items becomes "NiVertWeightsED003", and a count of 1234 contributes "ED123". A class name
      // without "ExtraData" in it leaves the number part alone as the name.
      std::snprintf(number, sizeof(number), "ED%03d", int(m_usExtraDataSize));
      number[5] = 0;
      const char* found = std::strstr(className, "ExtraData");
      std::string generated = found ? std::string(className, size_t(found - className)) : "";
      generated += number;
      extra->SetName(NiFixedString(generated.c_str()));
    }
  }
  return InsertExtraData(extra);
}

bool NiObjectNET::InsertExtraData(NiExtraData* extra) {
  // A fresh clone may arrive with no other owner. If it is turned away, dropping this reference
  // can free it, so a caller without its own reference must not touch `extra` after false.
  NiPointer<NiExtraData> hold(extra);
  if (m_usExtraDataSize >= kMaxExtraData) {
    plat::Log("named objects: extra-data list full; '%s' not added",
              plat::PrintableName(extra->GetName() ? extra->GetName().c_str() : "").c_str());
    return false;
  }
  if (m_usMaxSize == 0) {
    m_ppkExtra = AllocateSlots(1);
    if (!m_ppkExtra) return false;
    m_usMaxSize = 1;
    m_ppkExtra[0] = extra;
    m_usExtraDataSize = 1;
    return true;
  }
  if (m_usExtraDataSize == m_usMaxSize) {
    // Capacity grows 1, 3, 7, 15 and so on up to the limit. If the allocation fails, the list is
    // left as it was.
    uint32_t grown = uint32_t(m_usMaxSize) * 2 + 1;
    if (grown > kMaxExtraData) grown = kMaxExtraData;
    NiPointer<NiExtraData>* slots = AllocateSlots(grown);
    if (!slots) return false;
    for (uint32_t i = 0; i < m_usExtraDataSize; ++i) slots[i] = std::move(m_ppkExtra[i]);
    FreeSlots(m_ppkExtra, m_usMaxSize);
    m_ppkExtra = slots;
    m_usMaxSize = static_cast<uint16_t>(grown);
  }
  m_ppkExtra[m_usExtraDataSize++] = extra;
  // The new item enters at the end and is swapped down to its place: B added to A, C, D passes D
  // and C and stops at A. A second C passes D, meets the first C and is taken out again, which
  // restores the old list.
  for (uint32_t i = m_usExtraDataSize - 1; i >= 1; --i) {
    const int cmp = CompareNames(m_ppkExtra[i - 1]->GetName(), m_ppkExtra[i]->GetName());
    if (cmp == 0) {
      RemoveExtraDataAt(i);
      return false;
    }
    if (cmp < 0) break;
    NiPointer<NiExtraData> t = std::move(m_ppkExtra[i - 1]);
    m_ppkExtra[i - 1] = std::move(m_ppkExtra[i]);
    m_ppkExtra[i] = std::move(t);
  }
  return true;
}

int32_t NiObjectNET::FindExtraData(const char* name) const {
  if (!name || m_usExtraDataSize == 0) return -1;
  // Signed bounds let `high` reach -1 when the name sorts before the first item. With five items
  // the search tries index 2, then 0 or 3.
  int32_t low = 0, high = int32_t(m_usExtraDataSize) - 1;
  while (high >= low) {
    const int32_t middle = (low + high) / 2;
    const int cmp = CompareNames(name, m_ppkExtra[middle]->GetName());
    if (cmp == 0) return middle;
    if (cmp < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}

NiExtraData* NiObjectNET::GetExtraData(const NiFixedString& name) const {
  return GetExtraData(name.c_str());
}

NiExtraData* NiObjectNET::GetExtraData(const char* name) const {
  const int32_t i = FindExtraData(name);
  return i < 0 ? nullptr : m_ppkExtra[i].Get();
}

bool NiObjectNET::RemoveExtraData(const NiFixedString& name) {
  const int32_t i = FindExtraData(name);
  if (i < 0) return false;
  RemoveExtraDataAt(uint32_t(i));
  return true;
}

void NiObjectNET::RemoveExtraDataAt(uint32_t index) {
  if (index >= m_usExtraDataSize) return;
  m_ppkExtra[index] = nullptr;
  // Closing the gap keeps the order for FindExtraData. The cloning loops also stop at the first
  // empty slot, so a hole would hide the items behind it.
  for (uint32_t i = index + 1; i < m_usExtraDataSize; ++i)
    m_ppkExtra[i - 1] = std::move(m_ppkExtra[i]);
  --m_usExtraDataSize;
  m_ppkExtra[m_usExtraDataSize] = nullptr;
}

void NiObjectNET::RemoveAllExtraData() {
  FreeSlots(m_ppkExtra, m_usMaxSize);
  m_ppkExtra = nullptr;
  m_usMaxSize = 0;
  m_usExtraDataSize = 0;
}

// Sets the capacity, not the count. It can shrink the array, but not below the items in use:
// asking for 1 with 4 stored gives 4.
void NiObjectNET::SetExtraDataSize(uint32_t n) {
  if (n == 0) return;
  if (n > kMaxExtraData) n = kMaxExtraData;
  if (n < m_usExtraDataSize) n = m_usExtraDataSize;
  NiPointer<NiExtraData>* slots = AllocateSlots(n);
  if (!slots) return;
  if (m_ppkExtra) {
    for (uint32_t i = 0; i < m_usExtraDataSize; ++i) slots[i] = std::move(m_ppkExtra[i]);
    FreeSlots(m_ppkExtra, m_usMaxSize);
  } else {
    m_usExtraDataSize = 0;
  }
  m_ppkExtra = slots;
  m_usMaxSize = static_cast<uint16_t>(n);
}

// --- Streaming -----------------------------------------------------------------------

void NiObjectNET::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.LoadFixedString(m_kName);
  stream.ReadLinkIDList();
  stream.ReadLinkID();
}

void NiObjectNET::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  const uint32_t n = stream.GetLinkIDCount();
  SetExtraDataSize(n);
  for (uint32_t i = 0; i < n; ++i) {
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* extra = NiDynamicCast<NiExtraData>(linked);
    if (linked && !extra) {
      plat::Log("named objects: an extra-data link to a %s is dropped",
                linked->GetClassRecord()->GetName());
      // The link number is already used up at this point, so skipping a bad one still leaves the
      // controller's link next in line.
      continue;
    }
    LinkExtraData(extra);
  }
  NiObject* head = stream.GetObjectFromLinkID();
  auto* controller = NiDynamicCast<NiTimeController>(head);
  if (head && !controller)
    plat::Log("named objects: a controller link to a non-controller is dropped");
  m_spControllers = controller;
}

void NiObjectNET::PostLinkFromStream(NiStream& stream) {
  NiObject::PostLinkFromStream(stream);
  for (uint32_t i = 0; i < m_usExtraDataSize;) {
    // `i` stays put after a removal because the next item has moved into this slot. The exact
    // class is compared, so derived classes are kept.
    if (m_ppkExtra[i]->GetClassRecord() == &NiVertWeightsExtraData::ms_RTTI)
      RemoveExtraDataAt(i);
    else
      ++i;
  }
}

bool NiObjectNET::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kName);
  for (uint32_t i = 0; i < m_usExtraDataSize; ++i)
    if (m_ppkExtra[i]->IsStreamable()) m_ppkExtra[i]->RegisterForSave(stream);
  if (m_spControllers) m_spControllers->RegisterForSave(stream);
  return true;
}

void NiObjectNET::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveFixedString(m_kName);
  uint32_t streamable = 0;
  for (uint32_t i = 0; i < m_usExtraDataSize; ++i)
    if (m_ppkExtra[i]->IsStreamable()) ++streamable;
  // This count tells the loader how many links come before the controller's, so both loops must
  // apply the same IsStreamable test.
  stream.SaveValue(streamable);
  for (uint32_t i = 0; i < m_usExtraDataSize; ++i)
    if (m_ppkExtra[i]->IsStreamable()) stream.SaveLinkID(m_ppkExtra[i]);
  // Non-streamable controllers at the front are passed over: if only the first of three is not
  // streamable, the saved link is to the second.
  NiTimeController* first = m_spControllers;
  while (first && !first->IsStreamable()) first = first->GetNext();
  stream.SaveLinkID(first);
}

bool NiObjectNET::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiObjectNET*>(other);
  if (o->m_kName != m_kName) return false;
  uint32_t i = 0, j = 0;
  // Each side skips its non-streamable items, so a list with one such item more still equals the
  // list without it. If one side runs out first, the objects differ.
  for (;;) {
    while (i < m_usExtraDataSize && !m_ppkExtra[i]->IsStreamable()) ++i;
    while (j < o->m_usExtraDataSize && !o->m_ppkExtra[j]->IsStreamable()) ++j;
    const bool endA = i >= m_usExtraDataSize, endB = j >= o->m_usExtraDataSize;
    if (endA || endB) {
      if (endA != endB) return false;
      break;
    }
    if (!m_ppkExtra[i]->IsEqualTo(o->m_ppkExtra[j])) return false;
    ++i;
    ++j;
  }
  NiTimeController* a = m_spControllers;
  NiTimeController* b = o->m_spControllers;
  for (; a && b; a = a->GetNext(), b = b->GetNext())
    if (!a->IsEqualTo(b)) return false;
  return !a && !b;
}

void NiObjectNET::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiObjectNET"));
  strings->Add(NiMakeViewerText("m_kName", m_kName));
  for (uint32_t i = 0; i < m_usExtraDataSize; ++i) m_ppkExtra[i]->AddDescriptionStrings(strings);
  for (NiTimeController* c = m_spControllers; c; c = c->GetNext())
    c->AddDescriptionStrings(strings);
}

// --- Cloning -------------------------------------------------------------------------

void NiObjectNET::CopyMembers(NiObjectNET* clone, NiCloningContext& context) {
  // The base records the clone before extra data and controllers are copied, so a GetOrCreateClone
  // on this object from one of them finds this clone instead of making a second.
  NiObject::CopyMembers(clone, context);
  if (m_kName.Exists()) {
    // COPY_NONE leaves the clone's name alone; COPY_UNIQUE turns "door" into "door$" with the
    // default character.
    if (context.m_eCopyType == NiCloningContext::COPY_EXACT) {
      clone->m_kName = m_kName;
    } else if (context.m_eCopyType == NiCloningContext::COPY_UNIQUE) {
      std::string unique(m_kName.c_str());
      unique += context.m_cAppendChar;
      clone->m_kName = NiFixedString(unique.c_str());
    }
  }
  // The slots the copies would grow the clone's list to one by one, taken
  // at once.
  uint32_t copies = 0, slots = 0;
  // Follows the growth steps of InsertExtraData: five copies go through 1 and 3 to 7 slots.
  for (uint32_t i = 0; i < m_usMaxSize && m_ppkExtra[i]; ++i)
    if (m_ppkExtra[i]->IsCloneable()) {
      if (slots == 0)
        slots = 1;
      else if (copies == slots)
        slots = std::min<uint32_t>(slots * 2 + 1, kMaxExtraData);
      ++copies;
    }
  // A single copy is left to InsertExtraData, which makes the first slot itself. If this
  // allocation fails, capacity stays 0 and the list grows step by step.
  if (copies > 1 && clone->m_usMaxSize == 0)
    if ((clone->m_ppkExtra = AllocateSlots(slots))) clone->m_usMaxSize = uint16_t(slots);
  for (uint32_t i = 0; i < m_usMaxSize && m_ppkExtra[i]; ++i)
    if (m_ppkExtra[i]->IsCloneable())
      clone->LinkExtraData(static_cast<NiExtraData*>(m_ppkExtra[i]->CreateClone(context)));
  if (m_spControllers)
    clone->m_spControllers = static_cast<NiTimeController*>(m_spControllers->CreateClone(context));
}

void NiObjectNET::ProcessClone(NiCloningContext& context) {
  NiObject::ProcessClone(context);
  // There is no IsCloneable test here, so extra data that was not copied still gets the call.
  for (uint32_t i = 0; i < m_usMaxSize && m_ppkExtra[i]; ++i) m_ppkExtra[i]->ProcessClone(context);
  if (m_spControllers) m_spControllers->ProcessClone(context);
}
