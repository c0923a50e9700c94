#pragma once
// A scene: a named, ordered list of entities (a slot may be empty) with
// named selection sets that group some of them.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/entity/ni_entity_interface.h"

// A growable list of counted entity slots; capacity doubles from 1.
class NiEntitySlots {
 public:
  NiEntitySlots() = default;
  explicit NiEntitySlots(uint32_t capacity) { m_kSlots.reserve(capacity); }
  void Add(NiEntityInterface* entity);
  uint32_t GetSize() const { return uint32_t(m_kSlots.size()); }
  uint32_t GetCapacity() const { return uint32_t(m_kSlots.capacity()); }
  // The index must be below the size.
  NiEntityInterface* GetAt(uint32_t index) const { return m_kSlots[index]; }
  void RemoveAll() { m_kSlots.clear(); }

 private:
  std::vector<NiInterfacePtr<NiEntityInterface>> m_kSlots;
};

class NiSceneSelectionSet : public NiRefObject {
 public:
  explicit NiSceneSelectionSet(const NiFixedString& name) : m_kName(name) {}
  ~NiSceneSelectionSet() override;
  const NiFixedString& GetName() const { return m_kName; }
  void AddEntity(NiEntityInterface* entity) { m_kEntities.Add(entity); }
  uint32_t GetEntityCount() const { return m_kEntities.GetSize(); }
  NiEntityInterface* GetEntityAt(uint32_t index) const { return m_kEntities.GetAt(index); }

 private:
  NiFixedString m_kName;
  NiEntitySlots m_kEntities;
};

class NiScene : public NiRefObject {
 public:
  NiScene(const NiFixedString& name, uint32_t entityCapacity, uint32_t selectionSetCapacity);
  ~NiScene() override;

  const NiFixedString& GetName() const { return m_kName; }
  void AddEntity(NiEntityInterface* entity);
  uint32_t GetEntityCount() const { return m_kEntities.GetSize(); }
  uint32_t GetEntityCapacity() const { return m_kEntities.GetCapacity(); }
  NiEntityInterface* GetEntityAt(uint32_t index) const { return m_kEntities.GetAt(index); }
  bool IsEntityInScene(NiEntityInterface* entity) const { return m_kLookup.count(entity) != 0; }
  // Refused when a set of the same name (same text, same case) is there.
  bool AddSelectionSet(NiSceneSelectionSet* set);
  uint32_t GetSelectionSetCount() const { return uint32_t(m_kSets.size()); }
  NiSceneSelectionSet* GetSelectionSetAt(uint32_t index) const { return m_kSets[index]; }
  // Holds an entity the scene's entities point at without holding it, so
  // their "Entity Pointer" values stay good as long as the scene lives.
  void KeepEntity(NiEntityInterface* entity) {
    if (entity) m_kKept.emplace_back(entity);
  }
  uint32_t GetKeptEntityCount() const { return uint32_t(m_kKept.size()); }

 private:
  NiFixedString m_kName;
  NiEntitySlots m_kEntities;
  std::vector<NiInterfacePtr<NiEntityInterface>> m_kKept;
  std::unordered_set<NiEntityInterface*> m_kLookup;
  std::vector<NiPointer<NiSceneSelectionSet>> m_kSets;
};
using NiScenePtr = NiPointer<NiScene>;
