/*
 * Brings the game up in stages, steps it once per update, restarts it and takes it down, mostly by
 * calling other subsystems in a fixed order. Start-up runs through InitialiseOnce,
 * InitialiseOnceAfterRenderer, Initialise and StartScripts, each building on what the stage before
 * it made. A restart pairs ShutDownForRestart with ReInitialise, which reset the state of one
 * playthrough and keep the loaded level data. Process divides a frame into steps that run even
 * while paused and steps that a pause stops. The memory purges at the end share a lock and a
 * re-entry guard, because they can be called from inside one another.
 */
#include "app/game.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "acttree/action_tree_services.h"
#include "ai/ai_services.h"
#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/dock_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/path_network.h"
#include "ai/population/patrol_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/population/cover_manager.h"
#include "ai/population/population_manager.h"
#include "ai/population/spawner_manager.h"
#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "app/core/pad_buttons.h"
#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/demo_phases.h"
#include "app/shell_trace.h"
#include "app/headless_run.h"
#include "app/game_loop.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "app/movie_player.h"
#include "app/game_logic.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/entities/safe_ref.h"
#include "world/entities/object_data.h"
#include "world/entities/accessories.h"
#include "world/entities/door_manager.h"
#include "world/entities/rides.h"
#include "world/entities/surface_effect_table.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_store.h"
#include "world/collision/surface_data.h"
#include "world/entities/sphere_probe.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/loading/file_loader.h"
#include "world/region/area_transitions.h"
#include "world/region/leaf_effect_areas.h"
#include "world/entities/occlusion.h"
#include "world/region/dat_manager.h"
#include "world/region/liquids.h"
#include "world/models/model_info.h"
#include "world/entities/entity.h"
#include "world/entities/placeable.h"
#include "world/entities/world.h"
#include "app/loading_screen.h"
#include "app/prop_hierarchies.h"
#include "app/win_main.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_init.h"
#include "frontend/front_end.h"
#include "frontend/screens/save_screens.h"
#include "frontend/front_end_textures.h"
#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/stats.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_weapons.h"
#include "hud/hud_items.h"
#include "hud/hud_manager.h"
#include "peds/clothing_manager.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "world/entities/pools.h"
#include "render/world_markers.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/sky.h"
#include "render/zelko_main.h"
#include "script/script_mgr.h"
#include "services/effect_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/minigame_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_game_mgr.h"
#include "story/conversations/conversation_mgr.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"

// Nonzero while DrasticTidyUpMemory runs, so that a call made from one of its own steps returns at
// once instead of recursing.
uint8_t CGame::s_drasticTidyUpGuard = 0;
// Holds up to 63 characters and the terminator; Initialise cuts a longer name to fit and logs it.
char CGame::s_levelName[64] = {};
// Real milliseconds the last streaming step took. Process writes it and, later in the same frame,
// turns it into the flag it gives the population manager.
uint32_t CGame::s_lastStreamingUpdateMs = 0;
// When nonzero, stands in for the heap's own figure in DrasticTidyUpMemory. A value of 400000, for
// instance, forces the collision reload whatever the heap holds, and 0 means the heap is asked.
uint32_t CGame::s_largestFreeBlockOverride = 0;

// The order matters: a name's position is the index its package is registered under, and entry 0
// is the package searched for the resident groups. Inserting a name in the middle shifts the index
// of all those after it.
const char* const kStandardHierarchies[kStandardHierarchyCount] = {
    "ANIM\\MAINPED",  "ANIM\\BROCKETL", "ANIM\\SLINGSH",  "ANIM\\SPUDG",    "ANIM\\BIKE",
    "ANIM\\BATON",    "ANIM\\ANIFOOTY", "ANIM\\RAT_PED",  "ANIM\\BBGUN",    "ANIM\\ANIBBALL",
    "ANIM\\COPBIKE",  "ANIM\\SCOOTER",  "ANIM\\UMBRELLA", "ANIM\\BOLTCUTT", "ANIM\\SIAMESE",
    "ANIM\\WBALLOON", "ANIM\\BANANA",   "ANIM\\SK8BOARD"};
// Looked up in the first standard package alone; a name not found there is passed over without
// stopping start-up.
const char* const kResidentMainPedGroups[kResidentMainPedGroupCount] = {"C_Player", "NPC_Cher",
                                                                        "Grap"};

namespace {
// Recursive: a purge that allocates may run out of memory and be asked by
// the heap, on the same thread, to purge again.
std::recursive_mutex g_purgeLock;
// Read and written only under g_purgeLock. It is 0 while the animation memory is being compacted.
uint8_t g_purgeFinished = 1;
// The pad-button combination that dumps streaming information acts once per
// press; this remembers that it is held.
bool g_dumpComboHeld = false;
// The texture slot named "generic", or -1 when there is none. Initialise sets it and ShutDown
// deletes the slot, so the index has to outlive both calls.
int g_genericSlot = -1;
// The instance made from the motion-control model in InitialiseOnce. It is held from then on and
// given back in ResetGameState.
AM_RenObj g_motionControlModel;
// Redraws the loading screen between set-up steps.
void RefreshLoadingScreen() { ShowLoadingScreen(nullptr, nullptr, nullptr); }
// Redraws the fade overlay (throttled) between restart steps.
void RefreshFadeOverlay() { DrawFadeOverlay(true, false); }
}  // namespace

// --- Once-only initialisation ------------------------------------------------------------------

bool CGame::InitialiseOnce() {
  // First stage of start-up. Its only false result comes from a missing main camera; a package or
  // model that fails to load further down is skipped and the stage still returns true.
  SHELL_STEP(CreateTxdStore());
  SHELL_STEP(CreateRenderObjectLists());

  // Everything after this needs the camera, so a null one ends start-up before fonts, front end or
  // animations are touched.
  g_pMainCamera = SHELL_STEP(CreateMainCamera(640, 480, true));
  if (!g_pMainCamera) return false;
  // The visible range runs from 0.9 to 2000 units. Bringing the near plane much closer to zero
  // would cost depth precision across the whole range.
  SHELL_STEP(SetFarClip(g_pMainCamera, 2000.0f));
  SHELL_STEP(RwCamera::SetNearClipPlane(g_pMainCamera, 0.9f));
  // The ratio matches the camera's size above: 640 / 480 = 1.3333. Change one and the other has to
  // follow, or the picture is stretched.
  SHELL_STEP(SetProjection(g_pMainCamera, nullptr, 0.7f, 1.3333334f));

  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    SHELL_STEP(LoadFonts());
  }
  // The one call in this stage that names a text and a picture, the picture chosen by movie
  // language and screen shape. The refreshes in later stages pass nulls and leave that choice
  // alone.
  SHELL_STEP(ShowLoadingScreen(
      "Loading the Game", "",
      GetLoadingPictureName(CPreferences::s_record.movieLanguage, g_bWidescreen != 0)));
  SHELL_STEP_AS("PrepareScreenEffectSlots", svc::Effects().PrepareScreenEffectSlots());
  SHELL_STEP(CreateSharedScratchObjects());
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    SHELL_STEP(HUDManager::Initialise());
    SHELL_STEP(LoadFontStyles());
    InstallFrontEndScreens();
    SHELL_STEP(InitialiseFrontEnd());
  }

  // Stays null if the first standard package cannot be loaded; the resident groups further down
  // are then skipped.
  AM_Hierarchy* group0 = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimManager);
    SHELL_STEP(AM_Manager::Initialise());
    int propCount;
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      // Read before anything is loaded because the group directory is sized once for both kinds.
      // With the eighteen standard packages and, say, 200 props, it gets 218 entries.
      propCount = ReadPropHierarchyCount();
      SHELL_STEP(CStreaming::InitAnimGroupDirectory(propCount + kStandardHierarchyCount));
    }
    for (int i = 0; i < kStandardHierarchyCount; ++i) {
      AM_Hierarchy* package = nullptr;
      // Zero means success. A package that fails leaves its own index unregistered, and the later
      // ones keep theirs, because the loop counter and not a running count is used.
      if (SHELL_STEP(AM_Manager::LoadHierarchy(true, kStandardHierarchies[i], &package, nullptr)) ==
          0) {
        SHELL_STEP(CStreaming::RegisterAnimPackage(package, i));
        // Keeps the main ped package, the one that holds the resident groups looked up below.
        if (i == 0) group0 = package;
      }
    }
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      SHELL_STEP(LoadPropHierarchies(propCount));
    }
    SHELL_STEP(AM_Manager::CacheHierarchy("ANIM\\MOT_CTRL.HXD"));
    SHELL_STEP(AM_Manager::LoadModelList("models\\peds\\MXDs.MGR"));
    SHELL_STEP(AM_Manager::LoadModelList("models\\objects\\MXDs.MGR"));
    SHELL_STEP(AM_Manager::LoadModelList("models\\vehicles\\MXDs.MGR"));
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      SHELL_STEP(AM_Manager::LoadModelList("models\\wprops\\MXDs.MGR"));
    }
    SHELL_STEP(AM_Manager::LoadModelList("models\\accssory\\MXDs.MGR"));
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimation);
    // Groups, not animations, by name: each made resident and kept.
    for (const char* name : kResidentMainPedGroups) {
      int32_t index = -1;
      // The null test comes first, so a missing package is never searched; `index` is used only
      // after a successful find has filled it.
      if (group0 && group0->FindAnimGroup(name, &index))
        SHELL_STEP(AM_Manager::RegisterAnimation(group0, index, nullptr));
    }
    // The motion-control model, loaded with its scene and hierarchy and kept,
    // so joint constraints find it loaded and can make their instances.
    AM_Model* control = nullptr;
    // Each step relies on the one before: the file has to load before its hierarchy is attached,
    // and the instance is made only when both returned 0 and `control` has been filled in.
    if (SHELL_STEP(AM_Manager::LoadModelFile("MODELS\\MOT_CTRL.MXD")) == 0 &&
        SHELL_STEP(AM_Manager::LoadModelWithHierarchy("MODELS\\MOT_CTRL", 0, true, &control)) == 0)
      SHELL_STEP(AM_Manager::CreateModel(&g_motionControlModel, 0, control, 0, false));
  }
  return true;
}

void CGame::InitialiseOnceAfterRenderer() {
  // Second stage, run once. The effect system is created before its data is read, and
  // FinishEffectSetup closes the sequence, so a further effect file belongs between those two.
  SHELL_STEP_AS("EffectSystem::Create", svc::Effects().CreateEffectSystem());
  // The index is not kept: the reference taken here holds for the whole run, and ShutDown drops
  // the slot along with the others through ReleaseAllTxdSlots.
  const int icons = CTxdStore::FindOrAddSlot("LoadingIcon");
  SHELL_STEP(CTxdStore::LoadSlotFile(icons, "TXD/liNA.NFT"));
  SHELL_STEP(CTxdStore::AddSlotRef(icons));
  SHELL_STEP_AS("LoadEffectTextures", svc::Effects().LoadEffectTextures("TXD/Effects.NFT"));

  SHELL_STEP_AS("DefinitionCountLoader", svc::Effects().LoadDefinitionCount("Config/FxDefCnt.ct"));
  SHELL_STEP_AS("StoreLoader", svc::Effects().LoadEffectStore("Config/FxStore.st"));
  SHELL_STEP_AS("EffectDefinitionLoader",
                svc::Effects().LoadEffectDefinitions("Config/Effects.bft"));
  SHELL_STEP_AS("FinishEffectSetup", svc::Effects().FinishEffectSetup());

  // The skip flag is cleared only after this movie returns, so a skip meant for it does not carry
  // over to later ones.
  SHELL_STEP(GetMoviePlayer().Play("Movies\\Halvorn.wmv", 2));
  g_bSkipMovies = 0;

  SHELL_STEP(ShowLoadingScreen(nullptr, "stuff after the legal screen", nullptr));
  SHELL_STEP(ZelkoMain::LoadAllShaders());

  SHELL_STEP(CSurfaceEffectTable::Load());
  SHELL_STEP(LoadHardness("Config\\Dat\\Hardness.dat"));
  SHELL_STEP_AS("LoadCollisionStepEffects",
                svc::Effects().LoadCollisionStepEffects("Config/Dat/ColStpEf.dat"));
  SHELL_STEP(InitialiseSpecialEffects());
  SHELL_STEP(LoadGeneralTable());

  // The pools are made here and nowhere in ReInitialise, so they last across restarts. ShutDown
  // frees them only after the world and its entities have gone.
  SHELL_STEP(CPools::Initialise());
  SHELL_STEP(CFrameTimer::Initialise());
  SHELL_STEP(CColModel::InitialiseBuiltInModels());

  SHELL_STEP_AS("HandlingManager::Initialise", svc::Vehicles().InitialiseHandling());
  SHELL_STEP(LoadSurfaceTable("Config\\Dat\\SURFACE.DAT"));
  // This and the minigame set-up below are repeated in ReInitialise, because a restart does not
  // come back through this stage and would otherwise inherit the last game's settings.
  SHELL_STEP(ClearTimeCycleOverride());
  SHELL_STEP_AS("MinigameSetUp", svc::Minigames().MinigameSetUp());
}

// --- Game-wide initialise
// -------------------------------------------------------------------------

void CGame::Initialise(const char* levelFileName) {
  // Third stage: sets up the stores and managers, loads the level files into them and then starts
  // what depends on the loaded data. The repeated refreshes between steps keep the loading screen
  // drawn, since no frames run meanwhile.
  SHELL_STEP(ShowLoadingScreen("Loading the Game", nullptr, nullptr));
  SHELL_STEP(CMissionMgr::Load("MissionBank", "Act/Missions.act"));
  // A null name becomes an empty one. A long one is cut by snprintf, which always terminates: 70
  // characters come in and the first 63 are kept.
  std::snprintf(s_levelName, sizeof s_levelName, "%s", levelFileName ? levelFileName : "");
  // The test is `>=` because the terminator needs a byte too: 63 characters fit, 64 do not.
  if (levelFileName && std::strlen(levelFileName) >= sizeof s_levelName)
    plat::Log("level name '%s' longer than %zu characters, cut", levelFileName,
              sizeof s_levelName - 1);

  SHELL_STEP(CMatrixLinkList::Init());
  {
    ScopedMemoryTag tag(MemoryTagName::kGameInitialise);
    SHELL_STEP(DATManager::Initialise());
    SHELL_STEP(CreateAreaPopulationPool());
    SHELL_STEP_AS("CreateAreaAmbientVehiclePool", svc::Vehicles().CreateAreaAmbientVehiclePool());
  }
  SHELL_STEP(RefreshLoadingScreen());
  // Only ShutDown deletes the path manager, so one that already exists is kept instead of being
  // replaced.
  if (!PathManager::Exists()) SHELL_STEP(PathManager::Create());
  SHELL_STEP(InitSphereProbe());
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    SHELL_STEP(RefreshLoadingScreen());
    // Kept in a static, unlike the particle slot's index below, because ShutDown deletes this slot
    // by number.
    g_genericSlot = CTxdStore::FindOrAddSlot("generic");
    SHELL_STEP(CreateEmptyDictionary(g_genericSlot));
    SHELL_STEP(CTxdStore::AddSlotRef(g_genericSlot));
    SHELL_STEP(RefreshLoadingScreen());
    const int particle = CTxdStore::FindOrAddSlot("particle");
    SHELL_STEP(CTxdStore::LoadSlotFile(particle, "TXD/PARTICLE.NFT"));
    SHELL_STEP(CTxdStore::AddSlotRef(particle));
    // Made current after the particle slot has been filled, so that "generic" is the dictionary
    // the rest of set-up goes on with.
    SHELL_STEP(CTxdStore::MakeCurrent(g_genericSlot));
    SHELL_STEP(RefreshLoadingScreen());
  }
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(g_GameLogic.Init());
  SHELL_STEP(InitSafeReferences());
  SHELL_STEP(RefreshLoadingScreen());
  // The camera object needs its render camera before it is reset. ReInitialise keeps the same
  // order, and Process attaches it again before each camera step.
  SHELL_STEP(TheCamera.AttachCamera(g_pMainCamera));
  SHELL_STEP(TheCamera.Reset());
  SHELL_STEP_AS("ResetImpactRings", svc::Effects().ResetImpactRings());
  SHELL_STEP(CreateMirrorCamera());
  SHELL_STEP(AreaTransitionManager::Reset());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CPathNetwork::Reset());
  SHELL_STEP(ResetWeather());
  SHELL_STEP(ResetWeatherZones());
  SHELL_STEP(COcclusion::Init());
  // The collision store, the world and the placement store below are all set up before the two
  // LoadLevel calls, which bring in the level's data.
  SHELL_STEP(CColStore::Initialise());
  SHELL_STEP(RefreshLoadingScreen());
  {
    ScopedMemoryTag tag(MemoryTagName::kWorldSetUp);
    SHELL_STEP(CWorld::Initialise());
    SHELL_STEP(CIplStoreI::Initialise());
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    SHELL_STEP(InitialiseLegacyParticles());
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimation);
    SHELL_STEP(CCutsceneMgr::Initialise());
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kLevelLoad);
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(InitModelIndices());
    // The model table has to be in place before the level files are loaded, as they are what fills
    // in the models the later steps look up by name.
    SHELL_STEP(CModelInfo::Initialise());
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CPickups::Init());
    SHELL_STEP_AS("ResetCarGenerators", svc::Vehicles().ResetCarGenerators());
    SHELL_STEP(ResetCollectibles());
    SHELL_STEP(ClearConditionList(&g_GlobalConditionList));
    SHELL_STEP(ResetCheatManager());
    SHELL_STEP(RefreshLoadingScreen());
    // Added before CStreaming::Init further down, which loads the directory.
    SHELL_STEP(CdStreamAddImage("Stream/world.img"));
    SHELL_STEP(CreatePedTypeData());
    SHELL_STEP(RefreshLoadingScreen());
    // The shared data goes in first and the named level on top of it, so the level can count on
    // the defaults being there.
    SHELL_STEP(CFileLoader::LoadLevel("Config/Dat/default.dat"));
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CFileLoader::LoadLevel(s_levelName));
    SHELL_STEP(LoadPedStats());
    SHELL_STEP(RefreshLoadingScreen());
    {
      ScopedMemoryTag audio(MemoryTagName::kAudio);
      // The bank manager comes up before the audio manager, and the area change after both.
      SHELL_STEP(cSNDAudioManager::InitialiseBankManager());
      SHELL_STEP(RefreshLoadingScreen());
      SHELL_STEP(cSNDAudioManager::Initialise());
      // No transition runs into the starting area, so the banks hear of it here.
      SHELL_STEP_AS("cSNDBankManager::ChangeArea", BankManager().ChangeArea());
      // Runs once both audio parts are up. Its counterpart, beforeAudioShutdown, is called in
      // ShutDown while they still are.
      SHELL_STEP(RunDemoPhase(&DemoPhases::audioStarted));
      SHELL_STEP(RefreshLoadingScreen());
    }
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CObjectData::Initialise("Config\\Dat\\OBJECT.DAT"));
    SHELL_STEP(RefreshLoadingScreen());
    {
      ScopedMemoryTag world(MemoryTagName::kWorldSetUp);
      // Streamed scripts take their slots while the directory loads.
      SHELL_STEP(RegisterStreamedScriptHandler());
      // Has to precede CStreaming::Init for the same reason as the script handler: the directory
      // load gives streamed items their slots.
      SHELL_STEP(CLipSyncTable::RegisterStreamedKind());
      SHELL_STEP(CStreaming::Init());
      // Needs the level's models, so it follows LoadLevel. The result is negative when no such
      // model exists, and the two directory entries are then left out.
      const int player = CModelInfo::LookUpModelIndex("player");
      if (player >= 0) {
        SHELL_STEP(CStreaming::AddDirectoryEntryForItem(player, "player"));
        // The same model item is given a second directory entry, so it can be found under either
        // name.
        SHELL_STEP(CStreaming::AddDirectoryEntryForItem(player, "B_Buzz"));
      }
    }
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CFrameTimer::Update(false));
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP_AS("LoadInfoMarkerTextures", svc::Effects().LoadInfoMarkerTextures());
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CAccessoryManager::LoadPairs("Config/Dat/accssory.dat"));
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP_AS("WeaponAccessoryPedPairLoader",
                  svc::Weapons().LoadAccessoryPedPairs("Config/Dat/acswpn.dat"));
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP_AS("MatchLookupToIndex", svc::Weapons().MatchLookupToIndex());
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CLiquidManager::Load("Config/Dat/liquids.dat"));
    SHELL_STEP(RefreshLoadingScreen());
    SHELL_STEP(CVehicleModelInfo::LoadVehicleColours());
  }
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CPathNetwork::LoadGrids("GRIDS.dat"));
  SHELL_STEP(RefreshLoadingScreen());
  // Emptied before the scripts get their first pass in StartScripts, which is followed by the
  // first lookup of the player ped here.
  SHELL_STEP(CPlayerSlot::Clear());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(TheCamera.SetDefaultFOV());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CWorldStreaming::RequestWheelModels());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CWorldStreaming::RequestBigBuildings());
  SHELL_STEP(RefreshLoadingScreen());
  // The requests above only ask for models; this call brings them in, before the ped and weapon
  // set-up that follows.
  SHELL_STEP(CStreaming::LoadAllRequestedModels(false));
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CStreaming::LoadAllRequestedModels(false));
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CPed::Initialise());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CCoverManager::Init());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(LoadMirrors("Config\\Dat\\mirrors.dat"));
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(FindBigBuildings());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CExcluderManager::Load());
  SHELL_STEP(RefreshLoadingScreen());
  // The radar and the HUD inventory are both optional, so each is set up only when it exists.
  if (RadarExists()) SHELL_STEP(InitialiseRadar());
  SHELL_STEP(RefreshLoadingScreen());
  if (HUDInventoryExists()) SHELL_STEP(LoadHUDInventoryTextures());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP_AS("CWeapon::InitialiseWeapons", svc::Weapons().InitialiseWeapons());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP_AS("CWeapon::RegisterCB", svc::Weapons().RegisterWeaponCallbacks());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CAccessoryManager::Initialise());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CPAnimModelInfo::InitPropButes());
  SHELL_STEP(ResetHUDComponent());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(cHUDItems::Init());
  BuildHudWeaponList();  // the weapon selector's lists; not a traced step
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CGameCompletionMgr::Initialise());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CAttitudeManager::Initialise());
  SHELL_STEP(CreatePOIStore());
  SHELL_STEP(CPopulationManager::Initialise());
  SHELL_STEP(CPatrolPathManager::Initialise());
  SHELL_STEP(CreateSpawnerManager());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CDockManager::Initialise());
  SHELL_STEP(CreateStimulusManager());
  SHELL_STEP(CreateUnlockStore());
  SHELL_STEP(ResetSchoolRules());
  SHELL_STEP(RefreshLoadingScreen());
  {
    ScopedMemoryTag tag(MemoryTagName::kAmbientEffects);
    SHELL_STEP_AS("CAmbientVehicles::Initialise", svc::Vehicles().InitialiseAmbientVehicles());
  }
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(InitialiseCoronas());
  CSky::Init();           // the stars, the moon's settings and its mask; not a traced step
  CWorldMarkers::Init();  // the marker models and icon textures; not a traced step
  SHELL_STEP(LoadShadowTextures());
  SHELL_STEP_AS("LoadCrosshairTextures", svc::Weapons().LoadCrosshairTextures());
  SHELL_STEP(LoadSkidTexture());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CStats::Initialise());
  CBulletinBoard::Clear();  // scripts post the messages again; not a traced step
  SHELL_STEP(ResetFiveSlotPedManager());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(SurfaceDataMgr::Initialise());
  SHELL_STEP(CClothingManager::Reset());
  SHELL_STEP(CDoorManager::Reset());
  SHELL_STEP(RefreshLoadingScreen());
  // ReInitialise passes the same value. Keep the two equal, or a restarted game would begin with a
  // different clock from a fresh one.
  SHELL_STEP(CGameClock::Initialise(20000));
  SHELL_STEP(LoadMoonAndStars());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(InitialiseFlashLights());
  SHELL_STEP_AS("ResetGarages", svc::Vehicles().ResetGarages());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CModelInfo::SetupPropActionTrees());
  SHELL_STEP(RefreshLoadingScreen());
  // Runs last, with the whole level loaded but before StartScripts has set up the script manager.
  // Whatever the demo places here is therefore already in the world when the first script pass
  // runs.
  SHELL_STEP(RunDemoPhase(&DemoPhases::gameStarted));
}

void CGame::StartScripts() {
  // Last stage of start-up. It runs once, after Initialise, and not on a restart: ReInitialise has
  // its own script start, and the tables dropped at the end here are not built again.
  SHELL_STEP(CColStore::GenerateAllBoundingBoxes());
  SHELL_STEP(RefreshLoadingScreen());
  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    SHELL_STEP(CScriptMgr::Initialise());
  }
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CModelInfo::LoadDefaultPropActFiles());
  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    // The first script pass takes true, where the per-frame call in Process takes false. It comes
    // after the default prop action files, so scripts find those loaded.
    SHELL_STEP(CScriptMgr::Update(true));
  }
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP_AS("LoadZoomMasks", svc::Effects().LoadZoomMasks());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(LoadStopSigns("StopSigns.dat"));
  SHELL_STEP(RefreshLoadingScreen());
  // The banks are bound before the player's action tree is reset on the next line, since the tree
  // is to start from the bound banks. ReInitialise keeps this order as well.
  SHELL_STEP(BindGlobalActionBanks());
  SHELL_STEP(CPed::ResetActionTree(FindPlayerPed()));
  SHELL_STEP(RefreshLoadingScreen());
  // Second run of this step: Initialise did it before the default prop action files were loaded
  // and the banks bound, so it is repeated now that they are.
  SHELL_STEP(CModelInfo::SetupPropActionTrees());
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(CWalkableMeshQueryService::Initialize());
  SHELL_STEP(RefreshLoadingScreen());
  // The lookup tables are let go last. A start-up step that still needs them has to be added above
  // this line.
  SHELL_STEP(CModelInfo::DropIndex());
  SHELL_STEP(ReleaseTxdNameTable());
  g_bSystemReady = 0;
}

// --- Per-frame update
// ----------------------------------------------------------------------------------

void CGame::Process() {
  // Pad events go out first, so the front end, the game logic and the streaming-dump combination
  // below all work from this frame's input.
  SHELL_STEP(DispatchAllPadEvents());
  SHELL_STEP(CCutsceneMgr::Update());
  // The headless run counts every update, menus or not, so its limit holds.
  StepHeadlessRun();
  // The menus wait during a read failure, and during a loaded cutscene unless it allows the front
  // end. With no cutscene loaded, the second flag does not matter.
  if (!CFrameTimer::m_readFailurePause &&
      (!CCutsceneMgr::s_dataLoaded || CCutsceneMgr::s_allowsFrontEnd))
    SHELL_STEP(ProcessFrontEnd());
  const FrontEndState& fe = CurrentFrontEnd();
  // Finds the one screen the player is looking at: the pause menu's own state wins, then an open
  // screen under an active pause menu, and -1 stands for neither.
  const int32_t saveScreen = fe.pauseMenuShowing                   ? fe.pauseMenuState
                             : fe.pauseMenuActive && fe.screenOpen ? fe.currentScreen
                                                                   : -1;
  // Sits outside the pause test further down because these screens belong to the pause menu. Moved
  // into that branch, saving and loading would stall while the menu is up.
  if ((saveScreen == kPauseMenuLoad || saveScreen == kPauseMenuPhotoAlbum ||
       saveScreen == kPauseMenuSave) &&
      CSaveGameMgr::Exists())
    SHELL_STEP(CSaveGameMgr::Process());
  SHELL_STEP(g_GameLogic.Update());

  // All three have to be down together. The values are compared with zero, so even a slight pull
  // of the trigger counts as pressed.
  const bool comboDown = GetPadButtonValue(kPadRightTrigger, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(kPadRightShoulder, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(kPadDpadDown, kPrimaryPad) != 0.0f;
  if (comboDown && !g_dumpComboHeld) {
    char name[64];
    std::snprintf(name, sizeof name, "meminfo%02dh%02dm%02ds.xml", 0, 0, 0);
    SHELL_STEP(CWorldStreaming::DumpStreamingInfo(name));
  }
  // Stored every frame and not just on a press, so letting go of any one button arms the
  // combination again. Held for ten frames, it still dumps once.
  g_dumpComboHeld = comboDown;

  SHELL_STEP(TidyTxdStore());
  // Taken before the demo phase, so the figure stored below includes whatever that phase costs and
  // not just streaming.
  const uint32_t before = CFrameTimer::GetRealTimeMs();
  // The demo moves the player here, ahead of streaming, so that streaming works from where the
  // player now stands and not from last frame's place.
  SHELL_STEP(RunDemoPhase(&DemoPhases::beforeStreaming));
  SHELL_STEP(CStreaming::Update());
  s_lastStreamingUpdateMs = CFrameTimer::GetRealTimeMs() - before;
  SHELL_STEP(ProcessPendingObstacles());
  SHELL_STEP(ProcessObstacleAddList());

  // Any pause stops this whole branch: clock, weather, scripts, world and camera all stand still
  // together. The steps above, streaming among them, carry on.
  if (!CFrameTimer::IsAnyPauseSet()) {
    SHELL_STEP(AreaTransitionManager::Update());
    SHELL_STEP(CCoverManager::Update());
    SHELL_STEP(PersistentEntities::Update());
    // True once in 64 frames, when the counter's low six bits are zero: at 64, 128, 192 and so on.
    if ((CFrameTimer::m_frameCounter & 63) == 0) SHELL_STEP(UpdateBulletinBoard());
    SHELL_STEP_AS("UpdateGlowMarkers", svc::Effects().UpdateGlowMarkers());

    // While a cutscene is loaded, rides, clothing, missions, triggers and unlocks stand still, so
    // none of them can start something in the middle of the scene.
    if (!CCutsceneMgr::s_dataLoaded) {
      SHELL_STEP(CRides::UpdateNearCamera());
      SHELL_STEP(CClothingManager::Update());
      // Only the missions wait for the HUD; the triggers and unlocks below go on regardless.
      if (!IsHUDBusy()) SHELL_STEP(CMissionMgr::Update());
      SHELL_STEP(UpdateMissionTriggers());
      SHELL_STEP(UpdateUnlocks());
    }

    SHELL_STEP(FontFrameStep());
    SHELL_STEP(CGameClock::Update());
    if (svc::Minigames().MinigameRunning() && svc::Minigames().MinigameActive())
      SHELL_STEP_AS("Minigame::Update", svc::Minigames().UpdateMinigame());
    SHELL_STEP(UpdateWeather());
    {
      ScopedMemoryTag tag(MemoryTagName::kScripts);
      // Scripts run after the clock and the weather and before the world. What a script does to an
      // entity is processed in this same frame, while a weather change it asks for is first seen
      // by UpdateWeather in the next.
      SHELL_STEP(CScriptMgr::Update(false));
    }

    SHELL_STEP(UpdateSkidMarks());
    SHELL_STEP(UpdateLegacyParticles());
    SHELL_STEP(UpdateFires());
    SHELL_STEP(UpdateWeatherEffects());
    SHELL_STEP(UpdateScriptEffects());
    SHELL_STEP_AS("EffectManager::Update", svc::Effects().UpdateEffects());
    SHELL_STEP(CAccessoryManager::Update());
    SHELL_STEP(CLeafEffectAreas::Update());
    SHELL_STEP(UpdateTrackedEntities());  // it acts only while an area transition runs
    SHELL_STEP(UpdateSchoolRules());
    SHELL_STEP(CAttitudeManager::Update());
    SHELL_STEP(CPatrolPathManager::Update());

    // The flag is true when streaming was quick or the camera is fading. At 3 ms it is true; at 9
    // ms it is false, unless a fade is running, which makes it true again.
    SHELL_STEP(
        CPopulationManager::Update(s_lastStreamingUpdateMs <= 4 || TheCamera.GetFadeState() != 0));

    SHELL_STEP_AS("CAmbientVehicles::Update", svc::Vehicles().UpdateAmbientVehicles());
    SHELL_STEP(UpdatePOIs());
    SHELL_STEP(UpdateSpawners());
    SHELL_STEP(UpdateStimuli());
    SHELL_STEP(UpdateStimulusTimers());
    // Generators stop only when a cutscene is loaded and also forbids them; the second flag alone
    // has no effect.
    if (!CCutsceneMgr::s_dataLoaded || !CCutsceneMgr::s_forbidsCarGenerators)
      SHELL_STEP_AS("CCarGenerators::Update", svc::Vehicles().UpdateCarGenerators());
    SHELL_STEP(CDialogSpeech::Update());
    SHELL_STEP(CLipSyncTable::Update());
    SHELL_STEP(CConversationMgr::Update());
    SHELL_STEP_AS("ProcessDodgeball", svc::Minigames().ProcessDodgeball());
    SHELL_STEP(AM_Manager::Update());
    {
      ScopedMemoryTag tag(MemoryTagName::kWorldProcess);
      SHELL_STEP(CWorld::Process());
    }
    SHELL_STEP(ProcessPedActionTrees(CFrameTimer::GetFrameDeltaSeconds()));

    float player[3];
    // Read after CWorld::Process has moved everything, so the pickup scan is centred on where the
    // player ended up this frame.
    SHELL_STEP(FindPlayerCoors(player));
    SHELL_STEP(CPickups::FindPickupsInArea(player[0], player[1], player[2], kPickupScanRadius, 0));
    SHELL_STEP(UpdateFlaggedPickups());
    SHELL_STEP_AS("UpdateWeaponsAndProjectiles", svc::Weapons().UpdateWeaponsAndProjectiles());
    SHELL_STEP(UpdateShops());
    SHELL_STEP_AS("CGarageManager::Update", svc::Vehicles().UpdateGarages());
    SHELL_STEP(UpdateTimeCycle());
    SHELL_STEP(UpdateWeatherZones());

    // The camera is processed after the world, so it follows this frame's positions; before it,
    // the picture would trail the player by a frame.
    SHELL_STEP(TheCamera.AttachCamera(g_pMainCamera));
    SHELL_STEP(TheCamera.Process());
    // The first-person step comes after the camera's own, so it works from this frame's view.
    if (TheCamera.cameraMode == 2) SHELL_STEP(CPlayerPed::FirstPersonUpdate(FindPlayerPed()));

    SHELL_STEP(PrepareCoronas());
    SHELL_STEP(UpdateCoronas());
    SHELL_STEP(UpdateShadows());
    {
      ScopedMemoryTag tag(MemoryTagName::kAmbientEffects);
      SHELL_STEP(UpdateSpecialEffects());
    }
    SHELL_STEP(UpdatePlayTimeStat());
  } else if (svc::Minigames().MinigameDialogOpen()) {
    // A dialog box paused the game: it is answered from the updates that own it.
    SHELL_STEP(CMissionMgr::Update());
    // The dialog has its own update here in place of the normal minigame step, so an answer can be
    // taken while the world, clock and scripts remain stopped.
    SHELL_STEP_AS("Minigame::Update", svc::Minigames().UpdateMinigameDialog());
  }

  // Outside both branches above, so the tutorial's controllers are updated whether or not the game
  // is paused.
  if (CMissionMgr::s_tutorialPause) SHELL_STEP(CMissionMgr::UpdateTutorialControllers());
}

// --- Restart
// ------------------------------------------------------------------------------------------

void CGame::ShutDownForRestart() {
  SHELL_STEP(RefreshLoadingScreen());
  // Input is closed near the start of a restart and opened again by the very last step of
  // ReInitialise, so it is shut down for everything in between.
  SHELL_STEP(UserInputManager::Shutdown());
  SHELL_STEP_AS("DestroyDodgeballGame", svc::Minigames().DestroyDodgeballGame());
  SHELL_STEP(ReleaseExtraTables());

  // Both slots are stopped and then failed, the secondary one first, so no mission is left running
  // when CMissionMgr::Reset comes further down.
  for (CMissionSlot* slot : {CMissionMgr::GetSecondarySlot(), CMissionMgr::GetPrimarySlot()}) {
    SHELL_STEP(CMissionSlot::Stop(slot));
    SHELL_STEP(CMissionSlot::Fail(slot, 0, 0, 0, 0, 0, nullptr, 0));
  }
  // The search gives a negative result when the mission is not there. Otherwise its intro is
  // marked as not played, so that it can play again in the new game.
  const int intro = SHELL_STEP(CMissionMgr::FindMission(ComputeNameHash("1_01")));
  if (intro >= 0) CMissionMgr::GetMissionData(intro)->SetIntroPlayed(0);

  SHELL_STEP_AS("DestroyCurrentMinigame", svc::Minigames().DestroyCurrentMinigame());
  SHELL_STEP(TheCamera.Reset());
  SHELL_STEP(AudioRestartReset());
  SHELL_STEP(ResetMissionTriggerMarkers());
  SHELL_STEP(ReleaseUnlockHolders());
  SHELL_STEP(CMissionMgr::Reset());
  SHELL_STEP(PersistentEntities::RestartReset());
  SHELL_STEP(CPickups::Init());
  SHELL_STEP(HUDRestartReset());
  SHELL_STEP(ShutdownClothing());
  SHELL_STEP(ReleaseShopHolder());
  SHELL_STEP(ReleaseShelfHolder());
  SHELL_STEP(ReleaseTrackedEntities());

  SHELL_STEP(RefreshFadeOverlay());
  // Entities go before the streaming clean-up below, because they use the models it deals with.
  // ShutDown follows the same rule.
  SHELL_STEP(CWorld::ShutDownForRestart());
  // Cleared right after the world is emptied, so the slot does not go on describing a player from
  // the old game.
  SHELL_STEP(CPlayerSlot::Clear());
  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(CWorldStreaming::ShutDownForRestart());
  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ReleasePedTypeData());
  SHELL_STEP(ReleaseMarkers());
  SHELL_STEP(ReleaseSplashTexture());
  SHELL_STEP(RefreshFadeOverlay());
  // Comes last, when the releases above have given up what they held and the purge has the most to
  // reclaim.
  SHELL_STEP(FreeCachedMemory(true));
}

void CGame::ReInitialise() {
  // Second half of a restart, run after ShutDownForRestart. It repeats the parts of start-up that
  // hold one game's state; the pools, stores and level files stay loaded and are not read again. A
  // manager added to Initialise needs a reset here if a playthrough can change it.
  SHELL_STEP(ClearWord4());
  SHELL_STEP_AS("ResetPostProcessDefaults", svc::Effects().ResetPostProcessDefaults());
  SHELL_STEP(ClearNISFlag());
  SHELL_STEP_AS("MinigameSetUp", svc::Minigames().MinigameSetUp());
  SHELL_STEP(CClothingManager::Reset());
  SHELL_STEP(CDoorManager::Reset());
  SHELL_STEP(AreaTransitionManager::Reset());
  SHELL_STEP(ClearCheatCounter());

  SHELL_STEP_AS("ResetImpactRings", svc::Effects().ResetImpactRings());
  SHELL_STEP_AS("EffectManager::Reset", svc::Effects().ResetEffects());
  SHELL_STEP(ResetScriptEffects());
  SHELL_STEP(CAccessoryManager::Initialise());
  SHELL_STEP(g_GameLogic.Init());

  SHELL_STEP(TheCamera.AttachCamera(g_pMainCamera));
  SHELL_STEP(TheCamera.Reset());
  SHELL_STEP(ResetWeather());
  SHELL_STEP(cHUDItems::Init());
  SHELL_STEP(ResetRadarBlips());
  SHELL_STEP(ResetFrontEnd());
  SHELL_STEP_AS("CAmbientVehicles::ReInitialise", svc::Vehicles().ReInitialiseAmbientVehicles());

  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ClearTimeCycleOverride());
  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(TheCamera.SetDefaultFOV());
  // The request and the load that follows come before the model and ped resets, in the same order
  // as in Initialise.
  SHELL_STEP(CWorldStreaming::RequestBigBuildings());
  SHELL_STEP(CStreaming::LoadAllRequestedModels(false));
  SHELL_STEP(CModelInfo::ReInitialise());
  SHELL_STEP(CPed::Initialise());
  SHELL_STEP_AS("CWeapon::InitialiseWeapons", svc::Weapons().InitialiseWeapons());

  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(DATManager::RemoveAll());
  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ResetPOIStore());

  SHELL_STEP(RefreshFadeOverlay());
  // The population and patrol managers are kept and reset, while the spawner and dock managers are
  // made anew. A pointer to either of those last two should not be held across a restart.
  SHELL_STEP(CPopulationManager::Reset());
  SHELL_STEP(RecreateSpawnerManager());
  SHELL_STEP(RecreateDockManager());
  SHELL_STEP(CPatrolPathManager::Reset());
  SHELL_STEP(ResetStimuli());
  SHELL_STEP(ResetSchoolRules());
  SHELL_STEP(ResetUnlockStore());
  SHELL_STEP(ResetFiveSlotPedManager());

  SHELL_STEP(RefreshFadeOverlay());
  // Unlike the level files, this table is read from disk again. The path has to match the one in
  // Initialise.
  SHELL_STEP(CLiquidManager::Load("Config/Dat/liquids.dat"));

  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(CPlayerSlot::Clear());
  SHELL_STEP(CFrameTimer::Update(false));
  SHELL_STEP(CGameClock::Initialise(20000));
  SHELL_STEP_AS("ResetCarGenerators", svc::Vehicles().ResetCarGenerators());
  SHELL_STEP(CPickups::Init());
  SHELL_STEP(CPathNetwork::ClearTriggerSwitchOffs());
  SHELL_STEP_AS("ResetGarages", svc::Vehicles().ResetGarages());

  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ResetSpecialEffects());
  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ResetCollectibles());

  SHELL_STEP(RefreshFadeOverlay());
  SHELL_STEP(ClearConditionList(&g_GlobalConditionList));
  SHELL_STEP(ResetCheatManager());
  SHELL_STEP(ResetLegacyParticles());
  SHELL_STEP(CWorldStreaming::RestartCleanUp());
  SHELL_STEP_AS("LoadInfoMarkerTextures", svc::Effects().LoadInfoMarkerTextures());
  SHELL_STEP(g_MissionTimer.Stop());
  SHELL_STEP(CGameCompletionMgr::Initialise());
  SHELL_STEP(CStats::Initialise());
  CBulletinBoard::Clear();  // scripts post the messages again; not a traced step

  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    SHELL_STEP(RefreshFadeOverlay());
    // Scripts start only after the resets above. Their first pass fills state in again, such as
    // the bulletin board's messages, and a reset moved below it would wipe that out.
    SHELL_STEP(CScriptMgr::Initialise());
    SHELL_STEP(RefreshFadeOverlay());
    SHELL_STEP(CScriptMgr::Update(true));
    SHELL_STEP(RefreshFadeOverlay());
  }

  SHELL_STEP(CCutsceneMgr::ForgetCutsceneBank());
  SHELL_STEP(BindGlobalActionBanks());
  SHELL_STEP(CPed::ResetActionState(FindPlayerPed()));
  SHELL_STEP(ResetTables());
  // Set after the first script pass, so chapter 0 holds even if that pass chose another one. The
  // radar, if there is one, is put on the same chapter.
  SHELL_STEP(CChapterInfo::SetChapter(0));
  if (RadarExists()) SHELL_STEP(SetRadarChapter(0));
  SHELL_STEP(RefreshFadeOverlay());

  SHELL_STEP(UserInputManager::Initialise());
}

// --- Shutdown
// -----------------------------------------------------------------------------------------

bool CGame::ShutDown() {
  // Takes things down users first: pickups, weapons and managers, then the world, then models and
  // stores, and last the animation, pools and audio beneath them. Releasing something earlier than
  // its users would leave them pointing at freed data.
  SHELL_STEP_AS("ReleaseScreenEffects", svc::Effects().ReleaseScreenEffects());
  SHELL_STEP(ReleaseExcluders());
  SHELL_STEP(ReleaseStopSigns());
  SHELL_STEP(ReleaseMarkers());
  SHELL_STEP_AS("ResetGarages", svc::Vehicles().ResetGarages());
  SHELL_STEP(CPickups::RemoveAll());
  SHELL_STEP_AS("ShutdownWeapons", svc::Weapons().ShutdownWeapons());
  SHELL_STEP(ReleasePedTypeData());
  SHELL_STEP(ReleaseAttitudes());
  SHELL_STEP(ShutdownPopulation());
  SHELL_STEP(ReleasePOIStore());
  SHELL_STEP(CPatrolPathManager::Shutdown());
  SHELL_STEP_AS("CAmbientVehicles::Shutdown", svc::Vehicles().ShutdownAmbientVehicles());
  SHELL_STEP(ReleaseSpawnerManager());
  SHELL_STEP(ReleaseStimulusManager());
  SHELL_STEP(ReleaseUnlockStore());
  CBulletinBoard::Clear();
  SHELL_STEP(ReleaseBigBuildingList());
  SHELL_STEP(CWorld::ShutDown());
  // Looked up after the world has shut down, because the player can still be there afterwards and
  // then has to be deleted on its own. With no player left, the step is skipped.
  if (CEntity* player = CWorld::FindPlayerPed()) SHELL_STEP(CWorld::RemoveAndDelete(player));
  // Models are removed only once the last entity that could be using them, the player, has been
  // deleted.
  SHELL_STEP(CWorldStreaming::RemoveAllStreamedModels());
  SHELL_STEP(CAccessoryManager::ShutDown());
  SHELL_STEP(CIplStoreI::Shutdown());
  SHELL_STEP(CColStore::Shutdown());
  SHELL_STEP(CModelInfo::ShutDown());
  SHELL_STEP(CCutsceneMgr::Shutdown());
  SHELL_STEP(ReleaseRadar());
  SHELL_STEP(CStreaming::Shutdown());
  // The ramps hold their textures' names: they go before the engine does.
  SHELL_STEP(ReleaseColourRamps());
  SHELL_STEP(ReleaseAllTxdSlots());
  SHELL_STEP(ReleaseCoronaTextures());
  CSky::ReleaseDomeLayers();
  SHELL_STEP(ReleaseSkidTexture());
  SHELL_STEP(ReleaseShadowTextures());
  SHELL_STEP_AS("ReleaseCrosshairTextures", svc::Weapons().ReleaseCrosshairTextures());
  SHELL_STEP(ReleaseLegacyParticles());
  SHELL_STEP(CMissionMgr::Shutdown());
  SHELL_STEP(ReleaseCompletionRecords());
  SHELL_STEP(ResetSchoolRuleCounter());
  SHELL_STEP(ResetCollectiblesMgr());
  SHELL_STEP(ClearConditionList(&g_GlobalConditionList));
  SHELL_STEP(ShutdownBuiltInColModels());
  SHELL_STEP(ReleaseMoonAndStars());
  SHELL_STEP_AS("EffectSystem::Shutdown", svc::Effects().ShutdownEffectSystem());
  SHELL_STEP(SurfaceDataMgr::Shutdown());
  SHELL_STEP(DATManager::Shutdown());
  SHELL_STEP(ShutdownTextDatabase());
  SHELL_STEP(CLipSyncTable::Shutdown());
  SHELL_STEP(ShutdownActionTrees());
  SHELL_STEP(CScriptMgr::Shutdown());
  SHELL_STEP(ReleaseCoverData());
  SHELL_STEP(PathManager::Delete());
  SHELL_STEP(ShutdownSphereProbe());
  SHELL_STEP(CSurfaceEffectTable::Release());
  SHELL_STEP(ReleaseSceneDescriptions(GetSceneDescriptionManager()));
  SHELL_STEP(ClearAllObstacles());
  SHELL_STEP(ReleaseMirrorCamera());
  // Skipped when Initialise never got as far as making the slot. Setting -1 afterwards keeps a
  // second call from deleting the same number again.
  if (g_genericSlot >= 0) SHELL_STEP(CTxdStore::DeleteSlot(g_genericSlot));
  g_genericSlot = -1;
  SHELL_STEP(AM_Manager::Shutdown());
  // Entities are allocated from the pools, so these go after the world, the player and the
  // pickups.
  SHELL_STEP(CPools::ShutDown());
  // The demo's last chance to use or read the audio manager, which the next line shuts down.
  SHELL_STEP(RunDemoPhase(&DemoPhases::beforeAudioShutdown));
  SHELL_STEP(ShutdownAudio());
  SHELL_STEP(ReleaseAudioBankRecords());
  for (int table = 0; table < 4; ++table) SHELL_STEP(ReleaseScriptEventTables(table));
  // The only way out: no step's failure is reported to the caller.
  return true;
}

// --- Memory purges
// -------------------------------------------------------------------------------------

namespace {
uint32_t LargestFreeBlockForTidyUp() {
  // Bytes in the largest single free block, and not the total free: a big load needs its memory in
  // one piece.
  return CGame::s_largestFreeBlockOverride ? CGame::s_largestFreeBlockOverride
                                           : MainHeapLargestFreeBlockSize();
}
}  // namespace

void CGame::DrasticTidyUpMemory() {
  // A call from inside, for example when a load below runs short of memory, returns here. Any
  // early exit added further down has to clear the guard first, or every later tidy-up would do
  // nothing.
  if (s_drasticTidyUpGuard) return;
  s_drasticTidyUpGuard = 1;
  SHELL_STEP(RefreshLoadingScreen());
  SHELL_STEP(FreeCachedMemory(true));
  // The cheap purge is tried first and may be enough. With 600000 bytes in one block, collision is
  // kept; with 450000 it is all dropped, memory is purged again and only the player's surroundings
  // are loaded back. Exactly 500000 counts as enough.
  if (LargestFreeBlockForTidyUp() < 500000) {
    // From here until LoadCollisionAround returns there is no streamed collision at all, so
    // nothing that moves entities may be run in between.
    SHELL_STEP(CColStore::RemoveAllCollision());
    SHELL_STEP(FreeCachedMemory(true));
    float player[3];
    SHELL_STEP(FindPlayerCoors(player));
    SHELL_STEP(CColStore::LoadCollisionAround(player[0], player[1], player[2]));
    SHELL_STEP(RefreshLoadingScreen());
  }
  SHELL_STEP(RefreshLoadingScreen());
  // Done in both cases, with the guard still set: requests that are waiting get loaded now that
  // memory has been freed.
  SHELL_STEP(CStreaming::LoadAllRequestedModels(false));
  s_drasticTidyUpGuard = 0;
  SHELL_STEP(RefreshLoadingScreen());
}

void FreeCachedMemory(bool aggressive) {
  // Another thread waits here until the running purge is over, while the purging thread itself can
  // come through again.
  std::lock_guard<std::recursive_mutex> lock(g_purgeLock);
  g_purgeFinished = 0;
  CompactAnimationMemory(aggressive);
  g_purgeFinished = 1;
}

bool IsCachedMemoryPurgeFinished() {
  // Taking the lock makes a caller on another thread wait for a running purge, so it gets its
  // answer afterwards. Only a call from within the purge itself can see 0.
  std::lock_guard<std::recursive_mutex> lock(g_purgeLock);
  return g_purgeFinished != 0;
}

void ResetGameState() {
  CGame::s_drasticTidyUpGuard = 0;
  // Writing the terminator at the front is enough to make the name empty; the bytes after it are
  // never read as part of it.
  CGame::s_levelName[0] = 0;
  CGame::s_lastStreamingUpdateMs = 0;
  g_dumpComboHeld = false;
  // Only forgets the number. Deleting the slot is ShutDown's work, so that has to run first if the
  // slot is to be freed.
  g_genericSlot = -1;
  // The model pointer is null when InitialiseOnce could not load the motion-control model, and
  // there is then no instance to give back.
  if (g_motionControlModel.model) AM_Manager::ReleaseRenObj(&g_motionControlModel, false);
}
