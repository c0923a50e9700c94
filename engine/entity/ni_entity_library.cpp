/*
 * Starts and stops the entity library with the engine and serves its lookups by name in between.
 * NiRegisterEntityLibrary puts the init and shutdown pair into the engine's library table. Init
 * sets up the static state and names of the classes, then fills three registries kept in globals;
 * shutdown drops the registries and releases those names. The getters and NiCreateEntityObject
 * read the same globals, so they have something to give only between init and shutdown.
 */
#include "engine/entity/ni_entity_library.h"

#include "engine/core/ni_init.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_gsa_streaming.h"
#include "engine/entity/ni_actor_component.h"
#include "engine/entity/ni_camera_component.h"
#include "engine/entity/ni_entity_placement.h"
#include "engine/entity/ni_inherited_transformation_component.h"
#include "engine/entity/ni_light_component.h"
#include "engine/entity/ni_scene_graph_component.h"
#include "engine/entity/ni_shadow_generator_component.h"
#include "engine/entity/ni_transformation_component.h"

namespace {
uint32_t g_users;
bool g_initialised;
// Neither init nor shutdown resets the two counts, and calls that do nothing are left out: init,
// init, shutdown, init gives 2 starts and 1 stop.
uint32_t g_starts;
uint32_t g_stops;
// The library holds one reference to each registry from init to shutdown.
NiFactoryRegistry* g_streaming;
NiFactoryRegistry* g_handlers;
NiFactoryRegistry* g_classes;
NiFixedString g_sceneRootPointer;

// The cast must come before the pointer becomes void*, because NiCreateEntityObject casts it back
// to NiEntityPropertyInterface*. If that base does not sit at the start of T, a void* made
// straight from T* would come back as a wrong address.
template <typename T>
void* CreateComponent() {
  return static_cast<NiEntityPropertyInterface*>(new T);
}
template <typename T>
void* CreateHandler() {
  return new T;
}

// Gives a type both ways of getting a handler: a create function for new ones and a ready instance
// for GetSharedInstance.
template <typename T>
void RegisterHandler(NiFactoryRegistry* registry, const char* type) {
  registry->RegisterCreateFunction(type, &CreateHandler<T>);
  // The shared instance is the registry's alone; it goes with the registry.
  auto* shared = new T;
  // A new object starts at count 0; this is the reference that the release function below gives
  // back.
  shared->IncRefCount();
  registry->RegisterSharedInstance(type, shared,
                                   [](void* p) { static_cast<NiAssetHandler*>(p)->DecRefCount(); });
}

// The classes the library creates by name, in registration order.
struct ClassRow {
  const char* name;
  NiFactoryRegistry::CreateFunction create;
};
const ClassRow kClasses[] = {
    {"NiActorComponent", &CreateComponent<NiActorComponent>},
    {"NiCameraComponent", &CreateComponent<NiCameraComponent>},
    {"NiGeneralComponent", &CreateComponent<NiGeneralComponent>},
    {"NiInheritedTransformationComponent", &CreateComponent<NiInheritedTransformationComponent>},
    {"NiLightComponent", &CreateComponent<NiLightComponent>},
    {"NiSceneGraphComponent", &CreateComponent<NiSceneGraphComponent>},
    {"NiShadowGeneratorComponent", &CreateComponent<NiShadowGeneratorComponent>},
    {"NiTransformationComponent", &CreateComponent<NiTransformationComponent>},
    {"NiGeneralEntity", &CreateComponent<NiGeneralEntity>},
};
}  // namespace

void NiRegisterEntityLibrary() {
  ++g_users;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiEntityLibraryInit))
    NiRegisterLibrary(&NiEntityLibraryInit, &NiEntityLibraryShutdown);
}

void NiEntityLibraryInit() {
  // A second run would overwrite the registry pointers and lose the references they hold.
  if (g_initialised) return;
  g_initialised = true;
  ++g_starts;
  NiGeneralEntity::StaticInit();
  g_streaming = new NiFactoryRegistry;
  g_streaming->IncRefCount();
  g_handlers = new NiFactoryRegistry;
  g_handlers->IncRefCount();
  g_classes = new NiFactoryRegistry;
  g_classes->IncRefCount();
  g_sceneRootPointer = "Scene Root Pointer";
  NiEntityPlacement::CreateNames();
  NiActorComponent::StaticInit();
  NiCameraComponent::StaticInit();
  NiInheritedTransformationComponent::StaticInit();
  NiLightComponent::StaticInit();
  NiSceneGraphComponent::StaticInit();
  NiShadowGeneratorComponent::StaticInit();
  NiTransformationComponent::StaticInit();
  NiGeneralComponent::StaticInit();
  // The type names come after the components' StaticInit, so a class cannot store a type's name
  // during its own StaticInit.
  NiEntityProperty::CreateNames();
  NiNIFAssetHandler::StaticInit();
  NiKFMAssetHandler::StaticInit();
  NiKFAssetHandler::StaticInit();
  // Must come before GSAFormatName() is read as the registration key below.
  NiGSACreateNames();
  g_streaming->RegisterCreateFunction(GSAFormatName().c_str(), []() -> void* {
    return static_cast<NiSceneFileStreaming*>(new NiGSAStreaming);
  });
  // Held as the base type, so the stored void* is the NiSceneFileStreaming* that the release
  // function casts back to.
  NiSceneFileStreaming* gsa = new NiGSAStreaming;
  gsa->IncRefCount();
  g_streaming->RegisterSharedInstance(GSAFormatName().c_str(), gsa, [](void* p) {
    static_cast<NiSceneFileStreaming*>(p)->DecRefCount();
  });
  RegisterHandler<NiKFAssetHandler>(g_handlers, "KF");
  RegisterHandler<NiNIFAssetHandler>(g_handlers, "NIF");
  RegisterHandler<NiKFMAssetHandler>(g_handlers, "KFM");
  for (const ClassRow& row : kClasses) g_classes->RegisterCreateFunction(row.name, row.create);
}

void NiEntityLibraryShutdown() {
  // Without a matching init the registry pointers are null, and the loop below would dereference
  // them.
  if (!g_initialised) return;
  g_initialised = false;
  ++g_stops;
  NiGeneralEntity::StaticShutdown();
  // If the library held the last reference, the registry's destructor runs here and releases the
  // shared instances, before the handler classes' StaticShutdown further down.
  for (NiFactoryRegistry** r : {&g_streaming, &g_handlers, &g_classes}) {
    (*r)->DecRefCount();
    *r = nullptr;
  }
  g_sceneRootPointer = NiFixedString();
  NiEntityPlacement::ReleaseNames();
  NiActorComponent::StaticShutdown();
  NiCameraComponent::StaticShutdown();
  NiInheritedTransformationComponent::StaticShutdown();
  NiLightComponent::StaticShutdown();
  NiSceneGraphComponent::StaticShutdown();
  NiShadowGeneratorComponent::StaticShutdown();
  NiTransformationComponent::StaticShutdown();
  NiGeneralComponent::StaticShutdown();
  NiEntityProperty::ReleaseNames();
  NiNIFAssetHandler::StaticShutdown();
  NiKFMAssetHandler::StaticShutdown();
  NiKFAssetHandler::StaticShutdown();
  NiGSAReleaseNames();
}

bool NiEntityLibraryIsInitialised() { return g_initialised; }
uint32_t NiEntityLibraryStartCount() { return g_starts; }
uint32_t NiEntityLibraryStopCount() { return g_stops; }

// These getters add no reference; a caller that keeps a registry past shutdown needs its own.
NiFactoryRegistry* GetEntityCompFactory() { return g_classes; }
NiFactoryRegistry* GetExternalAssetHandlerFactory() { return g_handlers; }
NiFactoryRegistry* GetEntityStreamingFactory() { return g_streaming; }

NiEntityPropertyInterface* NiCreateEntityObject(const char* className) {
  NiFactoryRegistry::CreateFunction create = nullptr;
  // Null covers three cases: the library is stopped, the name is unknown, or it was registered
  // with a null function.
  if (!g_classes || !g_classes->GetCreateFunction(className, create) || !create) return nullptr;
  return static_cast<NiEntityPropertyInterface*>(create());
}

// Refers to the global itself, so a kept reference sees the name go empty at shutdown.
const NiFixedString& NiSceneRootPointerName() { return g_sceneRootPointer; }
