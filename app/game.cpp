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
#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/dock_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/path_network.h"
#include "ai/paths/patrol_manager.h"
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
#include "app/game_loop.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "app/movie_player.h"
#include "app/game_logic.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"
#include "world/entities/safe_ref.h"
#include "world/entities/object_data.h"
#include "world/entities/accessories.h"
#include "world/entities/door_manager.h"
#include "world/entities/rides.h"
#include "world/entities/surface_effect_table.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_store.h"
#include "world/collision/surface_data.h"
#include "world/queries/sphere_probe.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/loading/file_loader.h"
#include "world/region/area_transitions.h"
#include "world/region/leaf_effect_areas.h"
#include "world/models/occlusion.h"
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
#include "camera/camera_manager.h"
#include "engine/core/ni_init.h"
#include "frontend/front_end.h"
#include "fx/effect_manager.h"
#include "fx/effect_system.h"
#include "fx/fx_services.h"
#include "gameplay/chapter_info.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/stats.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_items.h"
#include "hud/hud_manager.h"
#include "hud/hud_services.h"
#include "minigames/minigame.h"
#include "minigames/minigame_services.h"
#include "peds/clothing_manager.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "world/entities/pools.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/zelko_main.h"
#include "script/script_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_game_mgr.h"
#include "story/speech/lip_sync_table.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/car_generators.h"
#include "vehicles/garage_manager.h"
#include "vehicles/handling_manager.h"
#include "weapons/weapon.h"
#include "weapons/weapon_services.h"

uint8_t CGame::s_drasticTidyUpGuard = 0;
char CGame::s_levelName[64] = {};
uint32_t CGame::s_lastStreamingUpdateMs = 0;
uint32_t CGame::s_largestFreeBlockOverride = 0;

const char* const kStandardHierarchies[kStandardHierarchyCount] = {
    "ANIM\\MAINPED",  "ANIM\\PEDWALK", "ANIM\\PEDRUN",  "ANIM\\PEDFIGHT", "ANIM\\PEDHIT",
    "ANIM\\PEDSTAND", "ANIM\\PEDSIT",  "ANIM\\PEDBIKE", "ANIM\\PEDCAR",   "ANIM\\PEDSWIM",
    "ANIM\\PEDWEAP",  "ANIM\\PEDGRAP", "ANIM\\PEDTALK", "ANIM\\PEDFACE",  "ANIM\\PEDCLIMB",
    "ANIM\\PEDLADR",  "ANIM\\PEDDOOR", "ANIM\\PEDMISC"};

namespace {
// Recursive: a purge that allocates may run out of memory and be asked by
// the heap, on the same thread, to purge again.
std::recursive_mutex g_purgeLock;
uint8_t g_purgeFinished = 1;
// The pad-button combination that dumps streaming information acts once per
// press; this remembers that it is held.
bool g_dumpComboHeld = false;
int g_genericSlot = -1;
AM_Model g_motionControlModel;
// Redraws the loading screen between set-up steps.
void RefreshLoadingScreen() { ShowLoadingScreen(nullptr, nullptr, nullptr); }
// Redraws the fade overlay (throttled) between restart steps.
void RefreshFadeOverlay() { DrawFadeOverlay(true, false); }
}  // namespace

// --- Once-only initialisation ------------------------------------------------------------------

bool CGame::InitialiseOnce() {
  plat::RecordCall("CGame::InitialiseOnce");
  CreateTxdStore();
  CreateRenderObjectLists();

  g_pMainCamera = CreateMainCamera(640, 480, true);
  if (!g_pMainCamera) return false;
  SetFarClip(g_pMainCamera, 2000.0f);
  RwCamera::SetNearClipPlane(g_pMainCamera, 0.9f);
  SetProjection(g_pMainCamera, nullptr, 0.7f, 1.3333334f);

  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    LoadFonts();
  }
  ShowLoadingScreen(
      "Loading the Game", "",
      GetLoadingPictureName(CPreferences::s_record.movieLanguage, g_bWidescreen != 0));
  PrepareScreenEffectSlots();
  CreateSharedScratchObjects();
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    HUDManager::Initialise();
    LoadFontStyles();
    InitialiseFrontEnd();
  }

  AM_AnimPackage* group0 = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimManager);
    AM_Manager::Initialise();
    int propCount;
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      propCount = ReadPropHierarchyCount();
      CStreaming::InitAnimGroupDirectory(propCount + kStandardHierarchyCount);
    }
    for (int i = 0; i < kStandardHierarchyCount; ++i) {
      AM_AnimPackage* package = nullptr;
      if (AM_Manager::LoadHierarchy(true, kStandardHierarchies[i], &package, nullptr) == 0) {
        CStreaming::RegisterAnimPackage(package, i);
        if (i == 0) group0 = package;
      }
    }
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      LoadPropHierarchies(propCount);
    }
    AM_Manager::CacheHierarchy("ANIM\\MOT_CTRL.HXD");
    AM_Manager::LoadModelList("models\\peds\\MXDs.MGR");
    AM_Manager::LoadModelList("models\\objects\\MXDs.MGR");
    AM_Manager::LoadModelList("models\\vehicles\\MXDs.MGR");
    {
      ScopedMemoryTag inner(MemoryTagName::kPropAnims);
      AM_Manager::LoadModelList("models\\wprops\\MXDs.MGR");
    }
    AM_Manager::LoadModelList("models\\accssory\\MXDs.MGR");
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimation);
    for (const char* name : {"C_Player", "NPC_Cher", "Grap"}) {
      int index = -1;
      if (group0 && FindAnimationByName(group0, name, &index))
        AM_Manager::RegisterAnimation(group0, index, nullptr);
    }
    if (AM_Manager::LoadModelFile("MODELS\\MOT_CTRL.MXD") == 0)
      AM_Manager::CreateModel(&g_motionControlModel, 0, nullptr, 0, false);
  }
  return true;
}

void CGame::InitialiseOnceAfterRenderer() {
  plat::RecordCall("CGame::InitialiseOnceAfterRenderer");
  EffectSystem::Create();
  const int icons = CTxdStore::FindOrAddSlot("LoadingIcon");
  CTxdStore::LoadSlotFile(icons, "TXD/liNA.NFT");
  CTxdStore::AddSlotRef(icons);
  LoadEffectTextures("TXD/Effects.NFT");

  DefinitionCountLoader("Config/FxDefCnt.ct");
  StoreLoader("Config/FxStore.st");
  EffectDefinitionLoader("Config/Effects.bft");
  FinishEffectSetup();

  GetMoviePlayer().Play("Movies\\Halvorn.wmv", 2);
  g_bSkipMovies = 0;

  ShowLoadingScreen(nullptr, "stuff after the legal screen", nullptr);
  ZelkoMain::LoadAllShaders();

  CSurfaceEffectTable::Load();
  LoadHardness("Config\\Dat\\Hardness.dat");
  LoadCollisionStepEffects("Config/Dat/ColStpEf.dat");
  InitialiseSpecialEffects();
  LoadGeneralTable();

  PoolsMakeEmptyHooks poolHooks;
  poolHooks.drawFadeOverlay = [] { DrawFadeOverlay(true, false); };
  poolHooks.shutdownScripts = &CScriptMgr::Shutdown;
  CPools::SetMakeEmptyHooks(poolHooks);
  CPools::Initialise();
  CFrameTimer::Initialise();
  CColModel::InitialiseBuiltInModels();

  HandlingManager::Initialise();
  LoadSurfaceTable("Config\\Dat\\SURFACE.DAT");
  ClearTimeCycleOverride();
  MinigameSetUp();
}

// --- Game-wide initialise
// -------------------------------------------------------------------------

void CGame::Initialise(const char* levelFileName) {
  plat::RecordCall("CGame::Initialise");
  ShowLoadingScreen("Loading the Game", nullptr, nullptr);
  CMissionMgr::Load("MissionBank", "Act/Missions.act");
  std::snprintf(s_levelName, sizeof s_levelName, "%s", levelFileName ? levelFileName : "");
  if (levelFileName && std::strlen(levelFileName) >= sizeof s_levelName)
    plat::Log("level name '%s' longer than %zu characters, cut", levelFileName,
              sizeof s_levelName - 1);

  CMatrixLinkList::Init();
  {
    ScopedMemoryTag tag(MemoryTagName::kGameInitialise);
    DATManager::Initialise();
    CreateAreaPopulationPool();
    CreateAreaAmbientVehiclePool();
  }
  RefreshLoadingScreen();
  if (!PathManager::Exists()) PathManager::Create();
  InitSphereProbe();
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    RefreshLoadingScreen();
    g_genericSlot = CTxdStore::FindOrAddSlot("generic");
    CreateEmptyDictionary(g_genericSlot);
    CTxdStore::AddSlotRef(g_genericSlot);
    RefreshLoadingScreen();
    const int particle = CTxdStore::FindOrAddSlot("particle");
    CTxdStore::LoadSlotFile(particle, "TXD/PARTICLE.NFT");
    CTxdStore::AddSlotRef(particle);
    CTxdStore::MakeCurrent(g_genericSlot);
    RefreshLoadingScreen();
  }
  RefreshLoadingScreen();
  g_GameLogic.Init();
  InitSafeReferences();
  RefreshLoadingScreen();
  TheCamera.AttachCamera(g_pMainCamera);
  TheCamera.Reset();
  ResetImpactRings();
  CreateMirrorCamera();
  AreaTransitionManager::Reset();
  RefreshLoadingScreen();
  CPathNetwork::ResetState();
  ResetWeather();
  ResetWeatherZones();
  COcclusion::Init();
  CColStore::Initialise();
  RefreshLoadingScreen();
  {
    ScopedMemoryTag tag(MemoryTagName::kWorldSetUp);
    CWorld::Initialise();
    CIplStoreI::Initialise();
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    InitialiseLegacyParticles();
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kAnimation);
    CCutsceneMgr::Reset();
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kLevelLoad);
    RefreshLoadingScreen();
    InitModelIndices();
    CModelInfo::Initialise();
    RefreshLoadingScreen();
    CPickups::Init();
    ResetCarGenerators();
    ResetCollectibles();
    ClearConditionList(&g_GlobalConditionList);
    ResetCheatManager();
    RefreshLoadingScreen();
    CdStreamAddImage("Stream/world.img");
    CreatePedTypeData();
    RefreshLoadingScreen();
    CFileLoader::LoadLevel("Config/Dat/default.dat");
    RefreshLoadingScreen();
    RefreshLoadingScreen();
    CFileLoader::LoadLevel(s_levelName);
    LoadPedStats();
    RefreshLoadingScreen();
    {
      ScopedMemoryTag audio(MemoryTagName::kAudio);
      cSNDAudioManager::InitialiseBankManager();
      RefreshLoadingScreen();
      cSNDAudioManager::Initialise();
      RunDemoPhase(&DemoPhases::audioStarted);
      RefreshLoadingScreen();
    }
    RefreshLoadingScreen();
    CObjectData::Initialise("Config\\Dat\\OBJECT.DAT");
    RefreshLoadingScreen();
    {
      ScopedMemoryTag world(MemoryTagName::kWorldSetUp);
      // Streamed scripts take their slots while the directory loads.
      RegisterStreamedScriptHandler();
      CStreaming::Init();
      const int player = CModelInfo::LookUpModelIndex("player");
      if (player >= 0) {
        CStreaming::AddDirectoryEntryForItem(player, "player");
        CStreaming::AddDirectoryEntryForItem(player, "B_Buzz");
      }
    }
    RefreshLoadingScreen();
    CFrameTimer::Update(false);
    RefreshLoadingScreen();
    LoadInfoMarkerTextures();
    RefreshLoadingScreen();
    RefreshLoadingScreen();
    CAccessoryManager::LoadPairs("Config/Dat/accssory.dat");
    RefreshLoadingScreen();
    WeaponAccessoryPedPairLoader("Config/Dat/acswpn.dat");
    RefreshLoadingScreen();
    MatchLookupToIndex();
    RefreshLoadingScreen();
    CLiquidManager::Load("Config/Dat/liquids.dat");
    RefreshLoadingScreen();
    CVehicleModelInfo::LoadVehicleColours();
  }
  RefreshLoadingScreen();
  CPathNetwork::LoadGrids("GRIDS.dat");
  RefreshLoadingScreen();
  CPlayerSlot::Clear();
  RefreshLoadingScreen();
  TheCamera.SetDefaultFOV();
  RefreshLoadingScreen();
  CStreaming::RequestWheelModels();
  RefreshLoadingScreen();
  RefreshLoadingScreen();
  CStreaming::RequestBigBuildings();
  RefreshLoadingScreen();
  CStreaming::LoadAllRequestedModels(false);
  RefreshLoadingScreen();
  RefreshLoadingScreen();
  RefreshLoadingScreen();
  CStreaming::LoadAllRequestedModels(false);
  RefreshLoadingScreen();
  CPed::Initialise();
  RefreshLoadingScreen();
  CCoverManager::Init();
  RefreshLoadingScreen();
  LoadMirrors("Config\\Dat\\mirrors.dat");
  RefreshLoadingScreen();
  FindBigBuildings();
  RefreshLoadingScreen();
  CExcluderManager::Load();
  RefreshLoadingScreen();
  if (RadarExists()) InitialiseRadar();
  RefreshLoadingScreen();
  if (HUDInventoryExists()) LoadHUDInventoryTextures();
  RefreshLoadingScreen();
  CWeapon::InitialiseWeapons();
  RefreshLoadingScreen();
  CWeapon::RegisterCB();
  RefreshLoadingScreen();
  CAccessoryManager::Initialise();
  RefreshLoadingScreen();
  CPAnimModelInfo::InitPropButes();
  ResetHUDComponent();
  RefreshLoadingScreen();
  cHUDItems::Init();
  RefreshLoadingScreen();
  CGameCompletionMgr::Initialise();
  RefreshLoadingScreen();
  CAttitudeManager::Initialise();
  CreatePOIStore();
  CPopulationManager::Initialise();
  CreatePatrolManager();
  CreateSpawnerManager();
  RefreshLoadingScreen();
  CDockManager::Initialise();
  CreateStimulusManager();
  CreateUnlockStore();
  ResetSchoolRules();
  RefreshLoadingScreen();
  {
    ScopedMemoryTag tag(MemoryTagName::kAmbientEffects);
    CAmbientVehicles::Initialise();
  }
  RefreshLoadingScreen();
  InitialiseCoronas();
  LoadShadowTextures();
  LoadCrosshairTextures();
  LoadSkidTexture();
  RefreshLoadingScreen();
  CStats::Initialise();
  ResetFiveSlotPedManager();
  RefreshLoadingScreen();
  RefreshLoadingScreen();
  SurfaceDataMgr::Initialise();
  CClothingManager::Reset();
  CDoorManager::Reset();
  RefreshLoadingScreen();
  CGameClock::Start(20000);
  LoadMoonAndStars();
  RefreshLoadingScreen();
  InitialiseFlashLights();
  ResetGarages();
  RefreshLoadingScreen();
  CModelInfo::SetupPropActionTrees();
  RefreshLoadingScreen();
  RunDemoPhase(&DemoPhases::gameStarted);
}

void InstallGameHooks() { SetFrontEndStartGameHandler(CGame::StartScripts); }

void CGame::StartScripts() {
  plat::RecordCall("CGame::StartScripts");
  CColStore::GenerateAllBoundingBoxes();
  RefreshLoadingScreen();
  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    CScriptMgr::Initialise();
  }
  RefreshLoadingScreen();
  CModelInfo::LoadDefaultPropActFiles();
  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    CScriptMgr::Update(true);
  }
  RefreshLoadingScreen();
  LoadZoomMasks();
  RefreshLoadingScreen();
  LoadStopSigns("StopSigns.dat");
  RefreshLoadingScreen();
  BindGlobalActionBanks();
  CPed::ResetActionTree(FindPlayerPed());
  RefreshLoadingScreen();
  CModelInfo::SetupPropActionTrees();
  RefreshLoadingScreen();
  CWalkableMeshQueryService::Initialize();
  RefreshLoadingScreen();
  CModelInfo::DropIndex();
  ReleaseTxdNameTable();
  g_bSystemReady = 0;
}

// --- Per-frame update
// ----------------------------------------------------------------------------------

void CGame::Process() {
  plat::RecordCall("CGame::Process");
  DispatchAllPadEvents();
  CCutsceneMgr::Update();
  if (!CFrameTimer::m_readFailurePause &&
      (!CCutsceneMgr::s_dataLoaded || CCutsceneMgr::s_allowsFrontEnd))
    ProcessFrontEnd();
  if (g_FrontEnd.pauseMenuShowing &&
      (g_FrontEnd.pauseMenuState == kPauseMenuLoad ||
       g_FrontEnd.pauseMenuState == kPauseMenuPhotoAlbum ||
       g_FrontEnd.pauseMenuState == kPauseMenuSave) &&
      CSaveGameMgr::Exists())
    CSaveGameMgr::Process();
  g_GameLogic.Update();

  const bool comboDown = GetPadButtonValue(kPadRightTrigger, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(kPadRightShoulder, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(kPadDpadDown, kPrimaryPad) != 0.0f;
  if (comboDown && !g_dumpComboHeld) {
    char name[64];
    std::snprintf(name, sizeof name, "meminfo%02dh%02dm%02ds.xml", 0, 0, 0);
    CStreaming::DumpStreamingInfo(name);
  }
  g_dumpComboHeld = comboDown;

  TidyTxdStore();
  const uint32_t before = CFrameTimer::GetRealTimeMs();
  RunDemoPhase(&DemoPhases::beforeStreaming);
  CStreaming::Update();
  s_lastStreamingUpdateMs = CFrameTimer::GetRealTimeMs() - before;
  RoutePlanner::Update();
  RoutePlanner::UpdateRequests();

  if (!CFrameTimer::IsAnyPauseSet()) {
    AreaTransitionManager::Update();
    CCoverManager::Update();
    PersistentEntities::Update();
    if ((CFrameTimer::m_frameCounter & 63) == 0) UpdateBulletinBoard();
    UpdateGlowMarkers();

    if (!CCutsceneMgr::s_dataLoaded) {
      CRides::UpdateNearCamera();
      CClothingManager::Update();
      if (!IsHUDBusy()) CMissionMgr::Update();
      UpdateMissionTriggers();
      UpdateUnlocks();
    }

    FontFrameStep();
    CGameClock::Update();
    if (IsMinigameRunning() && IsMinigameActive()) Minigame::Update();
    UpdateWeather();
    {
      ScopedMemoryTag tag(MemoryTagName::kScripts);
      CScriptMgr::Update(false);
    }

    UpdateSkidMarks();
    UpdateLegacyParticles();
    UpdateFires();
    UpdateWeatherEffects();
    UpdateScriptEffects();
    EffectManager::Update();
    CAccessoryManager::Update();
    CLeafEffectAreas::Update();
    UpdateTrackedEntities();  // it acts only while an area transition runs
    UpdateSchoolRules();
    CAttitudeManager::Update();
    UpdatePatrols();

    CPopulationManager::Update(s_lastStreamingUpdateMs <= 4 || TheCamera.GetFadeState() != 0);

    CAmbientVehicles::Update();
    UpdatePOIs();
    UpdateSpawners();
    UpdateStimuli();
    UpdateStimulusTimers();
    if (!CCutsceneMgr::s_dataLoaded || !CCutsceneMgr::s_forbidsCarGenerators)
      CCarGenerators::Update();
    UpdateLipSync();
    ProcessDodgeball();
    AM_Manager::Update();
    {
      ScopedMemoryTag tag(MemoryTagName::kWorldProcess);
      CWorld::Process();
    }
    ProcessPedActionTrees(CFrameTimer::GetFrameDeltaSeconds());

    float player[3];
    FindPlayerCoors(player);
    CPickups::FindPickupsInArea(player[0], player[1], player[2], kPickupScanRadius, 0);
    UpdateFlaggedPickups();
    UpdateWeaponsAndProjectiles();
    UpdateShops();
    CGarageManager::Update();
    UpdateTimeCycle();
    UpdateWeatherZones();

    TheCamera.AttachCamera(g_pMainCamera);
    TheCamera.Process();
    if (TheCamera.cameraMode == 2) CPlayerPed::FirstPersonUpdate(FindPlayerPed());

    PrepareCoronas();
    UpdateCoronas();
    UpdateShadows();
    {
      ScopedMemoryTag tag(MemoryTagName::kAmbientEffects);
      UpdateSpecialEffects();
    }
    UpdatePlayTimeStat();
  }

  if (CMissionMgr::s_tutorialPause) CMissionMgr::TutorialStep();
}

// --- Restart
// ------------------------------------------------------------------------------------------

void CGame::ShutDownForRestart() {
  plat::RecordCall("CGame::ShutDownForRestart");
  RefreshLoadingScreen();
  UserInputManager::Shutdown();
  DestroyDodgeballGame();
  ReleaseExtraTables();

  for (CMissionSlot* slot : {CMissionMgr::GetSecondarySlot(), CMissionMgr::GetPrimarySlot()}) {
    CMissionSlot::Stop(slot);
    CMissionSlot::Fail(slot, 0, 0, 0, 0, 0, nullptr, 0);
  }
  const int intro = CMissionMgr::FindMission(ComputeNameHash("1_01"));
  if (CMissionData* data = CMissionMgr::GetMissionData(intro)) data->introPlayed = 0;

  DestroyCurrentMinigame();
  TheCamera.Reset();
  AudioRestartReset();
  ResetMissionTriggerMarkers();
  ReleaseUnlockHolders();
  CMissionMgr::RestartReset();
  PersistentEntities::RestartReset();
  CPickups::Init();
  HUDRestartReset();
  ShutdownClothing();
  ReleaseShopHolder();
  ReleaseShelfHolder();
  ReleaseTrackedEntities();

  RefreshFadeOverlay();
  CWorld::ShutDownForRestart();
  CPlayerSlot::Clear();
  RefreshFadeOverlay();
  CStreaming::ShutDownForRestart();
  RefreshFadeOverlay();
  ReleasePedTypeData();
  ReleaseMarkers();
  ReleaseSplashTexture();
  RefreshFadeOverlay();
  FreeCachedMemory(true);
}

void CGame::ReInitialise() {
  plat::RecordCall("CGame::ReInitialise");
  ClearWord4();
  ResetPostProcessDefaults();
  ClearNISFlag();
  MinigameSetUp();
  CClothingManager::Reset();
  CDoorManager::Reset();
  AreaTransitionManager::Reset();
  ClearCheatCounter();

  ResetImpactRings();
  EffectManager::Reset();
  ResetScriptEffects();
  CAccessoryManager::Initialise();
  g_GameLogic.Init();

  TheCamera.AttachCamera(g_pMainCamera);
  TheCamera.Reset();
  ResetWeather();
  cHUDItems::Init();
  ResetRadarBlips();
  ResetFrontEnd();
  CAmbientVehicles::ReInitialise();

  RefreshFadeOverlay();
  ClearTimeCycleOverride();
  RefreshFadeOverlay();
  TheCamera.SetDefaultFOV();
  CStreaming::RequestBigBuildings();
  CStreaming::LoadAllRequestedModels(false);
  CModelInfo::ReInitialise();
  CPed::Initialise();
  CWeapon::InitialiseWeapons();

  RefreshFadeOverlay();
  DATManager::RemoveAll();
  RefreshFadeOverlay();
  ResetPOIStore();

  RefreshFadeOverlay();
  CPopulationManager::Reset();
  RecreateSpawnerManager();
  RecreateDockManager();
  ResetPatrolManager();
  ResetStimuli();
  ResetSchoolRules();
  ResetUnlockStore();
  ResetFiveSlotPedManager();

  RefreshFadeOverlay();
  CLiquidManager::Load("Config/Dat/liquids.dat");

  RefreshFadeOverlay();
  CPlayerSlot::Clear();
  CFrameTimer::Update(false);
  CGameClock::Start(20000);
  ResetCarGenerators();
  CPickups::Init();
  CPathNetwork::ResetNodeFlags();
  ResetGarages();

  RefreshFadeOverlay();
  ResetSpecialEffects();
  RefreshFadeOverlay();
  ResetCollectibles();

  RefreshFadeOverlay();
  ClearConditionList(&g_GlobalConditionList);
  ResetCheatManager();
  ResetLegacyParticles();
  CStreaming::RestartCleanUp();
  LoadInfoMarkerTextures();
  g_MissionTimer.Stop();
  CGameCompletionMgr::Initialise();
  CStats::Initialise();

  {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    RefreshFadeOverlay();
    CScriptMgr::Initialise();
    RefreshFadeOverlay();
    CScriptMgr::Update(true);
    RefreshFadeOverlay();
  }

  ClearCutsceneBank();
  BindGlobalActionBanks();
  CPed::ResetActionState(FindPlayerPed());
  ResetTables();
  CChapterInfo::SetChapter(0);
  if (RadarExists()) SetRadarChapter(0);
  RefreshFadeOverlay();

  UserInputManager::Initialise();
}

// --- Shutdown
// -----------------------------------------------------------------------------------------

bool CGame::ShutDown() {
  plat::RecordCall("CGame::ShutDown");
  ReleaseScreenEffects();
  ReleaseExcluders();
  ReleaseStopSigns();
  ReleaseMarkers();
  ResetGarages();
  CPickups::RemoveAll();
  ShutdownWeapons();
  ReleasePedTypeData();
  ReleaseAttitudes();
  ShutdownPopulation();
  ReleasePOIStore();
  ReleasePatrolManager();
  CAmbientVehicles::Shutdown();
  ReleaseSpawnerManager();
  ReleaseStimulusManager();
  ReleaseUnlockStore();
  ReleaseBigBuildingList();
  CWorld::ShutDown();
  if (CEntity* player = CWorld::FindPlayerPed()) CWorld::RemoveAndDelete(player);
  CStreaming::RemoveAllStreamedModels();
  CAccessoryManager::ShutDown();
  CIplStoreI::Shutdown();
  CColStore::Shutdown();
  CModelInfo::ShutDown();
  CCutsceneMgr::Shutdown();
  ReleaseRadar();
  CStreaming::Shutdown();
  ReleaseAllTxdSlots();
  ReleaseCoronaTextures();
  ReleaseSkidTexture();
  ReleaseCrosshairTextures();
  ReleaseLegacyParticles();
  CMissionMgr::Shutdown();
  ReleaseCompletionRecords();
  ResetSchoolRuleCounter();
  ResetCollectiblesMgr();
  ClearConditionList(&g_GlobalConditionList);
  ShutdownBuiltInColModels();
  ReleaseMoonAndStars();
  EffectSystem::Shutdown();
  SurfaceDataMgr::Shutdown();
  DATManager::Shutdown();
  ShutdownTextDatabase();
  ReleaseLipSyncSlots();
  ShutdownActionTrees();
  CScriptMgr::Shutdown();
  ReleaseCoverData();
  PathManager::Delete();
  ShutdownSphereProbe();
  CSurfaceEffectTable::Release();
  ReleaseSceneDescriptions(GetSceneDescriptionManager());
  RoutePlanner::Clear();
  ReleaseMirrorCamera();
  if (g_genericSlot >= 0) CTxdStore::DeleteSlot(g_genericSlot);
  g_genericSlot = -1;
  AM_Manager::Shutdown();
  CPools::ShutDown();
  RunDemoPhase(&DemoPhases::beforeAudioShutdown);
  ShutdownAudio();
  ReleaseAudioBankRecords();
  for (int table = 0; table < 4; ++table) ReleaseScriptEventTables(table);
  return true;
}

// --- Memory purges
// -------------------------------------------------------------------------------------

namespace {
uint32_t LargestFreeBlockForTidyUp() {
  return CGame::s_largestFreeBlockOverride ? CGame::s_largestFreeBlockOverride
                                           : MainHeapLargestFreeBlockSize();
}
}  // namespace

void CGame::DrasticTidyUpMemory() {
  if (s_drasticTidyUpGuard) return;
  plat::RecordCall("CGame::DrasticTidyUpMemory");
  s_drasticTidyUpGuard = 1;
  RefreshLoadingScreen();
  FreeCachedMemory(true);
  if (LargestFreeBlockForTidyUp() < 500000) {
    CColStore::RemoveAllCollision();
    FreeCachedMemory(true);
    float player[3];
    FindPlayerCoors(player);
    CColStore::LoadCollisionAround(player[0], player[1], player[2]);
    RefreshLoadingScreen();
  }
  RefreshLoadingScreen();
  CStreaming::LoadAllRequestedModels(false);
  s_drasticTidyUpGuard = 0;
  RefreshLoadingScreen();
}

void FreeCachedMemory(bool aggressive) {
  std::lock_guard<std::recursive_mutex> lock(g_purgeLock);
  plat::RecordCall("FreeCachedMemory");
  g_purgeFinished = 0;
  CompactAnimationMemory(aggressive);
  g_purgeFinished = 1;
}

bool IsCachedMemoryPurgeFinished() {
  std::lock_guard<std::recursive_mutex> lock(g_purgeLock);
  return g_purgeFinished != 0;
}

void ResetGameState() {
  CGame::s_drasticTidyUpGuard = 0;
  CGame::s_levelName[0] = 0;
  CGame::s_lastStreamingUpdateMs = 0;
  g_dumpComboHeld = false;
  g_genericSlot = -1;
  g_motionControlModel = AM_Model{};
}
