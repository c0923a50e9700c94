/*
 * Fills and tears down scenes and their selection sets. Entities go into counted slots in the
 * order added, and a scene also enters each in a pointer lookup that answers membership without a
 * search.
 */
#include "engine/entity/ni_scene.h"

void NiEntitySlots::Add(NiEntityInterface* entity) {
  if (m_kSlots.size() == m_kSlots.capacity())
    m_kSlots.reserve(m_kSlots.capacity() ? m_kSlots.capacity() * 2 : 1);
  m_kSlots.emplace_back(entity);
}

NiSceneSelectionSet::~NiSceneSelectionSet() {
  m_kEntities.RemoveAll();
  m_kName = NiFixedString();
}

NiScene::NiScene(const NiFixedString& name, uint32_t entityCapacity, uint32_t selectionSetCapacity)
    : m_kName(name), m_kEntities(entityCapacity) {
  m_kSets.reserve(selectionSetCapacity);
}

// The lookup holds plain pointers, so it is emptied before the slots and kept entities give up
// their references.
NiScene::~NiScene() {
  m_kSets.clear();
  m_kLookup.clear();
  m_kEntities.RemoveAll();
  m_kKept.clear();
  m_kName = NiFixedString();
}

void NiScene::AddEntity(NiEntityInterface* entity) {
  m_kEntities.Add(entity);
  m_kLookup.insert(entity);
}

bool NiScene::AddSelectionSet(NiSceneSelectionSet* set) {
  if (!set) return false;
  for (const NiPointer<NiSceneSelectionSet>& s : m_kSets)
    if (s->GetName() == set->GetName()) return false;
  if (m_kSets.size() == m_kSets.capacity())
    m_kSets.reserve(m_kSets.capacity() ? m_kSets.capacity() * 2 : 1);
  m_kSets.emplace_back(set);
  return true;
}
