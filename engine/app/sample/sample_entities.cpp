/*
 * Builds three entities over two loaded assets and then moves them through time. Build fills the
 * slots in a fixed order, base, follower, holder, since the follower takes the base as its source
 * entity. An asset that fails leaves its pointer null, and the later steps and Update work around
 * that. Errors from loading and updating go through one reporter, which adds to the count the
 * class hands out.
 */
#include "engine/app/sample/sample_entities.h"

#include "engine/animation/ni_actor_manager.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_inherited_transformation_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "platform/log.h"

namespace {
// The callers declare a property here before SetValue gives it a value.
void AddProperty(NiEntityComponentInterface* c, const NiFixedString& name, uint32_t type) {
  const NiFixedString& typeName = NiEntityProperty::GetTypeName(type);
  c->AddProperty(name, name, typeName, typeName, NiFixedString());
}
}  // namespace

// Counts first, then logs. A fixed string may hold a null pointer, which %s must not be given, so
// an empty text takes its place.
void NiSampleEntities::Reporter::ReportError(const NiFixedString& message,
                                             const NiFixedString& description,
                                             const NiFixedString& entity, const NiFixedString&) {
  ++*count;
  plat::Log("sample: entity '%s': %s (%s)", entity.c_str() ? entity.c_str() : "",
            message.c_str() ? message.c_str() : "", description.c_str() ? description.c_str() : "");
}

// The reporter reaches the count through a pointer into this object; the class cannot be copied,
// so the pointer never ends up aimed at another instance.
NiSampleEntities::NiSampleEntities() { m_kReporter.count = &m_uiReports; }

NiSampleEntities::~NiSampleEntities() {
  // The entities go first, while the scene, the actor and the asset manager they were updated with
  // still exist.
  for (NiInterfacePtr<NiEntityInterface>& e : m_aspEntities) e = nullptr;
  m_spActor = nullptr;
  m_spScene = nullptr;
  delete m_pkAssets;
}

bool NiSampleEntities::Build() {
  // The asset manager doubles as the mark that Build has run: a second call returns false and
  // changes nothing.
  if (!NiEntityLibraryIsInitialised() || m_pkAssets) return false;
  m_pkAssets = new NiDefaultAssetManager;
  bool all = true;

  NiParamsNIF scene;
  NiAVObject* root = nullptr;
  // Each step needs the one before it, so the chain stops at the first failure and m_spScene stays
  // null.
  if (scene.SetAssetPath(kSceneAsset) && m_pkAssets->LoadAsset(&scene, &m_kReporter) &&
      m_pkAssets->RetrieveAsset(&scene) && scene.GetSceneRoot(root)) {
    m_spScene = root;
  } else {
    all = false;
  }

  // The base: a place, and what it carries.
  auto* base = new NiGeneralEntity;
  m_aspEntities[0] = base;
  base->SetName("SampleBase");
  auto* place = new NiTransformationComponent;
  place->SetValue(NiFixedString("Translation"), NiPoint3(20.0f, 0.0f, 0.0f));
  base->AddComponent(place);
  auto* data = new NiGeneralComponent;
  data->SetName("Sample Data");
  base->AddComponent(data);
  AddProperty(data, NiSceneRootPointerName(), NiEntityProperty::PT_NIOBJECTPOINTER);
  // When the scene did not load, the property is still there and holds null.
  data->SetValue(NiSceneRootPointerName(), static_cast<NiObject*>(m_spScene.Get()));
  AddProperty(data, NiFixedString("Label"), NiEntityProperty::PT_STRING);
  data->SetValue(NiFixedString("Label"), NiFixedString("the engine scene"));

  // The follower: at the mover of the base's scene, in world space.
  auto* follower = new NiGeneralEntity;
  m_aspEntities[1] = follower;
  follower->SetName("SampleFollower");
  auto* follow = new NiInheritedTransformationComponent;
  follow->SetValue(NiFixedString("Source Entity"), static_cast<NiEntityInterface*>(base));
  follow->SetValue(NiFixedString("Attachment Point Name"), NiFixedString(kAttachmentPoint));
  follower->AddComponent(follow);

  // The actor's holder.
  auto* holder = new NiGeneralEntity;
  m_aspEntities[2] = holder;
  holder->SetName("SampleActor");
  auto* actorData = new NiGeneralComponent;
  actorData->SetName("Actor");
  holder->AddComponent(actorData);
  NiParamsKFM actor;
  if (actor.SetAssetPath(kActorAsset) && m_pkAssets->LoadAsset(&actor, &m_kReporter) &&
      m_pkAssets->RetrieveAsset(&actor) && actor.GetActorManager()) {
    m_spActor = actor.GetActorManager();
    m_spActor->SetDesiredSequence(1);
  } else {
    all = false;
  }
  // The actor's model is the holder's scene, as an actor's own component
  // would give it.
  AddProperty(actorData, NiSceneRootPointerName(), NiEntityProperty::PT_NIOBJECTPOINTER);
  // Without an actor the holder still gets the property, with a null root.
  actorData->SetValue(NiSceneRootPointerName(),
                      static_cast<NiObject*>(m_spActor ? m_spActor->GetModelRoot() : nullptr));
  if (!all) plat::Log("sample: the entities' assets could not all be loaded");
  return all;
}

void NiSampleEntities::Update(float time) {
  // The model and the actor move before the entities, so the follower finds its node at this
  // time's place and not the last one's.
  if (m_spScene) m_spScene->Update(time);
  if (m_spActor) m_spActor->Update(time);
  for (NiInterfacePtr<NiEntityInterface>& e : m_aspEntities)
    if (e) e->Update(nullptr, time, &m_kReporter, m_pkAssets);
}

// 0 before Build and 3 after it, even when an asset failed, because the entities are made either
// way.
uint32_t NiSampleEntities::GetEntityCount() const {
  uint32_t n = 0;
  for (const NiInterfacePtr<NiEntityInterface>& e : m_aspEntities)
    if (e) ++n;
  return n;
}

uint32_t NiSampleEntities::GetComponentCount() const {
  uint32_t n = 0;
  for (const NiInterfacePtr<NiEntityInterface>& e : m_aspEntities)
    if (e) n += e->GetComponentCount();
  return n;
}

void NiSampleEntities::CountAssets(uint32_t& loaded, uint32_t& clones) const {
  // Both results are set even when there is no asset manager yet.
  loaded = clones = 0;
  if (m_pkAssets) m_pkAssets->CountAssets(loaded, clones);
}

// Gives the origin until Build has made the follower.
NiPoint3 NiSampleEntities::GetFollowerTranslation() const {
  NiPoint3 p(0.0f, 0.0f, 0.0f);
  if (m_aspEntities[1]) m_aspEntities[1]->GetValue(NiFixedString("Translation"), p);
  return p;
}
