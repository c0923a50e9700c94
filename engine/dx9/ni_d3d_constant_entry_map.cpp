/*
 * Makes shader constant entries and keeps them in a vector of slots that derived maps share.
 * AddEntry turns away a duplicate and then picks an add method by the top four bits of the flags.
 * That method makes the entry and hands it to Store, which puts it in a slot or drops it according
 * to the set-up result. Removal empties a slot without closing the gap, so code that walks
 * m_kEntries must expect null slots.
 */
#include "engine/dx9/ni_d3d_constant_entry_map.h"

#include <strings.h>

#include "engine/core/ni_shader_factory.h"

// Slots emptied by RemoveEntry are skipped, because ReleaseGlobal reads its argument without a
// null test.
NiD3DConstantEntryMap::~NiD3DConstantEntryMap() {
  for (const NiD3DShaderConstantMapEntryPtr& e : m_kEntries)
    if (e) ReleaseGlobal(e);
  m_kEntries.clear();
}

void NiD3DConstantEntryMap::ReleaseGlobal(const Entry* entry) {
  if (entry->IsKind(Entry::SCM_GLOBAL) && entry->m_kKey.Exists())
    NiShaderFactory::ReleaseGlobalShaderConstant(entry->m_kKey);
}

// The kind is not checked here, so callers must already have put it in the top four bits of the
// flags. A null key leaves m_kKey unset; such an entry can be stored but GetEntry cannot find it.
NiD3DConstantEntryMap::Entry* NiD3DConstantEntryMap::MakeEntry(const char* key, uint32_t flags,
                                                               uint32_t extra, uint32_t reg,
                                                               uint32_t registerCount,
                                                               const char* variable) const {
  Entry* e = new Entry;
  if (key) e->m_kKey = NiFixedString(key);
  if (NamesVariable(variable)) e->m_kVariableName = NiFixedString(variable);
  e->m_uiFlags = flags;
  e->m_uiExtra = extra;
  e->m_uiRegister = reg;
  e->m_uiRegisterCount = registerCount;
  return e;
}

// EntriesChanged runs before the set-up result is looked at, so a derived map hears of the
// register even when the entry is then refused. A refused entry takes no slot and goes away with
// its last reference.
uint32_t NiD3DConstantEntryMap::Store(Entry* entry, uint32_t setup, uint32_t reg) {
  NiD3DShaderConstantMapEntryPtr hold = entry;
  EntriesChanged(reg);
  const uint32_t result = setup == SUCCESS ? InsertEntry(entry) : setup;
  m_uiLastResult = result;
  return result;
}

uint32_t NiD3DConstantEntryMap::AddEntry(const char* key, uint32_t flags, uint32_t extra,
                                         uint32_t reg, uint32_t registerCount, const char* variable,
                                         uint32_t dataSize, uint32_t dataStride, const void* data,
                                         bool copyData) {
  m_uiLastResult = SUCCESS;
  // Only the first entry holding the key is compared. The same key with other flags or another
  // extra value goes on to make a second entry, and look-ups by key then return the one in the
  // lower slot.
  if (const Entry* existing = GetEntry(key))
    if (existing->m_uiFlags == flags && existing->m_uiExtra == extra) {
      m_uiLastResult = DUPLICATE_ENTRY;
      return DUPLICATE_ENTRY;
    }
  uint32_t result;
  // Flags 0x60000300 have 6 in the top four bits, and the object case passes on (flags >> 8) &
  // 0xFF, which is 3. Predefined entries take over neither the low flag bits nor the register
  // count.
  switch (flags >> 28) {
    case Entry::SCM_CONSTANT:
      result = AddConstantEntry(key, flags, extra, reg, registerCount, variable, dataSize,
                                dataStride, data, copyData);
      break;
    case Entry::SCM_DEFINED:
      result = AddPredefinedEntry(key, extra, reg, variable);
      break;
    case Entry::SCM_ATTRIBUTE:
      result = AddAttributeEntry(key, flags, extra, reg, registerCount, variable, dataSize,
                                 dataStride, data, copyData);
      break;
    case Entry::SCM_GLOBAL:
      result = AddGlobalEntry(key, flags, extra, reg, registerCount, variable, dataSize, dataStride,
                              data, copyData);
      break;
    case Entry::SCM_OPERATOR:
      result = AddOperatorEntry(key, flags, extra, reg, registerCount, variable);
      break;
    case Entry::SCM_OBJECT:
      result = AddObjectEntry(key, reg, variable, extra, (flags >> 8) & 0xFF);
      break;
    default:
      result = INVALID_MAPPING;
  }
  m_uiLastResult = result;
  return result;
}

uint32_t NiD3DConstantEntryMap::AddPredefinedEntry(const char* key, uint32_t extra, uint32_t reg,
                                                   const char* variable) {
  Entry* e = MakeEntry(key, 0x20000000u, extra, reg, 0, variable);
  // Keeps the entry alive through set-up and Store, and frees it on return if no slot took it.
  NiD3DShaderConstantMapEntryPtr hold = e;
  return Store(e, SetupPredefinedEntry(e), reg);
}

uint32_t NiD3DConstantEntryMap::AddAttributeEntry(const char* key, uint32_t flags, uint32_t extra,
                                                  uint32_t reg, uint32_t registerCount,
                                                  const char* variable, uint32_t dataSize,
                                                  uint32_t dataStride, const void* data,
                                                  bool copyData) {
  // KindFlags overwrites the top four bits, so a direct call stores an attribute entry whatever
  // kind its flags carried.
  Entry* e =
      MakeEntry(key, KindFlags(flags, Entry::SCM_ATTRIBUTE), extra, reg, registerCount, variable);
  NiD3DShaderConstantMapEntryPtr hold = e;
  if (data) e->SetData(dataSize, dataStride, data, copyData);
  return Store(e, SUCCESS, reg);
}

uint32_t NiD3DConstantEntryMap::AddGlobalEntry(const char* key, uint32_t flags, uint32_t extra,
                                               uint32_t reg, uint32_t registerCount,
                                               const char* variable, uint32_t dataSize,
                                               uint32_t dataStride, const void* data,
                                               bool copyData) {
  Entry* e =
      MakeEntry(key, KindFlags(flags, Entry::SCM_GLOBAL), extra, reg, registerCount, variable);
  NiD3DShaderConstantMapEntryPtr hold = e;
  e->SetData(dataSize, dataStride, data, copyData);
  const uint32_t result = Store(e, SUCCESS, reg);
  // Registered only after the entry has a slot: RemoveEntry and the destructor release globals
  // through the slots, so a refused entry's registration would never be undone.
  if (result == SUCCESS && e->m_kKey.Exists())
    NiShaderFactory::RegisterGlobalShaderConstant(e->m_kKey, e->GetAttributeType(), dataSize, data);
  return result;
}

uint32_t NiD3DConstantEntryMap::AddOperatorEntry(const char* key, uint32_t flags, uint32_t extra,
                                                 uint32_t reg, uint32_t registerCount,
                                                 const char* variable) {
  Entry* e =
      MakeEntry(key, KindFlags(flags, Entry::SCM_OPERATOR), extra, reg, registerCount, variable);
  NiD3DShaderConstantMapEntryPtr hold = e;
  return Store(e, SUCCESS, reg);
}

uint32_t NiD3DConstantEntryMap::AddObjectEntry(const char* key, uint32_t reg, const char* variable,
                                               uint32_t extra, uint32_t objectType) {
  // Object type 3 gives flags 0x60000300, the form from which AddEntry reads the type back.
  Entry* e = MakeEntry(key, 0x60000000u | ((objectType & 0xFF) << 8), extra, reg, 0, variable);
  NiD3DShaderConstantMapEntryPtr hold = e;
  return Store(e, SetupObjectEntry(e), reg);
}

uint32_t NiD3DConstantEntryMap::InsertEntry(Entry* entry) {
  if (!entry) {
    m_uiLastResult = ENTRY_REFUSED;
    return ENTRY_REFUSED;
  }
  m_uiLastResult = SUCCESS;
  // Reusing a freed slot keeps the indices of the other entries unchanged and the vector from
  // growing.
  for (NiD3DShaderConstantMapEntryPtr& slot : m_kEntries)
    if (!slot) {
      slot = entry;
      return SUCCESS;
    }
  m_kEntries.emplace_back(entry);
  return SUCCESS;
}

uint32_t NiD3DConstantEntryMap::RemoveEntry(const char* key) {
  const uint32_t index = GetEntryIndex(key);
  if (index == NOT_FOUND) {
    m_uiLastResult = ENTRY_NOT_FOUND;
    return ENTRY_NOT_FOUND;
  }
  // The raw pointer is good only while the slot holds its reference, so the global is released and
  // the register read before the slot is cleared.
  const Entry* e = m_kEntries[index];
  ReleaseGlobal(e);
  EntriesChanged(e->m_uiRegister);
  m_kEntries[index] = nullptr;
  m_uiLastResult = SUCCESS;
  return SUCCESS;
}

uint32_t NiD3DConstantEntryMap::GetEntryIndex(const char* key) const {
  if (!key) return NOT_FOUND;
  for (uint32_t i = 0; i < m_kEntries.size(); ++i) {
    const Entry* e = m_kEntries[i];
    // Entries without a key are skipped, so they never count as duplicates in AddEntry.
    if (e && e->m_kKey.Exists() && strcasecmp(e->m_kKey.c_str(), key) == 0) return i;
  }
  return NOT_FOUND;
}

NiD3DConstantEntryMap::Entry* NiD3DConstantEntryMap::GetEntry(const char* key) const {
  // NOT_FOUND lies beyond the last slot, so SlotAt turns a failed search into null.
  return SlotAt(GetEntryIndex(key));
}
