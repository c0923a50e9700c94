/*
 * Builds and maintains a shadow generator for the light found under the owner's scene root
 * property. Setters change settings between updates, but they affect the generator only by
 * dropping it or by raising change bits in m_uiFlags; Update creates it and applies what changed.
 * m_kOwn has two roles: it holds the component's own values and, once Update has applied settings,
 * a copy of what the generator was last given, so a master's change shows up as a difference.
 * StaticInit must run before a component is constructed, as the constructor copies the default
 * technique name.
 */
#include "engine/entity/ni_shadow_generator_component.h"

#include "engine/core/ni_node.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_entity_master.h"

namespace {
// The values index both kRows and kUniqueBit, so a new row has to go at the same place in the
// three lists.
enum Row : uint32_t {
  CAST,
  STATIC,
  SIZE,
  STRICT,
  CASTERS,
  RECEIVERS,
  TECHNIQUE,
  BACKFACES,
  BIAS,
  USE_DEFAULT,
  POINTER,
  ROW_COUNT
};
const NiFixedPropertyRow kRows[] = {
    {"Cast Shadows", NiEntityProperty::PT_BOOLEAN,
     "Whether or not the shadow generator casts shadows."},
    {"Static Shadows", NiEntityProperty::PT_BOOLEAN,
     "Whether or not the shadow generator will generate shadow maps each frame. A static "
     "generator will only generate shadow maps once."},
    {"Size Hint", NiEntityProperty::PT_USHORT,
     "A hint for the size of the shadow map. This value must be a nonzero power of two.",
     "Shadow Map Size Hint"},
    {"Strictly Observe Size Hint", NiEntityProperty::PT_BOOLEAN,
     "Indicates whether or not a new shadow map should be created if the requested size is not "
     "found. If this is false, the closest-sized shadow map found will be used if it exists."},
    {"Unaffected Casters", NiEntityProperty::PT_ENTITYPOINTER,
     "A collection of entities that will not cast shadows from this shadow generator."},
    {"Unaffected Receivers", NiEntityProperty::PT_ENTITYPOINTER,
     "A collection of entities that will not receive shadows from this shadow generator."},
    {"Shadow Technique", NiEntityProperty::PT_STRING,
     "The shadow technique to use when generating shadow maps.", "Shadow Map Technique"},
    {"Render Backfaces", NiEntityProperty::PT_BOOLEAN,
     "Whether or not the shadow generator will use backward-facing triangles instead of "
     "forward-facing triangles when generating shadow maps in order to reduce shadowing "
     "artifacts."},
    {"Depth Bias", NiEntityProperty::PT_FLOAT,
     "A bias value used to offset the shadow map depth values from surfaces receiving shadows. "
     "Tweaking this value can help reduce shadowing artifacts.",
     "Shadow Map Depth Bias"},
    {"Use Default Depth Bias", NiEntityProperty::PT_BOOLEAN,
     "Whether or not to allow the shadowing system to set the depth bias to an appropriate "
     "default value. This value should be set to false if the depth bias is to be manually "
     "specified."},
    {"Shadow Generator Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr, nullptr, true},
};
NiFixedProperties g_properties(kRows, ROW_COUNT);
NiFixedString g_rootNotFound;
NiFixedString g_rootNotEffect;
NiFixedString g_className;
NiFixedString g_componentName;
NiFixedString g_defaultTechnique;
NiFixedString g_empty;

// The bit in m_uiFlags that says a row holds its own value instead of the master's. The bits start
// at 0x8 because 0x1, 0x2 and 0x4 are the change flags in the same word. Zero marks a row that is
// not inherited.
constexpr uint32_t kUniqueBit[ROW_COUNT] = {0x8,  0x10,  0x20,  0x40,  0, 0,
                                            0x80, 0x100, 0x200, 0x400, 0};
bool Inheritable(uint32_t row) { return row < ROW_COUNT && kUniqueBit[row] != 0; }

// Rows that have no setting count as the same, so SettingsChanged can run over the whole table and
// StoreOwn returns early for them.
template <typename S>
bool SameRow(uint32_t row, const S& a, const S& b) {
  switch (row) {
    case CAST:
      return a.cast == b.cast;
    case STATIC:
      return a.isStatic == b.isStatic;
    case SIZE:
      return a.sizeHint == b.sizeHint;
    case STRICT:
      return a.strict == b.strict;
    case TECHNIQUE:
      return a.technique == b.technique;
    case BACKFACES:
      return a.backfaces == b.backfaces;
    case BIAS:
      return a.depthBias == b.depthBias;
    case USE_DEFAULT:
      return a.useDefaultBias == b.useDefaultBias;
    default:
      return true;
  }
}

// Maps a boolean row to its field and any other row to null. The bool GetValue and SetValue use
// that null as their type check.
bool* BoolOf(uint32_t row, auto& s) {
  switch (row) {
    case CAST:
      return &s.cast;
    case STATIC:
      return &s.isStatic;
    case STRICT:
      return &s.strict;
    case BACKFACES:
      return &s.backfaces;
    case USE_DEFAULT:
      return &s.useDefaultBias;
    default:
      return nullptr;
  }
}
}  // namespace

const NiUniqueID NiShadowGeneratorComponent::ms_kTemplateID{
    0xC1, 0xB1, 0x29, 0x8F, 0x1B, 0xD7, 0xE0, 0x41, 0xAE, 0x58, 0x54, 0x85, 0x4B, 0x06, 0x9E, 0x33};

void NiShadowGeneratorComponent::StaticInit() {
  g_rootNotFound = "Scene Root Pointer not found.";
  g_rootNotEffect = "Scene Root Pointer not an NiDynamicEffect.";
  g_className = "NiShadowGeneratorComponent";
  g_componentName = "Shadow Generator";
  g_properties.Create();
  g_defaultTechnique = "NiStandardShadowTechnique";
  g_empty = "";
}

void NiShadowGeneratorComponent::StaticShutdown() {
  g_rootNotFound = g_rootNotEffect = g_className = g_componentName = NiFixedString();
  g_defaultTechnique = g_empty = NiFixedString();
  g_properties.Release();
}

NiShadowGeneratorComponent::NiShadowGeneratorComponent() { m_kOwn.technique = g_defaultTechnique; }

NiShadowGeneratorComponent::~NiShadowGeneratorComponent() {
  DestroyGenerator();
  SetMaster(nullptr);
}

const NiFixedProperties& NiShadowGeneratorComponent::Properties() const { return g_properties; }
NiFixedString NiShadowGeneratorComponent::GetClassName() { return g_className; }
NiFixedString NiShadowGeneratorComponent::GetName() { return g_componentName; }

void NiShadowGeneratorComponent::GetRequiredPropertyNames(NiFixedStringSet& names) {
  names.Add(NiSceneRootPointerName());
}

// Walks up the master chain to the first component with the row's unique bit, or to the top one.
// If A inherits from B and B from C, a size hint set on B gives A the value of B, whatever C
// holds. The loop ends because SetMasterComponent refuses a ring. The row has to be inheritable: a
// zero bit would match nowhere and run to the top.
const NiShadowGeneratorComponent* NiShadowGeneratorComponent::Source(uint32_t row) const {
  const NiShadowGeneratorComponent* c = this;
  while (!(c->m_uiFlags & kUniqueBit[row]) && c->m_pkMaster) c = c->m_pkMaster;
  return c;
}

// Rows are resolved one by one, so the result may mix values from several components of the chain.
NiShadowGeneratorComponent::Settings NiShadowGeneratorComponent::Effective() const {
  Settings s;
  s.cast = Source(CAST)->m_kOwn.cast;
  s.isStatic = Source(STATIC)->m_kOwn.isStatic;
  s.sizeHint = Source(SIZE)->m_kOwn.sizeHint;
  s.strict = Source(STRICT)->m_kOwn.strict;
  s.technique = Source(TECHNIQUE)->m_kOwn.technique;
  s.backfaces = Source(BACKFACES)->m_kOwn.backfaces;
  s.depthBias = Source(BIAS)->m_kOwn.depthBias;
  s.useDefaultBias = Source(USE_DEFAULT)->m_kOwn.useDefaultBias;
  return s;
}

// The depth bias is locked while the default one is in use, and that switch may itself come from a
// master.
bool NiShadowGeneratorComponent::IsRowReadOnly(uint32_t row) const {
  return row == POINTER || (row == BIAS && Effective().useDefaultBias);
}
bool NiShadowGeneratorComponent::IsRowUnique(uint32_t row) const {
  return !Inheritable(row) || !m_pkMaster || (m_uiFlags & kUniqueBit[row]);
}
bool NiShadowGeneratorComponent::IsRowInheritable(uint32_t row) const { return Inheritable(row); }
bool NiShadowGeneratorComponent::IsRowCollection(uint32_t row) const {
  return row == CASTERS || row == RECEIVERS;
}
uint32_t NiShadowGeneratorComponent::GetRowElementCount(uint32_t row) const {
  if (row == CASTERS) return uint32_t(m_kCasters.size());
  if (row == RECEIVERS) return uint32_t(m_kReceivers.size());
  return 1;
}
// Shrinks a list; a count at or above the present size changes nothing. Places are cleared through
// SetValue so that the list's change flag is raised. SetValue also trims trailing nulls: cutting
// four entities to one clears places 1, 2 and 3, and the last of these calls leaves the list one
// long.
void NiShadowGeneratorComponent::SetRowElementCount(uint32_t row, uint32_t count) {
  std::vector<NiEntityInterface*>& list = row == CASTERS ? m_kCasters : m_kReceivers;
  for (uint32_t i = count; i < list.size(); ++i)
    SetValue(g_properties.GetName(row), static_cast<NiEntityInterface*>(nullptr), i);
  if (list.size() > count) list.resize(count);
}
bool NiShadowGeneratorComponent::CanResetRow(uint32_t row) const {
  return Inheritable(row) && m_pkMaster && (m_uiFlags & kUniqueBit[row]);
}

// Clearing the bit is enough to inherit again. The old value stays in m_kOwn, and if the master's
// differs, the next Update notices through SettingsChanged.
bool NiShadowGeneratorComponent::ResetProperty(const NiFixedString& name) {
  const int32_t row = Row(name);
  if (row < 0 || !CanResetRow(uint32_t(row))) return false;
  m_uiFlags &= ~kUniqueBit[row];
  return true;
}

// Stores one row and arranges for the generator to follow. The first test also turns away rows
// without a setting, which matters because the default case dereferences BoolOf. The unique bit is
// left to the callers, who set it afterwards.
void NiShadowGeneratorComponent::StoreOwn(uint32_t row, Settings from) {
  if (SameRow(row, m_kOwn, from)) return;
  switch (row) {
    case CAST:
      m_kOwn.cast = from.cast;
      // Switching casting on needs no flag: there is no generator at that point, and Update raises
      // the change flags when it makes one.
      if (!from.cast) DestroyGenerator();
      return;
    case SIZE:
      m_kOwn.sizeHint = from.sizeHint;
      // Update detects a new size by comparing the effective hint with m_kOwn. Once the value is
      // stored here the two agree, so the generator has to be dropped now for one of the new size
      // to be made.
      DestroyGenerator();
      return;
    case STRICT:
      m_kOwn.strict = from.strict;
      DestroyGenerator();
      return;
    case TECHNIQUE:
      m_kOwn.technique = from.technique;
      break;
    case BIAS:
      m_kOwn.depthBias = from.depthBias;
      break;
    default:
      *BoolOf(row, m_kOwn) = *BoolOf(row, from);
      break;
  }
  m_uiFlags |= SETTINGS_CHANGED;
}

// Returns false for an unknown name alone. A known row that was unique already, or cannot be
// inherited, gives true with made set to false.
bool NiShadowGeneratorComponent::MakePropertyUnique(const NiFixedString& name, bool& made) {
  const int32_t row = Row(name);
  if (row < 0) return false;
  made = Inheritable(uint32_t(row)) && m_pkMaster && !(m_uiFlags & kUniqueBit[row]);
  if (!made) return true;
  // The value answered now becomes the own one, even when the master
  // changed since the last update.
  StoreOwn(uint32_t(row), Effective());
  m_uiFlags |= kUniqueBit[row];
  return true;
}

// The new master gets its reference before the old one loses its own, so passing the same object
// again cannot free it in between.
void NiShadowGeneratorComponent::SetMaster(NiShadowGeneratorComponent* master) {
  if (master) master->AddReference();
  NiShadowGeneratorComponent* old = m_pkMaster;
  m_pkMaster = master;
  if (old) old->RemoveReference();
}

void NiShadowGeneratorComponent::SetMasterComponent(NiEntityComponentInterface* master) {
  if (!master) {
    // Before the master goes, its present answers are frozen into this component, so detaching
    // does not change what GetValue returns. Swapping one master for another skips this, and
    // inherited rows then take the new master's values.
    NiFixedStringSet names;
    GetPropertyNames(names);
    bool made = false;
    for (uint32_t i = 0; i < names.GetSize(); ++i) MakePropertyUnique(names.GetAt(i), made);
    SetMaster(nullptr);
    return;
  }
  auto* typed = dynamic_cast<NiShadowGeneratorComponent*>(master);
  if (!typed || typed == m_pkMaster || !NiMasterKeepsChainOpen(this, master)) return;
  SetMaster(typed);
}

// The copy takes the unique bits, own values and lists but not the generator, which its own Update
// has to build. With inherit set this component becomes its master; otherwise both have the same
// master.
NiEntityComponentInterface* NiShadowGeneratorComponent::Clone(bool inherit) {
  auto* clone = new NiShadowGeneratorComponent;
  clone->m_uiFlags = m_uiFlags;
  clone->m_kOwn = m_kOwn;
  clone->m_kCasters = m_kCasters;
  clone->m_kReceivers = m_kReceivers;
  clone->SetMaster(inherit ? this : m_pkMaster);
  return clone;
}

bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, bool& value, uint32_t index) {
  const int32_t row = Row(name);
  Settings s = Effective();
  bool* b = row >= 0 && index == 0 ? BoolOf(uint32_t(row), s) : nullptr;
  if (!b) return false;
  value = *b;
  return true;
}

// Setting the value already in effect succeeds without making the row unique, so it goes on
// following the master. If the master has Static Shadows off, setting false changes nothing here,
// while setting true stores it and sets bit 0x10. The setters for size, bias and technique follow
// the same pattern.
bool NiShadowGeneratorComponent::SetValue(const NiFixedString& name, const bool& value,
                                          uint32_t index) {
  const int32_t row = Row(name);
  Settings s = Effective();
  bool* b = row >= 0 && index == 0 ? BoolOf(uint32_t(row), s) : nullptr;
  if (!b) return false;
  if (*b == value) return true;
  *b = value;
  StoreOwn(uint32_t(row), s);
  m_uiFlags |= kUniqueBit[row];
  return true;
}

bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, uint16_t& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(SIZE)) return false;
  value = Effective().sizeHint;
  return true;
}

bool NiShadowGeneratorComponent::SetValue(const NiFixedString& name, const uint16_t& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(SIZE)) return false;
  Settings s = Effective();
  if (s.sizeHint == value) return true;
  s.sizeHint = value;
  StoreOwn(SIZE, s);
  m_uiFlags |= kUniqueBit[SIZE];
  return true;
}

bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, float& value, uint32_t index) {
  if (index != 0 || Row(name) != int32_t(BIAS)) return false;
  value = Effective().depthBias;
  return true;
}

bool NiShadowGeneratorComponent::SetValue(const NiFixedString& name, const float& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(BIAS)) return false;
  Settings s = Effective();
  if (s.depthBias == value) return true;
  s.depthBias = value;
  StoreOwn(BIAS, s);
  m_uiFlags |= kUniqueBit[BIAS];
  return true;
}

bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, NiFixedString& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(TECHNIQUE)) return false;
  value = Effective().technique;
  return true;
}

bool NiShadowGeneratorComponent::SetValue(const NiFixedString& name, const NiFixedString& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(TECHNIQUE)) return false;
  Settings s = Effective();
  if (s.technique == value) return true;
  s.technique = value;
  StoreOwn(TECHNIQUE, s);
  m_uiFlags |= kUniqueBit[TECHNIQUE];
  return true;
}

bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, NiObject*& value,
                                          uint32_t index) {
  if (index != 0 || Row(name) != int32_t(POINTER)) return false;
  value = m_spGenerator;
  return true;
}

// Reading past the end of a list gives a null entity and still succeeds.
bool NiShadowGeneratorComponent::GetValue(const NiFixedString& name, NiEntityInterface*& value,
                                          uint32_t index) {
  const int32_t row = Row(name);
  if (row != int32_t(CASTERS) && row != int32_t(RECEIVERS)) return false;
  const std::vector<NiEntityInterface*>& list = row == int32_t(CASTERS) ? m_kCasters : m_kReceivers;
  value = index < list.size() ? list[index] : nullptr;
  return true;
}

// Grows the list as needed, with nulls in the gap: setting place 3 of an empty list makes it four
// long. A null erases a place and trailing nulls are trimmed, so clearing place 3 again leaves it
// empty. A null beyond the end changes nothing and raises no flag.
bool NiShadowGeneratorComponent::SetValue(const NiFixedString& name,
                                          NiEntityInterface* const& value, uint32_t index) {
  const int32_t row = Row(name);
  if (row != int32_t(CASTERS) && row != int32_t(RECEIVERS)) return false;
  if (index >= MAX_LIST_SIZE) return false;
  std::vector<NiEntityInterface*>& list = row == int32_t(CASTERS) ? m_kCasters : m_kReceivers;
  if (index >= list.size()) {
    if (!value) return true;
    list.resize(index + 1, nullptr);
  }
  list[index] = value;
  while (!list.empty() && !list.back()) list.pop_back();
  m_uiFlags |= row == int32_t(CASTERS) ? CASTERS_CHANGED : RECEIVERS_CHANGED;
  return true;
}

// The flag covers changes made on this component; the comparison covers those of the master chain,
// which sends no notice.
bool NiShadowGeneratorComponent::SettingsChanged() const {
  if (m_uiFlags & SETTINGS_CHANGED) return true;
  const Settings s = Effective();
  for (uint32_t row = 0; row < ROW_COUNT; ++row)
    if (!SameRow(row, s, m_kOwn)) return true;
  return false;
}

// Undoes what Update set up. The pointer is cleared last because the steps before it still need
// the object. The effect is released only if it still points at this generator, so another one
// assigned to it since is left alone.
void NiShadowGeneratorComponent::DestroyGenerator() {
  if (!m_spGenerator) return;
  m_spGenerator->DetachAllUnaffectedCasterNodes();
  m_spGenerator->DetachAllUnaffectedReceiverNodes();
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager())
    manager->RemoveShadowGenerator(m_spGenerator);
  if (NiDynamicEffect* effect = m_spGenerator->GetAssignedDynamicEffect())
    if (effect->GetShadowGenerator() == m_spGenerator) effect->SetShadowGenerator(nullptr);
  m_spGenerator = nullptr;
}

// Starts from an emptied list, so entities removed since the last time disappear too. An entity
// without a scene root property is passed over, while one whose root is still null makes the
// result false. A root that is not an NiNode is skipped without counting as missing.
bool NiShadowGeneratorComponent::Exclude(const std::vector<NiEntityInterface*>& entities,
                                         bool casters) {
  if (casters)
    m_spGenerator->DetachAllUnaffectedCasterNodes();
  else
    m_spGenerator->DetachAllUnaffectedReceiverNodes();
  const NiFixedString& rootName = NiSceneRootPointerName();
  bool complete = true;
  for (NiEntityInterface* entity : entities) {
    if (!entity) continue;
    uint32_t count = 0;
    if (!entity->GetElementCount(rootName, count)) continue;
    for (uint32_t i = 0; i < count; ++i) {
      NiObject* root = nullptr;
      if (!entity->GetValue(rootName, root, i) || !root) {
        complete = false;
        continue;
      }
      if (auto* node = NiDynamicCast<NiNode>(root)) {
        if (casters)
          m_spGenerator->AttachUnaffectedCasterNode(node);
        else
          m_spGenerator->AttachUnaffectedReceiverNode(node);
      }
    }
  }
  return complete;
}

// Finds the effect, makes the generator if needed, applies settings, then rebuilds the exclusions.
// A missing root property or a root of another type is reported, but a null root returns quietly
// and leaves an existing generator as it is.
void NiShadowGeneratorComponent::Update(NiEntityPropertyInterface* owner, float,
                                        NiEntityErrorReporter* errors, NiAssetManager*) {
  if (!owner) return;
  const NiFixedString& rootName = NiSceneRootPointerName();
  NiObject* root = nullptr;
  if (!owner->GetValue(rootName, root, 0)) {
    if (errors) errors->ReportError(g_rootNotFound, g_empty, owner->GetName(), rootName);
    return;
  }
  if (!root) return;
  auto* effect = NiDynamicCast<NiDynamicEffect>(root);
  if (!effect) {
    if (errors) errors->ReportError(g_rootNotEffect, g_empty, owner->GetName(), rootName);
    return;
  }
  if (effect != m_spEffect) {
    DestroyGenerator();
    m_spEffect = effect;
  }
  const Settings s = Effective();
  // Catches changes that came down from a master; the setters have dropped the generator
  // themselves by now. Without a generator the call does nothing, so a lasting difference is
  // harmless.
  if (s.cast != m_kOwn.cast || s.sizeHint != m_kOwn.sizeHint || s.strict != m_kOwn.strict)
    DestroyGenerator();
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  if (!m_spGenerator && s.cast && manager) {
    m_spGenerator = new NiShadowGenerator(effect);
    manager->AddShadowGenerator(m_spGenerator);
    // A new generator has none of the settings or exclusions yet, so the three steps below all
    // have to run.
    m_uiFlags |= SETTINGS_CHANGED | CASTERS_CHANGED | RECEIVERS_CHANGED;
  }
  if (!m_spGenerator) return;
  if (SettingsChanged()) {
    NiShadowGenerator* g = m_spGenerator;
    g->SetBit(NiShadowGenerator::STATIC, s.isStatic);
    g->SetSizeHint(s.sizeHint);
    g->SetBit(NiShadowGenerator::STRICT_SIZE, s.strict);
    // The generator's bias-triple bit is its back-face flag: drawing back
    // faces calls for the other set of default biases.
    g->SetBit(NiShadowGenerator::BIAS_TRIPLE_A, s.backfaces);
    NiShadowTechnique* technique = nullptr;
    if (manager) {
      technique = manager->GetActiveShadowTechnique(s.technique);
      for (uint32_t i = 0; !technique && i < NiShadowManager::MAX_ACTIVE_TECHNIQUES; ++i)
        technique = manager->GetActiveShadowTechniqueSlot(i);
    }
    g->SetShadowTechnique(technique);
    // The default bias depends on the technique, the light kind and which faces are drawn: set 0
    // for back faces, set 1 otherwise. Without a technique, or for a kind outside its range, the
    // bias the generator already has stands in for the default.
    const uint32_t kind = g->GetLightKind();
    const bool known = technique && kind < NiShadowTechnique::KIND_COUNT;
    const float defaultBias =
        known ? technique->GetDefaultDepthBias(s.backfaces ? 0 : 1, kind) : g->GetDepthBias();
    g->SetDepthBias(s.useDefaultBias ? defaultBias : s.depthBias);
    // From here on m_kOwn records what the generator was given, inherited values included. The
    // unique bits are untouched, so inherited rows still follow the master.
    m_kOwn = s;
    m_uiFlags &= ~SETTINGS_CHANGED;
  }
  bool rebuilt = false;
  if (m_uiFlags & CASTERS_CHANGED) {
    rebuilt = true;
    // The flag stays up while an entity lacks its scene, so the next Update rebuilds the list
    // again.
    if (Exclude(m_kCasters, true)) m_uiFlags &= ~CASTERS_CHANGED;
  }
  if (m_uiFlags & RECEIVERS_CHANGED) {
    rebuilt = true;
    if (Exclude(m_kReceivers, false)) m_uiFlags &= ~RECEIVERS_CHANGED;
  }
  if (rebuilt) {
    m_spGenerator->SetBit(NiShadowGenerator::UPDATE_REQUESTED, true);
    if (!m_spGenerator->GetStatic()) m_spGenerator->MarkShadowMapsDirty();
  }
}
