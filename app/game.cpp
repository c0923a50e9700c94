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
#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "app/core/frame_timer.h"
#include "app/game_loop.h"
#include "app/interim_services.h"
#include "world/collision/builtin_col_models.h"
#include "app/loading_screen.h"
#include "app/win_main.h"
#include "audio/audio_manager.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_init.h"
#include "frontend/front_end.h"
#include "fx/fx_services.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_services.h"
#include "minigames/minigame_services.h"
#include "peds/ped_services.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "world/entities/pools.h"
#include "render/render_services.h"
#include "render/zelko_main.h"
#include "script/script_mgr.h"
#include "story/story_services.h"
#include "vehicles/vehicle_services.h"
#include "weapons/weapon_services.h"

uint8_t CGame::s_drasticTidyUpGuard = 0;
char CGame::s_levelName[64] = {};
uint32_t CGame::s_lastStreamingUpdateMs = 0;

const char* const kStandardHierarchies[kStandardHierarchyCount] = {
    "ANIM\\MAINPED",  "ANIM\\PEDWALK",  "ANIM\\PEDRUN",   "ANIM\\PEDFIGHT", "ANIM\\PEDHIT",
    "ANIM\\PEDSTAND", "ANIM\\PEDSIT",   "ANIM\\PEDBIKE",  "ANIM\\PEDCAR",   "ANIM\\PEDSWIM",
    "ANIM\\PEDWEAP",  "ANIM\\PEDGRAP",  "ANIM\\PEDTALK",  "ANIM\\PEDFACE",  "ANIM\\PEDCLIMB",
    "ANIM\\PEDLADR",  "ANIM\\PEDDOOR",  "ANIM\\PEDMISC"};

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
uint8_t g_sharedFileBuffer[kSharedFileBufferSize];

constexpr int kPropGroupBase = kStandardHierarchyCount;
const char kPropHierarchyList[] = "Config\\Dat\\PropHXDs.dat";
const char kPropHierarchyData[] = "Anim\\hxds.dat";

// A data file opened through the resolver, or null with nothing logged when
// it is missing (a missing data file makes its loader do nothing).
FILE* OpenData(const char* name) {
  std::optional<std::string> path = plat::ResolveDataPath(name);
  if (!path) return nullptr;
  return std::fopen(path->c_str(), "rb");
}

// Reads one line of at most 127 characters; longer lines are read in pieces
// as the original's 128-byte line buffer would.
bool ReadLine128(FILE* f, char (&line)[128]) { return std::fgets(line, sizeof line, f) != nullptr; }

void TrimLineEnd(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ' || s[n - 1] == '\t'))
    s[--n] = 0;
}

// The count on the first line of the prop hierarchy list; 0 when missing or bad.
int ReadPropHierarchyCount() {
  FILE* f = OpenData(kPropHierarchyList);
  if (!f) return 0;
  char line[128] = {};
  int n = 0;
  if (ReadLine128(f, line)) {
    char* end = nullptr;
    long v = std::strtol(line, &end, 10);
    if (end == line || v < 0 || v > 10000) {
      plat::Log("%s: bad hierarchy count '%.20s'; no prop hierarchies", kPropHierarchyList, line);
      v = 0;
    }
    n = static_cast<int>(v);
  }
  std::fclose(f);
  return n;
}

// Memory source over the shared file buffer, past its first 4 bytes.
struct MemorySource {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

MemorySource LoadPropHierarchyData() {
  MemorySource src;
  FILE* f = OpenData(kPropHierarchyData);
  if (!f) return src;
  size_t got = std::fread(g_sharedFileBuffer, 1, sizeof g_sharedFileBuffer, f);
  if (got == sizeof g_sharedFileBuffer && std::fgetc(f) != EOF) {
    plat::Log("%s: larger than the %u-byte file buffer; prop hierarchies not loaded",
              kPropHierarchyData, kSharedFileBufferSize);
    std::fclose(f);
    return src;
  }
  std::fclose(f);
  if (got < 4) {
    plat::Log("%s: %zu bytes, too short", kPropHierarchyData, got);
    return src;
  }
  src.data = g_sharedFileBuffer + 4;
  src.size = got - 4;
  return src;
}

void LoadPropHierarchies(int count) {
  MemorySource src = LoadPropHierarchyData();
  FILE* f = OpenData(kPropHierarchyList);
  if (!f) return;
  char line[128];
  bool first = true;
  int group = kPropGroupBase;
  while (ReadLine128(f, line)) {
    if (first) {
      first = false;
      continue;
    }
    if (line[0] == '\t' || line[0] == '\n' || line[0] == '#') continue;
    TrimLineEnd(line);
    if (line[0] == 0 || line[0] == '\r') continue;
    if (group >= kPropGroupBase + count) {
      plat::Log("%s: more hierarchies than its count %d; the rest are ignored", kPropHierarchyList,
                count);
      break;
    }
    AM_AnimPackage* package = nullptr;
    if (AM_Manager::LoadHierarchy(true, line, &package, src.data ? &src : nullptr) == 0)
      CStreaming::RegisterAnimPackage(package, group);
    ++group;
  }
  std::fclose(f);
}

// (L): a loading-screen refresh before a step.
void L() { ShowLoadingScreen(nullptr, nullptr, nullptr); }
// (F): a throttled fade-overlay refresh before a step.
void F() { DrawFadeOverlay(true, false); }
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
    ScopedMemoryTag tag(23);
    LoadFonts();
  }
  ShowLoadingScreen("Loading the Game", "",
                    GetLoadingPictureName(CPreferences::s_languageIndex, g_bWidescreen != 0));
  PrepareScreenEffectSlots();
  CreateSharedScratchObjects();
  {
    ScopedMemoryTag tag(23);
    HUDManager::Initialise();
    LoadFontStyles();
    InitialiseFrontEnd();
  }

  AM_AnimPackage* group0 = nullptr;
  {
    ScopedMemoryTag tag(3);
    AM_Manager::Initialise();
    int propCount;
    {
      ScopedMemoryTag inner(5);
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
      ScopedMemoryTag inner(5);
      LoadPropHierarchies(propCount);
    }
    AM_Manager::CacheHierarchy("ANIM\\MOT_CTRL.HXD");
    AM_Manager::LoadModelList("models\\peds\\MXDs.MGR");
    AM_Manager::LoadModelList("models\\objects\\MXDs.MGR");
    AM_Manager::LoadModelList("models\\vehicles\\MXDs.MGR");
    {
      ScopedMemoryTag inner(5);
      AM_Manager::LoadModelList("models\\wprops\\MXDs.MGR");
    }
    AM_Manager::LoadModelList("models\\accssory\\MXDs.MGR");
  }
  {
    ScopedMemoryTag tag(4);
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

// --- Game-wide initialise -------------------------------------------------------------------------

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
    ScopedMemoryTag tag(33);
    DATManager::Initialise();
    CreateAreaPopulationPool();
    CreateAreaAmbientVehiclePool();
  }
  L();
  if (!PathManager::Exists()) PathManager::Create();
  InitSphereProbe();
  {
    ScopedMemoryTag tag(23);
    L();
    g_genericSlot = CTxdStore::FindOrAddSlot("generic");
    CreateEmptyDictionary(g_genericSlot);
    CTxdStore::AddSlotRef(g_genericSlot);
    L();
    const int particle = CTxdStore::FindOrAddSlot("particle");
    CTxdStore::LoadSlotFile(particle, "TXD/PARTICLE.NFT");
    CTxdStore::AddSlotRef(particle);
    CTxdStore::MakeCurrent(g_genericSlot);
    L();
  }
  L();
  g_GameLogic.Init();
  InitSafeReferences();
  L();
  TheCamera.AttachCamera(g_pMainCamera);
  TheCamera.Reset();
  ResetImpactRings();
  CreateMirrorCamera();
  AreaTransitionManager::Reset();
  L();
  CPathNetwork::ResetState();
  ResetWeather();
  ResetWeatherZones();
  COcclusion::Init();
  CColStore::Initialise();
  L();
  {
    ScopedMemoryTag tag(2);
    CWorld::Initialise();
  }
  {
    ScopedMemoryTag tag(23);
    InitialiseLegacyParticles();
  }
  {
    ScopedMemoryTag tag(4);
    CCutsceneMgr::Reset();
  }
  {
    ScopedMemoryTag tag(7);
    L();
    InitModelIndices();
    CModelInfo::Initialise();
    L();
    CPickups::Init();
    ResetCarGenerators();
    ResetCollectibles();
    ClearConditionList(&g_GlobalConditionList);
    ResetCheatManager();
    L();
    CdStreamAddImage("Stream/world.img");
    CreatePedTypeData();
    L();
    CFileLoader::LoadLevel("Config/Dat/default.dat");
    L();
    L();
    CFileLoader::LoadLevel(s_levelName);
    LoadPedStats();
    L();
    {
      ScopedMemoryTag audio(46);
      cSNDAudioManager::InitialiseBankManager();
      L();
      cSNDAudioManager::Initialise();
      L();
    }
    L();
    CObjectData::Initialise("Config\\Dat\\OBJECT.DAT");
    L();
    {
      ScopedMemoryTag world(2);
      CStreaming::Init();
      const int player = CModelInfo::LookUpModelIndex("player");
      if (player >= 0) {
        CStreaming::AddDirectoryEntryForItem(player, "player");
        CStreaming::AddDirectoryEntryForItem(player, "B_Buzz");
      }
    }
    L();
    CFrameTimer::Update(false);
    L();
    LoadInfoMarkerTextures();
    L();
    L();
    CAccessoryManager::LoadPairs("Config/Dat/accssory.dat");
    L();
    WeaponAccessoryPedPairLoader("Config/Dat/acswpn.dat");
    L();
    MatchLookupToIndex();
    L();
    CLiquidManager::Load("Config/Dat/liquids.dat");
    L();
    CVehicleModelInfo::LoadVehicleColours();
  }
  L();
  CPathNetwork::LoadGrids("GRIDS.dat");
  L();
  CPlayerSlot::Clear();
  L();
  TheCamera.SetDefaultFOV();
  L();
  CStreaming::RequestWheelModels();
  L();
  L();
  CStreaming::RequestBigBuildings();
  L();
  CStreaming::LoadAllRequestedModels(false);
  L();
  L();
  L();
  CStreaming::LoadAllRequestedModels(false);
  L();
  CPed::Initialise();
  L();
  CCoverManager::Init();
  L();
  LoadMirrors("Config\\Dat\\mirrors.dat");
  L();
  FindBigBuildings();
  L();
  CExcluderManager::Load();
  L();
  if (RadarExists()) InitialiseRadar();
  L();
  if (HUDInventoryExists()) LoadHUDInventoryTextures();
  L();
  CWeapon::InitialiseWeapons();
  L();
  CWeapon::RegisterCB();
  L();
  CAccessoryManager::Initialise();
  L();
  CPAnimModelInfo::InitPropButes();
  ResetHUDComponent();
  L();
  cHUDItems::Init();
  L();
  CGameCompletionMgr::Initialise();
  L();
  CAttitudeManager::Initialise();
  CreatePOIStore();
  CPopulationManager::Initialise();
  CreatePatrolManager();
  CreateSpawnerManager();
  L();
  CDockManager::Initialise();
  CreateStimulusManager();
  CreateUnlockStore();
  ResetSchoolRules();
  L();
  {
    ScopedMemoryTag tag(28);
    CAmbientVehicles::Initialise();
  }
  L();
  InitialiseCoronas();
  LoadShadowTextures();
  LoadCrosshairTextures();
  LoadSkidTexture();
  L();
  CStats::Initialise();
  ResetFiveSlotPedManager();
  L();
  L();
  SurfaceDataMgr::Initialise();
  CClothingManager::Reset();
  CDoorManager::Reset();
  L();
  CGameClock::Start(20000);
  LoadMoonAndStars();
  L();
  InitialiseFlashLights();
  ResetGarages();
  L();
  CModelInfo::SetupPropActionTrees();
  L();
}

void CGame::StartScripts() {
  plat::RecordCall("CGame::StartScripts");
  CColStore::GenerateAllBoundingBoxes();
  L();
  {
    ScopedMemoryTag tag(35);
    CScriptMgr::Initialise();
  }
  L();
  CModelInfo::LoadDefaultPropActFiles();
  {
    ScopedMemoryTag tag(35);
    CScriptMgr::Update(true);
  }
  L();
  LoadZoomMasks();
  L();
  LoadStopSigns("StopSigns.dat");
  L();
  BindGlobalActionBanks();
  CPed::ResetActionTree(FindPlayerPed());
  L();
  CModelInfo::SetupPropActionTrees();
  L();
  CWalkableMeshQueryService::Initialize();
  L();
  CModelInfo::DropIndex();
  ReleaseTxdNameTable();
  RequestInterimStartOfGameItems();
  g_bSystemReady = 0;
}

// --- Per-frame update ----------------------------------------------------------------------------------

void CGame::Process() {
  plat::RecordCall("CGame::Process");
  DispatchAllPadEvents();
  CCutsceneMgr::Update();
  if (!CFrameTimer::m_readFailurePause &&
      (!CCutsceneMgr::s_dataLoaded || CCutsceneMgr::s_allowsFrontEnd))
    ProcessFrontEnd();
  if (g_FrontEnd.pauseMenuShowing &&
      (g_FrontEnd.pauseMenuState == 0 || g_FrontEnd.pauseMenuState == 6 ||
       g_FrontEnd.pauseMenuState == 8) &&
      CSaveGameMgr::Exists())
    CSaveGameMgr::Process();
  g_GameLogic.Update();

  const bool comboDown = GetPadButtonValue(12, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(13, kPrimaryPad) != 0.0f &&
                         GetPadButtonValue(3, kPrimaryPad) != 0.0f;
  if (comboDown && !g_dumpComboHeld) {
    char name[64];
    std::snprintf(name, sizeof name, "meminfo%02dh%02dm%02ds.xml", 0, 0, 0);
    CStreaming::DumpStreamingInfo(name);
  }
  g_dumpComboHeld = comboDown;

  TidyTxdStore();
  const uint32_t before = CFrameTimer::GetRealTimeMs();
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
      ScopedMemoryTag tag(35);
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
      ScopedMemoryTag tag(25);
      CWorld::Process();
    }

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
    if (TheCamera.cameraMode == 2)
      CPlayerPed::FirstPersonUpdate(FindPlayerPed());

    PrepareCoronas();
    UpdateCoronas();
    UpdateShadows();
    {
      ScopedMemoryTag tag(28);
      UpdateSpecialEffects();
    }
    UpdatePlayTimeStat();
  }

  if (CMissionMgr::s_tutorialPause) CMissionMgr::TutorialStep();
}

// --- Restart ------------------------------------------------------------------------------------------

void CGame::ShutDownForRestart() {
  plat::RecordCall("CGame::ShutDownForRestart");
  L();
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

  F();
  CWorld::ShutDownForRestart();
  CPlayerSlot::Clear();
  F();
  CStreaming::ShutDownForRestart();
  F();
  ReleasePedTypeData();
  ReleaseMarkers();
  ReleaseSplashTexture();
  F();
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

  F();
  ClearTimeCycleOverride();
  F();
  TheCamera.SetDefaultFOV();
  CStreaming::RequestBigBuildings();
  CStreaming::LoadAllRequestedModels(false);
  CModelInfo::ReInitialise();
  CPed::Initialise();
  CWeapon::InitialiseWeapons();

  F();
  DATManager::RemoveAll();
  F();
  ResetPOIStore();

  F();
  CPopulationManager::Reset();
  RecreateSpawnerManager();
  RecreateDockManager();
  ResetPatrolManager();
  ResetStimuli();
  ResetSchoolRules();
  ResetUnlockStore();
  ResetFiveSlotPedManager();

  F();
  CLiquidManager::Load("Config/Dat/liquids.dat");

  F();
  CPlayerSlot::Clear();
  CFrameTimer::Update(false);
  CGameClock::Start(20000);
  ResetCarGenerators();
  CPickups::Init();
  CPathNetwork::ResetNodeFlags();
  ResetGarages();

  F();
  ResetSpecialEffects();
  F();
  ResetCollectibles();

  F();
  ClearConditionList(&g_GlobalConditionList);
  ResetCheatManager();
  ResetLegacyParticles();
  CStreaming::RestartCleanUp();
  LoadInfoMarkerTextures();
  g_MissionTimer.Stop();
  CGameCompletionMgr::Initialise();
  CStats::Initialise();

  {
    ScopedMemoryTag tag(35);
    F();
    CScriptMgr::Initialise();
    F();
    CScriptMgr::Update(true);
    F();
  }

  ClearCutsceneBank();
  BindGlobalActionBanks();
  CPed::ResetActionState(FindPlayerPed());
  ResetTables();
  CChapterInfo::SetChapter(0);
  if (RadarExists()) SetRadarChapter(0);
  F();

  UserInputManager::Initialise();
}

// --- Shutdown -----------------------------------------------------------------------------------------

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
  if (CPlayerPed* player = FindPlayerPed()) CWorld::RemoveAndDelete(player);
  CStreaming::RemoveAllStreamedModels();
  CAccessoryManager::ShutDown();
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
  ShutdownAudio();
  ReleaseAudioBankRecords();
  for (int table = 0; table < 4; ++table) ReleaseScriptEventTables(table);
  return true;
}

// --- Memory purges -------------------------------------------------------------------------------------

void CGame::DrasticTidyUpMemory() {
  if (s_drasticTidyUpGuard) return;
  plat::RecordCall("CGame::DrasticTidyUpMemory");
  s_drasticTidyUpGuard = 1;
  L();
  FreeCachedMemory(true);
  if (GetMainHeapLargestFreeBlock() < 500000) {
    CColStore::RemoveAllCollision();
    FreeCachedMemory(true);
    float player[3];
    FindPlayerCoors(player);
    CColStore::LoadCollisionAround(player[0], player[1], player[2]);
    L();
  }
  L();
  CStreaming::LoadAllRequestedModels(false);
  s_drasticTidyUpGuard = 0;
  L();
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
