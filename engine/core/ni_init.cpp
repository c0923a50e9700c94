/*
 * Starts and stops the engine around a table of library function pairs. NiInit installs the
 * allocator first, then runs the main library's hook, then the registered libraries in table
 * order; NiShutdown undoes this from the last started library back to the allocator. A running
 * count separates libraries already started from those merely registered, so a second NiInit
 * starts only the newcomers. The main library's own pair builds and releases the tables,
 * registries and defaults, behind a flag of its own.
 */
#include "engine/core/ni_init.h"
#include "engine/core/ni_init_control.h"

#include "engine/core/ni_point3.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_property_state.h"

#include "engine/core/ni_additional_geometry_data.h"
#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_bsp_node.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_screen_geometry.h"
#include "engine/core/ni_screen_polygon.h"
#include "engine/core/ni_screen_space_camera.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_class_tree.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_lod_node.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_persistent_src_texture_renderer_data.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_standard_allocator.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_strings_extra_data.h"
#include "engine/core/ni_switch_node.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/log.h"

namespace {
// Parallel to the shutdown table: the same index holds both halves of one library's pair. Either
// half may be null and is then skipped.
NiLibraryFunction g_libraryInit[NI_MAX_LIBRARIES];
NiLibraryFunction g_libraryShutdown[NI_MAX_LIBRARIES];
uint32_t g_libraryCount;
// Entries below this index have been started. It never passes g_libraryCount, and shutdown begins
// from it, so a library registered but not yet started is not shut down.
uint32_t g_librariesRun;
bool g_initialised;

// Null is allowed in either hook and means that step is skipped.
NiLibraryFunction g_mainInit = &NiMainLibraryInit;
NiLibraryFunction g_mainShutdown = &NiMainLibraryShutdown;

// Set only when NiInit was called without options. NiShutdown uses it to tell the engine's own
// allocator from one supplied by the caller.
NiInitOptions* g_ownedOptions = nullptr;
NiAllocator* g_installed = nullptr;
bool g_memoryInitialised = false;
// Separate from g_initialised, because the main library's functions are public and can be called
// without NiInit.
bool g_mainLibraryInitialised = false;

// Stream loaders of the main library: class name and the object it creates.
struct MainLoader {
  const char* name;
  // Several names share another class's creator: NiAutoNormalParticles makes an NiParticles,
  // NiClusterAccumulator an NiAlphaAccumulator and NiCollisionSwitch a plain NiNode. The name is
  // therefore not always the class of the object that comes back.
  NiStream::CreateFunction create;
};
// The names whose classes are built; the rest of the library's names join
// as their classes land.
const MainLoader kMainLoaders[] = {
    {"NiAdditionalGeometryData", &NiAdditionalGeometryData::CreateObject},
    {"NiAlphaAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiAlphaProperty", &NiAlphaProperty::CreateObject},
    {"NiAmbientLight", &NiAmbientLight::CreateObject},
    {"NiAutoNormalParticles", &NiParticles::CreateObject},
    {"NiAutoNormalParticlesData", &NiParticlesData::CreateObject},
    {"NiBillboardNode", &NiBillboardNode::CreateObject},
    {"NiBinaryExtraData", &NiBinaryExtraData::CreateObject},
    {"NiBooleanExtraData", &NiBooleanExtraData::CreateObject},
    {"NiBSPNode", &NiBSPNode::CreateObject},
    {"NiCamera", &NiCamera::CreateObject},
    {"NiClusterAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiCollisionSwitch", &NiNode::CreateObject},
    {"NiColorExtraData", &NiColorExtraData::CreateObject},
    {"NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject},
    {"NiDirectionalLight", &NiDirectionalLight::CreateObject},
    {"NiDitherProperty", &NiDitherProperty::CreateObject},
    {"NiExtraData", &NiExtraData::CreateObject},
    {"NiFloatExtraData", &NiFloatExtraData::CreateObject},
    {"NiFloatsExtraData", &NiFloatsExtraData::CreateObject},
    {"NiFogProperty", &NiFogProperty::CreateObject},
    {"NiIntegerExtraData", &NiIntegerExtraData::CreateObject},
    {"NiIntegersExtraData", &NiIntegersExtraData::CreateObject},
    {"NiLODNode", &NiLODNode::CreateObject},
    {"NiLines", &NiLines::CreateObject},
    {"NiLinesData", &NiLinesData::CreateObject},
    {"NiMaterialProperty", &NiMaterialProperty::CreateObject},
    {"NiNode", &NiNode::CreateObject},
    {"NiPalette", &NiPalette::CreateObject},
    {"NiParticles", &NiParticles::CreateObject},
    {"NiParticlesData", &NiParticlesData::CreateObject},
    {"NiPersistentSrcTextureRendererData", &NiPersistentSrcTextureRendererData::CreateObject},
    {"NiPixelData", &NiPixelData::CreateObject},
    {"NiPointLight", &NiPointLight::CreateObject},
    {"NiRangeLODData", &NiRangeLODData::CreateObject},
    {"NiRendererSpecificProperty", &NiRendererSpecificProperty::CreateObject},
    {"NiScreenElements", &NiScreenElements::CreateObject},
    {"NiScreenElementsData", &NiScreenElementsData::CreateObject},
    {"NiScreenGeometry", &NiScreenGeometry::CreateObject},
    {"NiScreenGeometryData", &NiScreenGeometryData::CreateObject},
    {"NiScreenLODData", &NiScreenLODData::CreateObject},
    {"NiScreenPolygon", &NiScreenPolygon::CreateObject},
    {"NiScreenSpaceCamera", &NiScreenSpaceCamera::CreateObject},
    {"NiShadeProperty", &NiShadeProperty::CreateObject},
    {"NiSkinData", &NiSkinData::CreateObject},
    {"NiSkinInstance", &NiSkinInstance::CreateObject},
    {"NiSkinPartition", &NiSkinPartition::CreateObject},
    {"NiSortAdjustNode", &NiSortAdjustNode::CreateObject},
    {"NiSourceCubeMap", &NiSourceCubeMap::CreateObject},
    {"NiSourceTexture", &NiSourceTexture::CreateObject},
    {"NiSpecularProperty", &NiSpecularProperty::CreateObject},
    {"NiSpotLight", &NiSpotLight::CreateObject},
    {"NiStencilProperty", &NiStencilProperty::CreateObject},
    {"NiStringExtraData", &NiStringExtraData::CreateObject},
    {"NiStringsExtraData", &NiStringsExtraData::CreateObject},
    {"NiSwitchNode", &NiSwitchNode::CreateObject},
    {"NiSwitchStringExtraData", &NiSwitchStringExtraData::CreateObject},
    {"NiTextureEffect", &NiTextureEffect::CreateObject},
    {"NiTexturingProperty", &NiTexturingProperty::CreateObject},
    {"NiTriShape", &NiTriShape::CreateObject},
    {"NiTriShapeData", &NiTriShapeData::CreateObject},
    {"NiTriShapeDynamicData", &NiTriShapeDynamicData::CreateObject},
    {"NiTriStrips", &NiTriStrips::CreateObject},
    {"NiTriStripsData", &NiTriStripsData::CreateObject},
    {"NiVectorExtraData", &NiVectorExtraData::CreateObject},
    {"NiVertWeightsExtraData", &NiVertWeightsExtraData::CreateObject},
    {"NiVertexColorProperty", &NiVertexColorProperty::CreateObject},
    {"NiWireframeProperty", &NiWireframeProperty::CreateObject},
    {"NiZBufferProperty", &NiZBufferProperty::CreateObject},
};
}  // namespace

// Registering only stores the pair. A library added after start-up waits for the next NiInit call,
// and the same pair given twice takes two slots and runs twice, so callers can ask
// NiIsLibraryRegistered first.
bool NiRegisterLibrary(NiLibraryFunction init, NiLibraryFunction shutdown) {
  if (g_libraryCount >= NI_MAX_LIBRARIES) {
    plat::Log("engine: library table full (%u); library not registered", NI_MAX_LIBRARIES);
    return false;
  }
  g_libraryInit[g_libraryCount] = init;
  g_libraryShutdown[g_libraryCount] = shutdown;
  ++g_libraryCount;
  return true;
}

// Belongs before NiInit: a change while the engine runs would make the new shutdown follow the old
// start.
void NiSetMainLibraryHooks(NiLibraryFunction init, NiLibraryFunction shutdown) {
  g_mainInit = init;
  g_mainShutdown = shutdown;
}

uint32_t NiGetRegisteredLibraryCount() { return g_libraryCount; }

// Only the start function identifies a library; its shutdown function plays no part in the match.
bool NiIsLibraryRegistered(NiLibraryFunction init) {
  for (uint32_t i = 0; i < g_libraryCount; ++i)
    if (g_libraryInit[i] == init) return true;
  return false;
}

bool NiClearRegisteredLibraries() {
  if (g_initialised) {
    plat::Log("engine: library table kept while the engine runs");
    return false;
  }
  // The whole table is wiped, not just the used slots, so no old function pointer stays behind.
  for (uint32_t i = 0; i < NI_MAX_LIBRARIES; ++i) g_libraryInit[i] = g_libraryShutdown[i] = nullptr;
  g_libraryCount = 0;
  g_librariesRun = 0;
  g_mainInit = &NiMainLibraryInit;
  g_mainShutdown = &NiMainLibraryShutdown;
  return true;
}

void NiInit(const NiInitOptions* options) {
  if (g_initialised) {
    // Changing allocators under a running engine would leave its tables with
    // one allocator and their growth with another; the running one stays.
    if (options && options->allocator != g_installed)
      plat::Log("engine: already started; the offered allocator is not installed");
    // Carries on where the last run stopped. With three libraries started and two added since,
    // only indices 3 and 4 run here. The count is read again on each turn, so a library registered
    // by another's start function is started too.
    for (; g_librariesRun < g_libraryCount; ++g_librariesRun)
      if (g_libraryInit[g_librariesRun]) g_libraryInit[g_librariesRun]();
    return;
  }
  if (!options) {
    // These options are kept until NiShutdown. Options passed by the caller are only read for
    // their allocator and not kept, so their record may be released once NiInit returns.
    g_ownedOptions = new NiInitOptions;
    g_ownedOptions->allocator = new NiStandardAllocator;
    g_ownedOptions->ownsAllocator = true;
    options = g_ownedOptions;
  }
  g_installed = options->allocator;
  // Must come before the main hook, whose tables and registries allocate; they have to be freed
  // later through the same allocator.
  NiSetAllocator(g_installed);
  // A null allocator in the options is passed on as it is, and the memory set-up is skipped for
  // it.
  if (!g_memoryInitialised && g_installed) {
    g_installed->Initialize();
    g_memoryInitialised = true;
  }
  if (g_mainInit) g_mainInit();
  // Set after the main library but before the others, so NiIsInitialised already answers true
  // inside their start functions.
  g_initialised = true;
  for (; g_librariesRun < g_libraryCount; ++g_librariesRun)
    if (g_libraryInit[g_librariesRun]) g_libraryInit[g_librariesRun]();
}

void NiShutdown() {
  // The decrement happens in the test, so a count of 3 visits 2, 1, 0 and a count of 0 visits
  // nothing. These libraries stop before the main one, whose services they may still need.
  for (uint32_t i = g_librariesRun; i-- > 0;)
    if (g_libraryShutdown[i]) g_libraryShutdown[i]();
  // The table itself is kept, so a later NiInit starts the same libraries again from index 0.
  g_librariesRun = 0;
  if (g_mainShutdown) g_mainShutdown();
  // Our own allocator is shut down with its deletion, once blocks that
  // outlive the engine have come back to it.
  if (g_memoryInitialised && g_installed && !g_ownedOptions) g_installed->Shutdown();
  // Cleared so that the next start initialises its allocator again, even if it is the same one.
  g_memoryInitialised = false;
  if (g_ownedOptions) {
    // Only our own allocator leaves with us; the game's stays installed for
    // the frees that follow engine shutdown.
    NiSetAllocator(nullptr);
    // The allocator is handed over here rather than deleted, as blocks may still be out. Deleting
    // the options record below does not touch it, since the record has only a plain pointer.
    NiDeleteAllocatorWhenEmpty(g_ownedOptions->allocator);
    delete g_ownedOptions;
    g_ownedOptions = nullptr;
  }
  g_installed = nullptr;
  g_initialised = false;
}

bool NiIsInitialised() { return g_initialised; }

NiInitOptions* CreateEngineStartupParams(NiAllocator* allocator) {
  auto* params = new NiInitOptions;
  params->allocator = allocator;
  // The caller keeps the allocator: releasing this record deletes the record alone.
  params->ownsAllocator = false;
  return params;
}

void ReleaseEngineStartupParams(NiInitOptions* params) {
  if (!params) return;
  // The allocator goes first, while the record that points to it still exists.
  if (params->ownsAllocator) delete params->allocator;
  delete params;
}

void ClearWord4() {}

void NiMainLibraryInit() {
  if (g_mainLibraryInitialised) return;
  // Set before the work starts, so a nested call during start-up returns at once instead of
  // building the tables twice.
  g_mainLibraryInitialised = true;
  // The string table is made first and destroyed last, so that everything built in between can
  // hold fixed strings for its whole life.
  NiFixedStringTable::Create();
  NiPoint3::InitSqrtTable();
  NiInstallBatchTransforms();
  // Loading links objects by kind, so the kind sets must exist before any load.
  NiClassTree::RegisterMissingRecords();
  // Runs after the missing records are added, because a class registered later would have no place
  // in the sets built here.
  NiClassRecord::BuildAncestorSets();
  NiStream::CreateLoaderRegistry();
  // Needs the registry created just above; from here on a stream can turn these class names into
  // objects.
  for (const MainLoader& l : kMainLoaders) NiStream::RegisterLoader(l.name, l.create);
  NiMaterial::CreateRegistry();
  NiTexture::ResetPlaceholderPixelFormat();
  NiTexturingProperty::CreateMapNames();
  NiTextureEffect::CreateTypeNames();
  NiShaderConstantNames::CreateTables();
  NiShaderSemantics::CreateTable();
  NiPropertyState::CreateDefaults();
  NiScreenGeometryElementPool::Create();
  // Replaces whatever converter is installed at this point, so an application sets its own after
  // start-up.
  NiImageConverter::CreateDefault();
  NiSingleShaderMaterialLibrary::CreateInstance();
}

void NiMainLibraryShutdown() {
  // Makes a shutdown without a start, or a second one, do nothing.
  if (!g_mainLibraryInitialised) return;
  g_mainLibraryInitialised = false;
  // Must happen while the loader registry still exists; it is destroyed further down.
  for (const MainLoader& l : kMainLoaders) NiStream::UnregisterLoader(l.name);
  // NiMainLibraryInit has no step that creates this default, so the release here has no partner
  // there.
  NiRenderListProcessor::ReleaseDefault();
  NiImageConverter::ReleaseImageConverter();
  NiSingleShaderMaterialLibrary::DestroyInstance();
  NiPropertyState::ReleaseDefaults();
  NiScreenGeometryElementPool::Destroy();
  NiTexture::ReleasePlaceholders();
  NiTexturingProperty::ReleaseMapNames();
  NiTextureEffect::ReleaseTypeNames();
  NiShaderConstantNames::ReleaseTables();
  NiShaderSemantics::ReleaseTable();
  // The renderer is let go before the material registry and the string table, so it can still
  // reach both while it closes.
  NiRenderer::ClearRenderer();
  NiMaterial::DestroyRegistry();
  NiStream::DestroyLoaderRegistry();
  NiPoint3::ShutdownSqrtTable();
  NiFixedStringTable::Destroy();
}
