/*
 * Loads the NIF file named by a path, keeps its root, places it at the owner's transformation and
 * hands it to culling. The path may come from a chain of masters; the root does not, as each
 * component loads its own. Update compares the effective path with m_kPath, the one last loaded or
 * set, so a change anywhere up the chain is noticed on the next update. GatherVisible only uses
 * what Update has left behind.
 */
#include "engine/entity/ni_scene_graph_component.h"

#include "engine/core/ni_culling_process.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_entity_master.h"
#include "engine/entity/ni_entity_placement.h"
#include "engine/entity/ni_entity_rendering_context.h"

namespace {
enum Row : int32_t { PATH, ROOT };
const NiFixedPropertyRow kRows[] = {
    {"NIF File Path", NiEntityProperty::PT_STRING, "The path to a NIF file to use for the entity.",
     "NIF Filename"},
    {"Scene Root Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr, nullptr, true},
};
NiFixedProperties g_properties(kRows, 2);
NiFixedString g_className;
NiFixedString g_componentName;
NiFixedString g_loadFailed;
NiFixedString g_notAnObject;
}  // namespace

const NiUniqueID NiSceneGraphComponent::ms_kTemplateID{
    0xA8, 0x85, 0x41, 0x29, 0xFD, 0x24, 0xA6, 0x47, 0xA8, 0x78, 0x02, 0xC4, 0x3E, 0x7E, 0xCD, 0xBD};

void NiSceneGraphComponent::StaticInit() {
  g_loadFailed = "NIF file load failed.";
  g_notAnObject = "Root object at index 0 in NIF file is not an NiAVObject.";
  g_className = "NiSceneGraphComponent";
  g_componentName = "Scene Graph";
  g_properties.Create();
}

void NiSceneGraphComponent::StaticShutdown() {
  g_loadFailed = g_notAnObject = g_className = g_componentName = NiFixedString();
  g_properties.Release();
}

NiSceneGraphComponent::~NiSceneGraphComponent() { SetMaster(nullptr); }

const NiFixedProperties& NiSceneGraphComponent::Properties() const { return g_properties; }
NiFixedString NiSceneGraphComponent::GetClassName() { return g_className; }
NiFixedString NiSceneGraphComponent::GetName() { return g_componentName; }

bool NiSceneGraphComponent::IsRowReadOnly(uint32_t row) const { return row == ROOT; }
// Without a master there is nothing to inherit from, so the path counts as the component's own
// even with PATH_UNIQUE down.
bool NiSceneGraphComponent::IsRowUnique(uint32_t row) const {
  return row == ROOT || !m_pkMaster || (m_ucFlags & PATH_UNIQUE);
}
bool NiSceneGraphComponent::IsRowInheritable(uint32_t row) const { return row == PATH; }
bool NiSceneGraphComponent::IsRowAssetPath(uint32_t row) const { return row == PATH; }
bool NiSceneGraphComponent::CanResetRow(uint32_t row) const {
  return row == PATH && m_pkMaster && (m_ucFlags & PATH_UNIQUE);
}

// Climbs until a component has its own path or has no master. If this one and its master both
// inherit, the master's master answers. The loop ends only because SetMasterComponent refuses
// rings.
NiFixedString NiSceneGraphComponent::EffectivePath() const {
  const NiSceneGraphComponent* c = this;
  while (!(c->m_ucFlags & PATH_UNIQUE) && c->m_pkMaster) c = c->m_pkMaster;
  return c->m_kPath;
}

bool NiSceneGraphComponent::ResetProperty(const NiFixedString& name) {
  if (Row(name) != PATH || !CanResetRow(PATH)) return false;
  // Only the flag drops. The old path and root stay until Update sees that the inherited path
  // differs, so a reset to the same path loads nothing.
  m_ucFlags &= uint8_t(~PATH_UNIQUE);
  return true;
}

bool NiSceneGraphComponent::MakePropertyUnique(const NiFixedString& name, bool& made) {
  const int32_t row = Row(name);
  if (row < 0) return false;
  // False is returned only for an unknown name. A known property that is already its own, or the
  // scene root, succeeds with made set to false.
  made = row == PATH && m_pkMaster && !(m_ucFlags & PATH_UNIQUE);
  if (!made) return true;
  // The value the property answers now becomes its own, even when the
  // master changed since the last update; a root loaded from an older path
  // goes so the next update loads the right one.
  const NiFixedString path = EffectivePath();
  if (path != m_kPath) {
    m_kPath = path;
    m_spSceneRoot = nullptr;
    m_ucFlags &= uint8_t(~LOAD_FAILED);
  }
  m_ucFlags |= PATH_UNIQUE;
  return true;
}

void NiSceneGraphComponent::SetMaster(NiSceneGraphComponent* master) {
  // The new master is counted before the old one is released, so passing the current master again
  // cannot destroy it in between.
  if (master) master->AddReference();
  NiSceneGraphComponent* old = m_pkMaster;
  m_pkMaster = master;
  if (old) old->RemoveReference();
}

void NiSceneGraphComponent::SetMasterComponent(NiEntityComponentInterface* master) {
  if (!master) {
    NiFixedStringSet names;
    GetPropertyNames(names);
    bool made = false;
    // Must run while the master is still set: MakePropertyUnique reads the inherited path through
    // it and does nothing without one.
    for (uint32_t i = 0; i < names.GetSize(); ++i) MakePropertyUnique(names.GetAt(i), made);
    SetMaster(nullptr);
    return;
  }
  auto* typed = dynamic_cast<NiSceneGraphComponent*>(master);
  if (!typed || typed == m_pkMaster || !NiMasterKeepsChainOpen(this, master)) return;
  SetMaster(typed);
}

NiEntityComponentInterface* NiSceneGraphComponent::Clone(bool inherit) {
  auto* clone = new NiSceneGraphComponent;
  // An inheriting clone starts with no path of its own and follows this component. Otherwise it
  // becomes a sibling with the same master, flags and path. The root is copied in neither case.
  if (inherit) {
    clone->SetMaster(this);
  } else {
    clone->SetMaster(m_pkMaster);
    clone->m_ucFlags = m_ucFlags;
    clone->m_kPath = m_kPath;
  }
  return clone;
}

void NiSceneGraphComponent::GetRequiredPropertyNames(NiFixedStringSet& names) {
  NiEntityPlacement::AppendRequiredNames(names);
}

bool NiSceneGraphComponent::GetValue(const NiFixedString& name, NiFixedString& value,
                                     uint32_t index) {
  if (index != 0 || Row(name) != PATH) return false;
  value = EffectivePath();
  return true;
}

bool NiSceneGraphComponent::SetValue(const NiFixedString& name, const NiFixedString& value,
                                     uint32_t index) {
  if (index != 0 || Row(name) != PATH) return false;
  // Writing the value already in effect leaves an inherited path inherited; only a different one
  // sets PATH_UNIQUE.
  if (value == EffectivePath()) return true;
  m_kPath = value;
  m_spSceneRoot = nullptr;
  m_ucFlags = uint8_t((m_ucFlags & ~LOAD_FAILED) | PATH_UNIQUE);
  return true;
}

bool NiSceneGraphComponent::GetValue(const NiFixedString& name, NiObject*& value, uint32_t index) {
  if (index != 0 || Row(name) != ROOT) return false;
  value = m_spSceneRoot;
  return true;
}

void NiSceneGraphComponent::Update(NiEntityPropertyInterface* owner, float time,
                                   NiEntityErrorReporter* errors, NiAssetManager* assets) {
  const NiFixedString path = EffectivePath();
  // Loads when the path has changed, or when there is no root and no failure on record.
  if (path != m_kPath || (!m_spSceneRoot && !(m_ucFlags & LOAD_FAILED))) {
    m_kPath = path;
    m_spSceneRoot = nullptr;
    // An empty path, or loading being unavailable, is no failure: nothing is reported and
    // LOAD_FAILED is not set.
    const bool hasText = path.Exists() && path.c_str()[0] != '\0';
    if (hasText && assets && assets->IsLoadingEnabled()) {
      NiParamsNIF params;
      NiAVObject* root = nullptr;
      if (params.SetAssetPath(path) && assets->LoadAsset(&params, errors) &&
          assets->RetrieveAsset(&params) && params.GetSceneRoot(root) && root) {
        m_spSceneRoot = root;
        if (NiEntityPlacement::HasControllers(root))
          m_ucFlags |= ANIMATED;
        else
          m_ucFlags &= uint8_t(~ANIMATED);
        // Brings the fresh scene up to date at time 0, so its bounds, properties and effects are
        // ready even if no placement is applied below.
        root->Update(0.0f, true);
        root->UpdateNodeBound();
        root->UpdateProperties();
        root->UpdateEffects();
      } else {
        // Keeps a bad path from being loaded and reported again on each update; setting another
        // path clears it.
        m_ucFlags |= LOAD_FAILED;
        if (errors)
          errors->ReportError(g_loadFailed, path, owner ? owner->GetName() : NiFixedString(),
                              g_properties.GetName(PATH));
        return;
      }
    }
  }
  if (!m_spSceneRoot) return;
  NiEntityPlacement::Values placement;
  if (NiEntityPlacement::Read(owner, placement, errors) &&
      NiEntityPlacement::Apply(m_spSceneRoot, placement)) {
    // A moved root needs its whole tree updated. If the placement was not applied, only an
    // animated scene has work left, and a static one is skipped.
    m_spSceneRoot->Update(time, true);
    return;
  }
  if (m_ucFlags & ANIMATED) m_spSceneRoot->UpdateSelected(time);
}

void NiSceneGraphComponent::GatherVisible(NiEntityRenderingContext* context,
                                          NiEntityErrorReporter*) {
  if (!m_spSceneRoot || !context || !context->m_pkCullingProcess) return;
  NiCullingProcess* culler = context->m_pkCullingProcess;
  culler->Process(context->m_pkCamera, m_spSceneRoot, culler->GetVisibleSet());
}
