/*
 * Keeps a light's settings as named properties and mirrors them into an engine light that Update
 * builds when there is none. A setter finds its row by name, stores the value and raises a flag;
 * Update then copies over the groups whose flag is up, attaches the light to the scenes of the
 * listed entities and places it from the owner's transformation. Changing the type or clearing an
 * affected entity acts on the live light at once instead. StaticInit must run before the first
 * component is made, because the constructor takes its default type from a table filled there.
 */
#include "engine/entity/ni_light_component.h"

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_node.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_entity_placement.h"

namespace {
// The values are indices into kRows, so both must keep the same order. The three colors must also
// stay adjacent, since the color accessors subtract AMBIENT to get an array index.
enum Row : uint32_t {
  TYPE,
  DIMMER,
  AMBIENT,
  DIFFUSE,
  SPECULAR,
  ATTEN_CONSTANT,
  ATTEN_LINEAR,
  ATTEN_QUADRATIC,
  OUTER,
  INNER,
  EXPONENT,
  AFFECTED,
  DIRECTION,
  ROOT,
  ROW_COUNT
};
const NiFixedPropertyRow kRows[] = {
    {"Light Type", NiEntityProperty::PT_STRING, "The type of light.", "Light Type"},
    {"Dimmer", NiEntityProperty::PT_FLOAT, "The relative intensity of the light."},
    {"Color (Ambient)", NiEntityProperty::PT_COLOR, "The ambient color of the light."},
    {"Color (Diffuse)", NiEntityProperty::PT_COLOR, "The diffuse color of the light."},
    {"Color (Specular)", NiEntityProperty::PT_COLOR, "The specular color of the light."},
    {"Attenuation (Constant)", NiEntityProperty::PT_FLOAT,
     "The constant distance attenuation factor for the light."},
    {"Attenuation (Linear)", NiEntityProperty::PT_FLOAT,
     "The linear distance attenuation factor for the light."},
    {"Attenuation (Quadratic)", NiEntityProperty::PT_FLOAT,
     "The quadratic distance attenuation factor for the light."},
    {"Spot Angle (Outer)", NiEntityProperty::PT_FLOAT,
     "The angle of the spot light's outer cone. Objects outside of this cone will not receive "
     "any light from the spot light."},
    {"Spot Angle (Inner)", NiEntityProperty::PT_FLOAT,
     "The angle of the spot light's inner cone. Objects inside of this cone will receive the "
     "full contribution from the spot light."},
    {"Spot Exponent", NiEntityProperty::PT_FLOAT,
     "The angular attenuation factor for the spot light."},
    {"Affected Entities", NiEntityProperty::PT_ENTITYPOINTER,
     "Entities that the light will affect."},
    {"Direction", NiEntityProperty::PT_POINT3, "The wold-space direction of the light."},
    {"Scene Root Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr, nullptr, true},
};
NiFixedProperties g_properties(kRows, ROW_COUNT);
NiFixedString g_className;
NiFixedString g_componentName;
NiFixedString g_types[4];  // Ambient, Directional, Point, Spot
NiFixedString g_badType;
NiFixedString g_spotAngle;

// The float rows in the order the component keeps them.
constexpr uint32_t kFloatRows[7] = {DIMMER, ATTEN_CONSTANT, ATTEN_LINEAR, ATTEN_QUADRATIC,
                                    OUTER,  INNER,          EXPONENT};
// Maps a row to its place in m_afFloats: OUTER is row 8 and sits in slot 4. A row that holds no
// float gives -1, which the accessors turn into a refusal.
int32_t FloatSlot(int32_t row) {
  for (int32_t i = 0; i < 7; ++i)
    if (int32_t(kFloatRows[i]) == row) return i;
  return -1;
}
// The result is the position in the table StaticInit fills, and the switch in Update depends on
// that order: 0 ambient, 1 directional, 2 point, 3 spot.
int32_t TypeIndex(const NiFixedString& type) {
  for (int32_t i = 0; i < 4; ++i)
    if (g_types[i] == type) return i;
  return -1;
}
void UpdateEffectsOf(NiNode* node) {
  if (node) node->UpdateEffects();
}
}  // namespace

const NiUniqueID NiLightComponent::ms_kTemplateID{0x18, 0x26, 0x0F, 0xD9, 0xF0, 0xE1, 0x8A, 0x4D,
                                                  0x91, 0xEF, 0x47, 0xE8, 0x20, 0xE8, 0x7E, 0xFE};

void NiLightComponent::StaticInit() {
  g_className = "NiLightComponent";
  g_componentName = "Light";
  g_properties.Create();
  const char* types[4] = {"Ambient", "Directional", "Point", "Spot"};
  for (uint32_t i = 0; i < 4; ++i) g_types[i] = types[i];
  g_badType = "The specified light type is not valid.";
  g_spotAngle = "Spot Angle";
}

void NiLightComponent::StaticShutdown() {
  g_className = g_componentName = g_badType = g_spotAngle = NiFixedString();
  for (NiFixedString& t : g_types) t = NiFixedString();
  g_properties.Release();
}

NiLightComponent::NiLightComponent() : m_kType(g_types[3]) {}

const NiFixedProperties& NiLightComponent::Properties() const { return g_properties; }
NiFixedString NiLightComponent::GetClassName() { return g_className; }
NiFixedString NiLightComponent::GetName() { return g_componentName; }
bool NiLightComponent::IsRowReadOnly(uint32_t row) const { return row == DIRECTION || row == ROOT; }
bool NiLightComponent::IsRowCollection(uint32_t row) const { return row == AFFECTED; }
uint32_t NiLightComponent::GetRowElementCount(uint32_t row) const {
  return row == AFFECTED ? uint32_t(m_kAffected.size()) : 1;
}
// Only shrinks the list. Slots from count upward are cleared through SetValue, so a live light
// lets go of those entities' scenes before the slots disappear.
void NiLightComponent::SetRowElementCount(uint32_t, uint32_t count) {
  for (uint32_t i = count; i < m_kAffected.size(); ++i)
    SetValue(g_properties.GetName(AFFECTED), static_cast<NiEntityInterface*>(nullptr), i);
  // Clearing also pops trailing empty slots, so the list can already be shorter than count: [A,
  // null, B] cut to 2 ends as [A]. The test keeps resize from growing it again.
  if (m_kAffected.size() > count) m_kAffected.resize(count);
}

void NiLightComponent::GetRequiredPropertyNames(NiFixedStringSet& names) {
  NiEntityPlacement::AppendRequiredNames(names);
}

// Copies settings and the entity list but neither the light nor the flags. The clone builds its
// own light on its first Update, which raises both change flags. The inherit argument has no
// effect.
NiEntityComponentInterface* NiLightComponent::Clone(bool) {
  auto* clone = new NiLightComponent;
  clone->m_kType = m_kType;
  for (uint32_t i = 0; i < 7; ++i) clone->m_afFloats[i] = m_afFloats[i];
  for (uint32_t i = 0; i < 3; ++i) clone->m_akColors[i] = m_akColors[i];
  clone->m_kAffected = m_kAffected;
  return clone;
}

// Asks the entity for its current scene roots and takes the light off each one that is a node. An
// entity without the scene root property is left alone.
void NiLightComponent::DetachScenesOf(NiEntityInterface* entity) {
  if (!entity || !m_spLight) return;
  const NiFixedString& rootName = NiSceneRootPointerName();
  uint32_t count = 0;
  if (!entity->GetElementCount(rootName, count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    NiObject* root = nullptr;
    if (!entity->GetValue(rootName, root, i)) continue;
    if (auto* node = NiDynamicCast<NiNode>(root)) {
      m_spLight->DetachAffectedNode(node);
      node->UpdateEffects();
    }
  }
}

void NiLightComponent::DropLight() {
  if (!m_spLight) return;
  // The list is copied first because detaching empties the light's own. The effects are refreshed
  // only after the detach, so that the nodes no longer count this light.
  const NiDynamicEffect::NodeList nodes = m_spLight->GetAffectedNodeList();
  m_spLight->DetachAllAffectedNodes();
  for (NiNode* node : nodes) UpdateEffectsOf(node);
  m_spLight = nullptr;
}

bool NiLightComponent::GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index) {
  if (index != 0 || Row(name) != int32_t(TYPE)) return false;
  value = m_kType;
  return true;
}

bool NiLightComponent::SetValue(const NiFixedString& name, const NiFixedString& value,
                                uint32_t index) {
  if (index != 0 || Row(name) != int32_t(TYPE) || TypeIndex(value) < 0) return false;
  if (value == m_kType) return true;
  m_kType = value;
  m_ucFlags &= uint8_t(~TYPE_ERROR);
  // An engine light cannot change its class, so the old one goes and the next Update builds the
  // new kind. Setting the same type again returns earlier and keeps the light.
  DropLight();
  return true;
}

bool NiLightComponent::GetValue(const NiFixedString& name, float& value, uint32_t index) {
  const int32_t slot = index == 0 ? FloatSlot(Row(name)) : -1;
  if (slot < 0) return false;
  value = m_afFloats[slot];
  return true;
}

bool NiLightComponent::SetValue(const NiFixedString& name, const float& value, uint32_t index) {
  if (index != 0) return false;
  auto store = [this](int32_t slot, float v) {
    // An unchanged value raises no flag, which spares the next Update from pushing the settings
    // again.
    if (m_afFloats[slot] == v) return;
    m_afFloats[slot] = v;
    m_ucFlags |= SETTINGS_CHANGED;
  };
  // This name has no row of its own and sets both cones: 30 stores 30 as the outer angle and 0 as
  // the inner one.
  if (name.Exists() && name == g_spotAngle) {
    store(FloatSlot(OUTER), value);
    store(FloatSlot(INNER), 0.0f);
    return true;
  }
  const int32_t slot = FloatSlot(Row(name));
  if (slot < 0) return false;
  store(slot, value);
  return true;
}

bool NiLightComponent::GetValue(const NiFixedString& name, NiColor& value, uint32_t index) {
  const int32_t row = Row(name);
  if (index != 0 || row < int32_t(AMBIENT) || row > int32_t(SPECULAR)) return false;
  // AMBIENT is row 2, so the specular color, row 4, is read from index 2.
  value = m_akColors[row - AMBIENT];
  return true;
}

bool NiLightComponent::SetValue(const NiFixedString& name, const NiColor& value, uint32_t index) {
  const int32_t row = Row(name);
  if (index != 0 || row < int32_t(AMBIENT) || row > int32_t(SPECULAR)) return false;
  if (!(m_akColors[row - AMBIENT] == value)) {
    m_akColors[row - AMBIENT] = value;
    m_ucFlags |= SETTINGS_CHANGED;
  }
  return true;
}

bool NiLightComponent::GetValue(const NiFixedString& name, NiPoint3& value, uint32_t index) {
  if (index != 0 || Row(name) != int32_t(DIRECTION)) return false;
  // The first column of the world rotation is where the light's own X axis points, as of the
  // light's last update. Before a light exists the answer is the zero vector, not a failure.
  value = m_spLight ? m_spLight->GetWorldRotate().GetColumn(0) : NiPoint3(0.0f, 0.0f, 0.0f);
  return true;
}

bool NiLightComponent::GetValue(const NiFixedString& name, NiObject*& value, uint32_t index) {
  if (index != 0 || Row(name) != int32_t(ROOT)) return false;
  value = m_spLight;
  return true;
}

bool NiLightComponent::GetValue(const NiFixedString& name, NiEntityInterface*& value,
                                uint32_t index) {
  if (Row(name) != int32_t(AFFECTED)) return false;
  // An index past the end still succeeds and answers null, because trailing empty slots are not
  // stored.
  value = index < m_kAffected.size() ? m_kAffected[index] : nullptr;
  return true;
}

bool NiLightComponent::SetValue(const NiFixedString& name, NiEntityInterface* const& value,
                                uint32_t index) {
  if (Row(name) != int32_t(AFFECTED) || index >= MAX_AFFECTED) return false;
  // Must come before the slot is overwritten, as the old pointer is needed to find the scenes to
  // detach.
  if (m_spLight && !value && index < m_kAffected.size()) DetachScenesOf(m_kAffected[index]);
  if (index >= m_kAffected.size()) {
    // Clearing a slot that does not exist is already done, so the list does not grow for it. A
    // real entity at index 5 of a list of 2 grows it to 6, with slots 2 to 4 null.
    if (!value) return true;
    m_kAffected.resize(index + 1, nullptr);
  }
  m_kAffected[index] = value;
  while (!m_kAffected.empty() && !m_kAffected.back()) m_kAffected.pop_back();
  // Only an added entity needs the rebuild in Update. A cleared one was detached above, or there
  // was no light to detach it from.
  if (value) m_ucFlags |= AFFECTED_CHANGED;
  return true;
}

void NiLightComponent::Update(NiEntityPropertyInterface* owner, float time,
                              NiEntityErrorReporter* errors, NiAssetManager*) {
  // TYPE_ERROR stops the build from being tried and reported on each update; it stays up until
  // SetValue accepts a different type.
  if (!m_spLight && !(m_ucFlags & TYPE_ERROR)) {
    switch (TypeIndex(m_kType)) {
      case 0:
        m_spLight = new NiAmbientLight;
        break;
      case 1:
        m_spLight = new NiDirectionalLight;
        break;
      case 2:
        m_spLight = new NiPointLight;
        break;
      case 3:
        m_spLight = new NiSpotLight;
        break;
      default:
        if (errors)
          errors->ReportError(g_badType, m_kType, owner ? owner->GetName() : NiFixedString(),
                              g_properties.GetName(TYPE));
        m_ucFlags |= TYPE_ERROR;
        return;
    }
    // A new light knows none of the stored values, so both groups are pushed in this same update.
    m_ucFlags |= SETTINGS_CHANGED | AFFECTED_CHANGED;
    m_spLight->Update(0.0f);
  }
  if (!m_spLight) return;
  if (m_ucFlags & SETTINGS_CHANGED) {
    NiLight* light = m_spLight;
    auto color = [](const NiColor& c) { return NiLightColor{c.r, c.g, c.b}; };
    light->SetDimmer(m_afFloats[0]);
    light->SetAmbientColor(color(m_akColors[0]));
    light->SetDiffuseColor(color(m_akColors[1]));
    light->SetSpecularColor(color(m_akColors[2]));
    // The revision rises by the number of setters called in each block. A light that passes both
    // casts below gains 4 + 3 + 3 = 10, one that passes neither gains 4.
    light->IncRevisionID(4);
    if (auto* point = NiDynamicCast<NiPointLight>(light)) {
      point->SetConstantAttenuation(m_afFloats[1]);
      point->SetLinearAttenuation(m_afFloats[2]);
      point->SetQuadraticAttenuation(m_afFloats[3]);
      light->IncRevisionID(3);
    }
    if (auto* spot = NiDynamicCast<NiSpotLight>(light)) {
      spot->SetSpotAngle(m_afFloats[4]);
      spot->SetInnerSpotAngle(m_afFloats[5]);
      spot->SetSpotExponent(m_afFloats[6]);
      light->IncRevisionID(3);
    }
    m_ucFlags &= uint8_t(~SETTINGS_CHANGED);
  }
  if (m_ucFlags & AFFECTED_CHANGED) {
    // Starts from an empty list instead of comparing old and new. The former nodes are refreshed
    // too, so that a scene no longer listed loses the light.
    const NiDynamicEffect::NodeList former = m_spLight->GetAffectedNodeList();
    m_spLight->DetachAllAffectedNodes();
    for (NiNode* node : former) UpdateEffectsOf(node);
    const NiFixedString& rootName = NiSceneRootPointerName();
    bool complete = true;
    for (NiEntityInterface* entity : m_kAffected) {
      uint32_t count = 0;
      if (!entity || !entity->GetElementCount(rootName, count)) continue;
      for (uint32_t i = 0; i < count; ++i) {
        NiObject* root = nullptr;
        entity->GetValue(rootName, root, i);
        if (!root) {
          // The entity has a scene root property but no scene yet, perhaps because its own update
          // has not loaded one.
          complete = false;
          continue;
        }
        if (auto* node = NiDynamicCast<NiNode>(root)) {
          m_spLight->AttachAffectedNode(node);
          node->UpdateEffects();
        }
      }
    }
    // With a root still absent the flag stays up, and the whole list is attached afresh on each
    // update until the roots are there.
    if (complete) m_ucFlags &= uint8_t(~AFFECTED_CHANGED);
  }
  NiEntityPlacement::Values placement;
  // The light's world transform is recomputed only when the placement was both read and applied.
  if (NiEntityPlacement::Read(owner, placement, errors) &&
      NiEntityPlacement::Apply(m_spLight, placement))
    m_spLight->Update(time);
}
