/*
 * Runs an entity as a counted list of components, asked in list order. Property calls share one
 * macro loop that stops at the first component returning true, while updates, visible-set
 * gathering and name collection go to the whole list. Append takes the list's reference to a
 * component, and RemoveSlot or RemoveAllComponents gives it back. ReplaceMasterEntity rebuilds the
 * list against a new master by comparing template IDs. StaticInit has to run before GetClassName
 * can return the class name.
 */
#include "engine/entity/ni_general_entity.h"

namespace {
// Filled by StaticInit and emptied by StaticShutdown, so GetClassName returns a default string
// outside that span.
NiFixedString g_className;
}  // namespace

void NiGeneralEntity::StaticInit() { g_className = "NiGeneralEntity"; }
void NiGeneralEntity::StaticShutdown() { g_className = NiFixedString(); }

// The capacity only reserves room and the count stays zero. With capacity 0 the array stays null
// and the first Append allocates it.
NiGeneralEntity::NiGeneralEntity(const NiFixedString& name, const NiUniqueID& templateID,
                                 uint32_t capacity)
    : m_kName(name), m_kTemplateID(templateID) {
  if (capacity) {
    m_ppkComponents =
        static_cast<NiEntityComponentInterface**>(NiMemAlloc(sizeof(void*) * capacity));
    // Recorded only once the memory is there. After a failed allocation the capacity stays 0, so
    // Append sees a full list and allocates for itself.
    if (m_ppkComponents) m_uiCapacity = capacity;
  }
}

// The array is freed last because RemoveAllComponents still reads the component pointers from it.
NiGeneralEntity::~NiGeneralEntity() {
  SetMasterEntity(nullptr);
  RemoveAllComponents();
  NiMemFree(m_ppkComponents);
}

NiFixedString NiGeneralEntity::GetClassName() { return g_className; }

// An entity without components is not animated.
bool NiGeneralEntity::IsAnimated() {
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppkComponents[i]->IsAnimated()) return true;
  return false;
}

// The caller's owner argument is ignored: components receive this entity as their owner instead.
void NiGeneralEntity::Update(NiEntityPropertyInterface*, float time, NiEntityErrorReporter* errors,
                             NiAssetManager* assets) {
  for (uint32_t i = 0; i < m_uiCount; ++i) m_ppkComponents[i]->Update(this, time, errors, assets);
}

void NiGeneralEntity::GatherVisible(NiEntityRenderingContext* context,
                                    NiEntityErrorReporter* errors) {
  // Hiding stops only the gathering. Update has no such test, so a hidden entity's components keep
  // advancing.
  if (m_bHidden) return;
  for (uint32_t i = 0; i < m_uiCount; ++i) m_ppkComponents[i]->GatherVisible(context, errors);
}

// The components all add to the caller's one set, and names already in it are not cleared first.
void NiGeneralEntity::GetPropertyNames(NiFixedStringSet& names) {
  for (uint32_t i = 0; i < m_uiCount; ++i) m_ppkComponents[i]->GetPropertyNames(names);
}

// The first component whose answer is true answers for the entity.
#define NI_FIRST_ANSWER(call)                  \
  for (uint32_t i = 0; i < m_uiCount; ++i)     \
    if (m_ppkComponents[i]->call) return true; \
  return false

// The return value says whether a component answered, and canReset carries the answer itself. When
// no component answers, the entity leaves canReset as the caller set it. The other queries with an
// output argument follow the same pattern.
bool NiGeneralEntity::CanResetProperty(const NiFixedString& name, bool& canReset) {
  NI_FIRST_ANSWER(CanResetProperty(name, canReset));
}
// A component that returns false passes the request on to the next. If two components share a
// property name, the one earlier in the list takes the change.
bool NiGeneralEntity::ResetProperty(const NiFixedString& name) {
  NI_FIRST_ANSWER(ResetProperty(name));
}
bool NiGeneralEntity::MakePropertyUnique(const NiFixedString& name, bool& made) {
  NI_FIRST_ANSWER(MakePropertyUnique(name, made));
}
bool NiGeneralEntity::GetDisplayName(const NiFixedString& name, NiFixedString& displayName) {
  NI_FIRST_ANSWER(GetDisplayName(name, displayName));
}
bool NiGeneralEntity::SetDisplayName(const NiFixedString& name, const NiFixedString& displayName) {
  NI_FIRST_ANSWER(SetDisplayName(name, displayName));
}
bool NiGeneralEntity::GetPrimitiveType(const NiFixedString& name, NiFixedString& type) {
  NI_FIRST_ANSWER(GetPrimitiveType(name, type));
}
bool NiGeneralEntity::SetPrimitiveType(const NiFixedString& name, const NiFixedString& type) {
  NI_FIRST_ANSWER(SetPrimitiveType(name, type));
}
bool NiGeneralEntity::GetSemanticType(const NiFixedString& name, NiFixedString& type) {
  NI_FIRST_ANSWER(GetSemanticType(name, type));
}
bool NiGeneralEntity::SetSemanticType(const NiFixedString& name, const NiFixedString& type) {
  NI_FIRST_ANSWER(SetSemanticType(name, type));
}
bool NiGeneralEntity::GetDescription(const NiFixedString& name, NiFixedString& description) {
  NI_FIRST_ANSWER(GetDescription(name, description));
}
bool NiGeneralEntity::SetDescription(const NiFixedString& name, const NiFixedString& description) {
  NI_FIRST_ANSWER(SetDescription(name, description));
}
bool NiGeneralEntity::GetCategory(const NiFixedString& name, NiFixedString& category) {
  NI_FIRST_ANSWER(GetCategory(name, category));
}
bool NiGeneralEntity::IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) {
  NI_FIRST_ANSWER(IsPropertyReadOnly(name, readOnly));
}
bool NiGeneralEntity::IsPropertyUnique(const NiFixedString& name, bool& unique) {
  NI_FIRST_ANSWER(IsPropertyUnique(name, unique));
}
bool NiGeneralEntity::IsPropertySerializable(const NiFixedString& name, bool& serializable) {
  NI_FIRST_ANSWER(IsPropertySerializable(name, serializable));
}
bool NiGeneralEntity::IsPropertyInheritable(const NiFixedString& name, bool& inheritable) {
  NI_FIRST_ANSWER(IsPropertyInheritable(name, inheritable));
}
bool NiGeneralEntity::IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) {
  NI_FIRST_ANSWER(IsAssetPath(name, index, isAssetPath));
}
bool NiGeneralEntity::GetElementCount(const NiFixedString& name, uint32_t& count) {
  NI_FIRST_ANSWER(GetElementCount(name, count));
}
bool NiGeneralEntity::SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) {
  NI_FIRST_ANSWER(SetElementCount(name, count, changed));
}
bool NiGeneralEntity::IsCollection(const NiFixedString& name, bool& collection) {
  NI_FIRST_ANSWER(IsCollection(name, collection));
}
bool NiGeneralEntity::GetBinaryValue(const NiFixedString& name, const void*& data, uint32_t& size,
                                     uint32_t index) {
  NI_FIRST_ANSWER(GetBinaryValue(name, data, size, index));
}
bool NiGeneralEntity::SetBinaryValue(const NiFixedString& name, const void* data, uint32_t size,
                                     uint32_t index) {
  NI_FIRST_ANSWER(SetBinaryValue(name, data, size, index));
}

// std::type_identity_t makes const apply to the whole type. With T a pointer such as
// NiEntityInterface*, plain text substitution would give a reference to a pointer to const, which
// is a different signature.
#define NI_GENERAL_ENTITY_VALUE_BODIES(e, text, T)                                                \
  bool NiGeneralEntity::GetValue(const NiFixedString& name, T& value, uint32_t index) {           \
    NI_FIRST_ANSWER(GetValue(name, value, index));                                                \
  }                                                                                               \
  bool NiGeneralEntity::SetValue(const NiFixedString& name, const std::type_identity_t<T>& value, \
                                 uint32_t index) {                                                \
    NI_FIRST_ANSWER(SetValue(name, value, index));                                                \
  }
// Expands to a GetValue and SetValue pair for each type in the list. The header expands the same
// list, so declarations and bodies stay in step.
NI_ENTITY_PROPERTY_TYPES(NI_GENERAL_ENTITY_VALUE_BODIES)
#undef NI_GENERAL_ENTITY_VALUE_BODIES
#undef NI_FIRST_ANSWER

bool NiGeneralEntity::Append(NiEntityComponentInterface* component) {
  // A full list doubles: capacities run 0, 1, 2, 4, 8. A fifth component added at capacity 4 moves
  // the four pointers into an array of eight.
  if (m_uiCount == m_uiCapacity) {
    const uint32_t grown = m_uiCapacity ? m_uiCapacity * 2 : 1;
    auto* fresh = static_cast<NiEntityComponentInterface**>(NiMemAlloc(sizeof(void*) * grown));
    // Nothing has been changed yet, so a failed allocation leaves the old array, count and
    // capacity usable.
    if (!fresh) return false;
    for (uint32_t i = 0; i < m_uiCount; ++i) fresh[i] = m_ppkComponents[i];
    NiMemFree(m_ppkComponents);
    m_ppkComponents = fresh;
    m_uiCapacity = grown;
  }
  // Taken only after room is certain, so a failed append leaves the component's reference count
  // alone. Moving pointers during growth needs no counting, since the same references just change
  // arrays.
  component->AddReference();
  m_ppkComponents[m_uiCount++] = component;
  return true;
}

// Null is refused even with checks off. There is no search for duplicates: a component added twice
// fills two slots and holds two references.
bool NiGeneralEntity::AddComponent(NiEntityComponentInterface* component, bool performChecks) {
  if (!component) return false;
  if (performChecks && !component->CanAttachToEntity(this)) return false;
  return Append(component);
}

// The earliest match in list order wins. The pointer comes back without an added reference.
NiEntityComponentInterface* NiGeneralEntity::FindComponentByTemplateID(const NiUniqueID& id) {
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppkComponents[i]->GetTemplateID() == id) return m_ppkComponents[i];
  return nullptr;
}

// Needs index below m_uiCount, which the caller guarantees. Removing slot 1 from A, B, C, D leaves
// A, D, C, so the order of components, and with it which one answers first, can change.
void NiGeneralEntity::RemoveSlot(uint32_t index) {
  NiEntityComponentInterface* removed = m_ppkComponents[index];
  // The last component takes the removed one's place.
  m_ppkComponents[index] = m_ppkComponents[m_uiCount - 1];
  // When the removed slot is the last one, the copy above puts it onto itself and this line clears
  // it.
  m_ppkComponents[--m_uiCount] = nullptr;
  // Released last, when the list is already consistent, because this may destroy the component.
  removed->RemoveReference();
}

bool NiGeneralEntity::RemoveComponent(NiEntityComponentInterface* component, bool performChecks) {
  if (!component) return false;
  // Keeps the component alive until return, even if the list held the last other reference.
  NiInterfacePtr<NiEntityComponentInterface> hold(component);
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    if (m_ppkComponents[i] != component) continue;
    // Asked only once the component is found in the list. A refusal leaves the list as it was.
    if (performChecks && !component->CanDetachFromEntity(this)) return false;
    RemoveSlot(i);
    return true;
  }
  return false;
}

bool NiGeneralEntity::RemoveComponentAt(uint32_t index, bool performChecks) {
  // Refused rather than read past the list.
  if (index >= m_uiCount) return false;
  return RemoveComponent(m_ppkComponents[index], performChecks);
}

// CanDetachFromEntity is not consulted. The array and its capacity stay, so later additions reuse
// the room.
void NiGeneralEntity::RemoveAllComponents() {
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    NiEntityComponentInterface* c = m_ppkComponents[i];
    m_ppkComponents[i] = nullptr;
    c->RemoveReference();
  }
  m_uiCount = 0;
}

// Collects the names from all components on each call. A name found there is a component's by
// definition, so the output is only ever set to true; for an unknown name it is left untouched and
// the result is false.
bool NiGeneralEntity::IsComponentProperty(const NiFixedString& name, bool& isComponentProperty) {
  NiFixedStringSet names;
  GetPropertyNames(names);
  if (!names.Contains(name)) return false;
  isComponentProperty = true;
  return true;
}

void NiGeneralEntity::SetMasterEntity(NiEntityInterface* master) {
  if (master == m_pkMaster) return;
  // The new master is referenced before the old one is released, as releasing the old one could
  // otherwise destroy the new one if it was held only through it.
  if (master) master->AddReference();
  NiEntityInterface* old = m_pkMaster;
  m_pkMaster = master;
  if (old) old->RemoveReference();
}

// With inherit the clone takes this entity as its master; without it, both share the same master.
// The template ID is carried over, and the flag is passed on to the components' own Clone.
NiEntityInterface* NiGeneralEntity::Clone(const NiFixedString& name, bool inherit) {
  auto* clone = new NiGeneralEntity(name, m_kTemplateID, m_uiCount);
  clone->SetMasterEntity(inherit ? this : m_pkMaster);
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    // A component that returns no clone is left out, so the clone can have fewer components than
    // the original.
    NiInterfacePtr<NiEntityComponentInterface> c(m_ppkComponents[i]->Clone(inherit));
    if (c) clone->AddComponent(c, false);
  }
  return clone;
}

// Fits the component list to the new master. With own components A and B and a master holding B
// and C, A is removed, B is linked to the master's B, and C is added as an inheriting clone.
void NiGeneralEntity::ReplaceMasterEntity(NiEntityInterface* master) {
  // The master may be held only through this entity.
  NiInterfacePtr<NiEntityInterface> keep(master);
  if (master) {
    // Gathered first and removed afterwards: RemoveSlot moves the last component into the gap, so
    // removing inside the index loop would skip it.
    NiVector<NiInterfacePtr<NiEntityComponentInterface>> unmatched;
    for (uint32_t i = 0; i < m_uiCount; ++i)
      if (!master->FindComponentByTemplateID(m_ppkComponents[i]->GetTemplateID()))
        unmatched.push_back(m_ppkComponents[i]);
    for (NiInterfacePtr<NiEntityComponentInterface>& c : unmatched) RemoveComponent(c, false);
    const uint32_t masters = master->GetComponentCount();
    for (uint32_t m = 0; m < masters; ++m) {
      NiEntityComponentInterface* source = master->GetComponentAt(m);
      if (NiEntityComponentInterface* own = FindComponentByTemplateID(source->GetTemplateID())) {
        own->SetMasterComponent(source);
      } else {
        NiInterfacePtr<NiEntityComponentInterface> c(source->Clone(true));
        if (c) AddComponent(c, false);
      }
    }
  } else {
    // Without a master the components all stay, but lose their links to master components.
    for (uint32_t i = 0; i < m_uiCount; ++i) m_ppkComponents[i]->SetMasterComponent(nullptr);
  }
  SetMasterEntity(master);
}
