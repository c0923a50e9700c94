/*
 * Keeps the pooled names of the property types and of the two interface kinds, and supplies the
 * default rules for serializing properties and for attaching or detaching components. CreateNames
 * fills the pool from the fixed texts and ReleaseNames empties it, so name lookups succeed only
 * between the two. The attach and detach checks compare sets of property names and change nothing
 * themselves.
 */
#include "engine/entity/ni_entity_interface.h"

namespace {
const char* const kTypeTexts[] = {
#define NI_ENTITY_TYPE_TEXT(e, text, T) text,
    NI_ENTITY_PROPERTY_TYPES(NI_ENTITY_TYPE_TEXT)
#undef NI_ENTITY_TYPE_TEXT
};
static_assert(sizeof(kTypeTexts) / sizeof(kTypeTexts[0]) == NiEntityProperty::TYPE_COUNT);

NiFixedString g_typeNames[NiEntityProperty::TYPE_COUNT];
NiFixedString g_componentInterface;
NiFixedString g_entityInterface;
// Lets GetTypeName return a reference even for an index outside the table.
const NiFixedString g_none;
}  // namespace

const char* NiEntityProperty::GetTypeText(uint32_t type) {
  return type < TYPE_COUNT ? kTypeTexts[type] : nullptr;
}

const NiFixedString& NiEntityProperty::GetTypeName(uint32_t type) {
  return type < TYPE_COUNT ? g_typeNames[type] : g_none;
}

uint32_t NiEntityProperty::FindType(const NiFixedString& name) {
  // Without this test a null name would equal the null entries of an unfilled pool and be reported
  // as type 0.
  if (!name.Exists()) return TYPE_COUNT;
  for (uint32_t i = 0; i < TYPE_COUNT; ++i)
    if (g_typeNames[i] == name) return i;
  return TYPE_COUNT;
}

void NiEntityProperty::CreateNames() {
  for (uint32_t i = 0; i < TYPE_COUNT; ++i) g_typeNames[i] = kTypeTexts[i];
  g_componentInterface = "Component Interface";
  g_entityInterface = "Entity Interface";
}

void NiEntityProperty::ReleaseNames() {
  for (NiFixedString& n : g_typeNames) n = NiFixedString();
  g_componentInterface = NiFixedString();
  g_entityInterface = NiFixedString();
}

const NiFixedString& NiComponentInterfaceType() { return g_componentInterface; }
const NiFixedString& NiEntityInterfaceType() { return g_entityInterface; }

bool NiEntityPropertyInterface::IsPropertySerializable(const NiFixedString& name,
                                                       bool& serializable) {
  // The output is written only when both queries succeed; on false the caller's variable is
  // unchanged.
  bool unique = false, readOnly = false;
  if (!IsPropertyUnique(name, unique)) return false;
  if (!IsPropertyReadOnly(name, readOnly)) return false;
  serializable = unique && !readOnly;
  return true;
}

bool NiEntityComponentInterface::CanAttachToEntity(NiEntityInterface* entity) {
  if (!entity) return false;
  NiFixedStringSet mine, theirs, required;
  GetPropertyNames(mine);
  entity->GetPropertyNames(theirs);
  for (uint32_t i = 0; i < mine.GetSize(); ++i)
    if (theirs.Contains(mine.GetAt(i))) return false;
  // Requirements are checked against the entity's names alone, so a component cannot meet its own
  // requirement.
  GetRequiredPropertyNames(required);
  for (uint32_t i = 0; i < required.GetSize(); ++i)
    if (!theirs.Contains(required.GetAt(i))) return false;
  return true;
}

bool NiEntityComponentInterface::CanDetachFromEntity(NiEntityInterface* entity) {
  if (!entity) return false;
  const uint32_t count = entity->GetComponentCount();
  bool member = false;
  // Membership is by pointer identity, and an entity with no components always refuses.
  for (uint32_t i = 0; i < count && !member; ++i) member = entity->GetComponentAt(i) == this;
  if (!member) return false;
  NiFixedStringSet mine;
  GetPropertyNames(mine);
  // The walk includes this component too, so requiring one of its own names also blocks detaching.
  for (uint32_t i = 0; i < count; ++i) {
    NiFixedStringSet required;
    entity->GetComponentAt(i)->GetRequiredPropertyNames(required);
    for (uint32_t r = 0; r < required.GetSize(); ++r)
      if (mine.Contains(required.GetAt(r))) return false;
  }
  return true;
}
