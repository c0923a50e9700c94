#pragma once
// The entry table both renderers' constant maps keep: an entry is made from
// its key and mapping kind, refused when the same key, flags and extra value
// are held already, set up by the renderer's own map, and stored in the first
// free slot; entries are found by key without regard to case, and a removed
// one leaves its slot free. A global entry's value is registered with the
// shader factory while the entry lives.
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/dx9/ni_d3d_shader_constant_map_entry.h"

class NiD3DConstantEntryMap : public NiShaderConstantMap {
 public:
  using Entry = NiD3DShaderConstantMapEntry;
  static constexpr uint32_t NOT_FOUND = 0xFFFFFFFFu;

  explicit NiD3DConstantEntryMap(uint32_t programKind) : NiShaderConstantMap(programKind) {}
  ~NiD3DConstantEntryMap() override;

  uint32_t AddEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                    uint32_t registerCount, const char* variable, uint32_t dataSize,
                    uint32_t dataStride, const void* data, bool copyData) override;
  uint32_t AddPredefinedEntry(const char* key, uint32_t extra, uint32_t reg,
                              const char* variable) override;
  uint32_t AddAttributeEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                             uint32_t registerCount, const char* variable, uint32_t dataSize,
                             uint32_t dataStride, const void* data, bool copyData) override;
  uint32_t AddGlobalEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                          uint32_t registerCount, const char* variable, uint32_t dataSize,
                          uint32_t dataStride, const void* data, bool copyData) override;
  uint32_t AddOperatorEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                            uint32_t registerCount, const char* variable) override;
  uint32_t AddObjectEntry(const char* key, uint32_t reg, const char* variable, uint32_t extra,
                          uint32_t objectType) override;
  virtual uint32_t InsertEntry(Entry* entry);
  virtual uint32_t RemoveEntry(const char* key);
  virtual Entry* GetEntry(const char* key) const;
  // The slot of the entry of that key, NOT_FOUND for none.
  virtual uint32_t GetEntryIndex(const char* key) const;
  // What the last entry operation answered.
  uint32_t GetLastResult() const { return m_uiLastResult; }

  // The renderer's look-up of a predefined or object entry's mapping.
  virtual uint32_t SetupPredefinedEntry(Entry* entry) = 0;
  virtual uint32_t SetupObjectEntry(Entry* entry) = 0;

 protected:
  // An entry of that register came or went.
  virtual void EntriesChanged(uint32_t /*reg*/) {}
  // Whether `variable` names the entry's variable.
  virtual bool NamesVariable(const char* variable) const { return variable != nullptr; }
  static uint32_t KindFlags(uint32_t flags, uint32_t kind) {
    return (flags & 0x0FFFFFFFu) | (kind << 28);
  }
  Entry* MakeEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                   uint32_t registerCount, const char* variable) const;
  // Stores a made entry once its set-up succeeded, else answers the set-up's
  // result; the caller's reference is the only other one.
  uint32_t Store(Entry* entry, uint32_t setup, uint32_t reg);
  Entry* SlotAt(uint32_t index) const {
    return index < m_kEntries.size() ? m_kEntries[index].Get() : nullptr;
  }

  std::vector<NiD3DShaderConstantMapEntryPtr> m_kEntries;
  uint32_t m_uiLastResult = SUCCESS;

 private:
  static void ReleaseGlobal(const Entry* entry);
};
