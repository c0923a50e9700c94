/*
 * Holds the expected call names as ordered lists of strings, one list per phase, so order and
 * repeat count both carry meaning: a name that stands several times in a row is that many separate
 * entries. Most lists are plain literals; start-up and end of play are built by Joined and
 * Repeated, which must stay above the constants that call them. Some neighbouring lists share the
 * name at their seam: kEndOfPlayCalls ends with CGame::ShutDownForRestart and
 * kShutDownForRestartCalls begins with it, so chaining them unchanged holds it twice. The
 * constants are inline, so all sources including the header share one read-only copy.
 */
#pragma once
// The shell's calls as the stand-ins record them, in full, for the order
// tests: start-up, the script start, the restart path and shutdown. A line
// starts at each loading-screen or fade refresh and at each major step.
#include <initializer_list>
#include <string>
#include <vector>

namespace shelltest {

// Flattens the parts into one list by appending copies, first part first, with the order inside
// each part kept. Nothing is sorted, merged or separated: a name ending one part and starting the
// next appears twice, an empty part adds nothing, and no parts give an empty list. Copying is
// needed because elements of an initializer_list are const and the braced temporaries end with the
// calling expression, while the returned vector owns its strings. In kEndOfPlayCalls the parts
// hold 3, 50 and 3 names, which gives 56 entries.
inline std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Writes out a loop as the flat sequence it would leave in a recording: the whole run is appended,
// then the whole run again, so {A, B} taken twice gives A, B, A, B and not A, A, B, B. The result
// has times multiplied by the run's length entries; the 18 hierarchies with two calls each make
// 36, and the two transition frames of 25 calls make 50. A count of zero or below skips the loop
// and returns an empty list, which Joined then passes over without a trace. Changing one name in a
// run changes it in every repetition.
inline std::vector<std::string> Repeated(int times, const std::vector<std::string>& run) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), run.begin(), run.end());
  return all;
}

// WinMain from its first call up to the first frame: early start-up, the
// streaming reader, the application, the once-only set-up, then the game-wide
// initialise and the first pass up to the frame.
inline const std::vector<std::string> kStartUpCalls = Joined({
    {
        "NiApplication::SetMediaPath", "GetDisplaySettings", "CreateEngineStartupParams", "NiInit",
        "NiApplication::SetCommandLine", "ReadVersionFile", "ResetAllPads",
        "ReadLanguageFromRegistry", "CPreferences::SetDefaults", "CSaveGameMgr::Initialise",
        "CSaveGameMgr::Process", "ReleaseEngineStartupParams",
        "FileResetRootPath", "CdStreamInit", "CdStreamAddImage", "CFrameTimer::Initialise",
        "CreateTextDirectory",
        "ZelkoMain::ZelkoMain", "NiApplication::ParseCommandLine", "GetDisplaySettings",
        "ZelkoMain::CreateMainWindow", "ZelkoMain::Initialise", "UserInputManager::Initialise",
        "ComputeVideoMemoryBudget",
        "SetRenderListFlag", "SetTxdStoreReady", "ClearCameraLayerFlag",
        "InitialiseActionNodeNames", "InitialiseActionTrees", "LoadGlobalButes",
        "CreatePostEffectTarget",
        "CGame::InitialiseOnce", "CreateTxdStore", "CreateRenderObjectLists", "CreateMainCamera",
        "SetFarClip", "RwCamera::SetNearClipPlane", "SetProjection", "LoadFonts",
        "CTxdStore::FindOrAddSlot", "CTxdStore::LoadSlotFile", "CTxdStore::MakeCurrent",
        "ShowLoadingScreen", "CTxdStore::FindOrAddSlot", "CScreenSprite::ReleaseTexture",
        "CTxdStore::LoadSlotFile", "CTxdStore::MakeCurrent", "CScreenSprite::LoadTexture",
        "PumpMessages",
        "ZelkoMain::ClearBackground", "EndAndDisplayFrame", "BeginFrame", "SetProjection",
        "PrepareCamera", "RwCamera::BeginRendering", "SelectScreenTarget", "FontFrameStep",
        "SetDefaultRenderStates", "RwSetRenderState", "CScreenSprite::DrawRect",
        "CTextFont::SetDefaultStyle", "CTextFont::PrintString", "RwCamera::EndRendering",
        "EndScreenRenderTarget", "End2DPass", "EndAndDisplayFrame", "PrepareScreenEffectSlots",
        "CreateSharedScratchObjects", "HUDManager::Initialise", "LoadFontStyles",
        "InitialiseFrontEnd",
        "AM_Manager::Initialise", "CStreaming::InitAnimGroupDirectory",
    },
    // The 18 standard hierarchies, each loaded and registered as a group.
    Repeated(18, {"AM_Manager::LoadHierarchy", "CStreaming::RegisterAnimPackage"}),
    {
        "AM_Manager::CacheHierarchy", "AM_Manager::LoadModelList", "AM_Manager::LoadModelList",
        "AM_Manager::LoadModelList", "AM_Manager::LoadModelList", "AM_Manager::LoadModelList",
        "FindAnimationByName", "FindAnimationByName", "FindAnimationByName",
        "AM_Manager::LoadModelFile", "AM_Manager::CreateModel",
        "CameraManager::CameraManager",
        "CGame::InitialiseOnceAfterRenderer", "EffectSystem::Create", "CTxdStore::FindOrAddSlot",
        "CTxdStore::LoadSlotFile", "CTxdStore::AddSlotRef", "LoadEffectTextures",
        "DefinitionCountLoader", "StoreLoader", "EffectDefinitionLoader", "FinishEffectSetup",
        "QmMoviePlayer::Play",
        "ShowLoadingScreen", "ZelkoMain::LoadAllShaders", "CSurfaceEffectTable::Load",
        "LoadHardness", "LoadCollisionStepEffects", "InitialiseSpecialEffects", "LoadGeneralTable",
        "CPools::Initialise", "CFrameTimer::Initialise",
        "HandlingManager::Initialise", "LoadSurfaceTable", "ClearTimeCycleOverride",
        "MinigameSetUp",
        "RunGameSession",
        "CGame::Initialise",
        "ShowLoadingScreen", "CMissionMgr::Load", "DATManager::Initialise",
        "CreateAreaPopulationPool", "CreateAreaAmbientVehiclePool",
        "ShowLoadingScreen", "PathManager::Create", "InitSphereProbe",
        "ShowLoadingScreen", "CTxdStore::FindOrAddSlot", "CreateEmptyDictionary",
        "CTxdStore::AddSlotRef",
        "ShowLoadingScreen", "CTxdStore::FindOrAddSlot", "CTxdStore::LoadSlotFile",
        "CTxdStore::AddSlotRef", "CTxdStore::MakeCurrent",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "CGameLogic::Init",
        "ShowLoadingScreen", "CameraManager::AttachCamera", "CameraManager::Reset",
        "ResetImpactRings", "CreateMirrorCamera", "AreaTransitionManager::Reset",
        "ShowLoadingScreen", "CPathNetwork::ResetState", "ResetWeather", "ResetWeatherZones",
        "COcclusion::Init", "CColStore::Initialise",
        "ShowLoadingScreen", "CWorld::Initialise", "CIplStore::Initialise",
        "AreaRegistry::ResetSecondaryVisibleArea", "InitialiseLegacyParticles",
        "CCutsceneMgr::Reset",
        "ShowLoadingScreen", "InitModelIndices", "CModelInfo::Initialise",
        "CStreaming::LoadCdDirectoryIPBFiles",
        "ShowLoadingScreen", "CPickups::Init", "ResetCarGenerators", "ResetCollectibles",
        "ClearConditionList", "ResetCheatManager",
        "ShowLoadingScreen", "CdStreamAddImage", "CreatePedTypeData",
        "ShowLoadingScreen", "CFileLoader::LoadLevel",
        "ShowLoadingScreen",
        // The demo level defines models whose texture dictionary slot it adds.
        "ShowLoadingScreen", "CFileLoader::LoadLevel", "CTxdStore::FindOrAddSlot", "LoadPedStats",
        "ShowLoadingScreen", "cSNDAudioManager::InitialiseBankManager",
        "ShowLoadingScreen", "cSNDAudioManager::Initialise",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "CObjectData::Initialise",
        "ShowLoadingScreen", "CStreaming::Init",
        "ShowLoadingScreen", "CFrameTimer::Update",
        "ShowLoadingScreen", "LoadInfoMarkerTextures",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "CAccessoryManager::LoadPairs",
        "ShowLoadingScreen", "WeaponAccessoryPedPairLoader",
        "ShowLoadingScreen", "MatchLookupToIndex",
        "ShowLoadingScreen", "CLiquidManager::Load",
        "ShowLoadingScreen", "CVehicleModelInfo::LoadVehicleColours",
        "ShowLoadingScreen", "CPathNetwork::LoadGrids",
        "ShowLoadingScreen", "CPlayerSlot::Clear",
        "ShowLoadingScreen", "CameraManager::SetDefaultFOV",
        "ShowLoadingScreen", "CStreaming::RequestWheelModels",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "CStreaming::RequestBigBuildings",
        "ShowLoadingScreen", "CStreaming::LoadAllRequestedModels",
        "ShowLoadingScreen",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "CStreaming::LoadAllRequestedModels",
        "ShowLoadingScreen", "CPed::Initialise",
        "ShowLoadingScreen", "CCoverManager::Init",
        "ShowLoadingScreen", "LoadMirrors",
        "ShowLoadingScreen", "FindBigBuildings",
        "ShowLoadingScreen", "CExcluderManager::Load",
        "ShowLoadingScreen", "InitialiseRadar",
        "ShowLoadingScreen", "LoadHUDInventoryTextures",
        "ShowLoadingScreen", "CWeapon::InitialiseWeapons",
        "ShowLoadingScreen", "CWeapon::RegisterCB",
        "ShowLoadingScreen", "CAccessoryManager::Initialise",
        "ShowLoadingScreen", "CPAnimModelInfo::InitPropButes", "ResetHUDComponent",
        "ShowLoadingScreen", "cHUDItems::Init",
        "ShowLoadingScreen", "CGameCompletionMgr::Initialise",
        "ShowLoadingScreen", "CAttitudeManager::Initialise", "CreatePOIStore",
        "CPopulationManager::Initialise", "CreatePatrolManager", "CreateSpawnerManager",
        "ShowLoadingScreen", "CDockManager::Initialise", "CreateStimulusManager",
        "CreateUnlockStore", "ResetSchoolRules",
        "ShowLoadingScreen", "CAmbientVehicles::Initialise",
        "ShowLoadingScreen", "InitialiseCoronas", "LoadShadowTextures", "LoadCrosshairTextures",
        "LoadSkidTexture",
        "ShowLoadingScreen", "CStats::Initialise", "ResetFiveSlotPedManager",
        "ShowLoadingScreen",
        "ShowLoadingScreen", "SurfaceDataMgr::Initialise", "CClothingManager::Reset",
        "CDoorManager::Reset",
        "ShowLoadingScreen", "CGameClock::Start", "LoadMoonAndStars",
        "ShowLoadingScreen", "InitialiseFlashLights", "ResetGarages",
        "ShowLoadingScreen", "CModelInfo::SetupPropActionTrees",
        "ShowLoadingScreen", "PlaceDemoWorldEntities",
        "ReleaseLoadingPictureSlot", "CTxdStore::DeleteSlot",
        "DrawFadeOverlay", "CameraManager::UpdateFade",
        "DrawFadeOverlay", "ResetImpactRings", "CFrameTimer::Update", "RenderPerPassReset",
        "LoadFrontEndTextures", "LoadColourRamps", "CStreaming::SetFrontEndFlag",
        "CameraManager::Fade",
        "PumpMessages", "FrameStart", "RenderPreFrame",
    },
});

// CGame::StartScripts.
inline const std::vector<std::string> kStartScriptsCalls = {
    "CGame::StartScripts", "CColStore::GenerateAllBoundingBoxes", "CStreaming::LoadAllRequestedModels",
    "CStreaming::LoadCdDirectoryIPBFiles", "CColStore::RemoveAllCollision",
    "ShowLoadingScreen", "CScriptMgr::Initialise", "CScriptMgr::Shutdown",
    "ShowLoadingScreen", "CModelInfo::LoadDefaultPropActFiles", "CScriptMgr::Update",
    "ShowLoadingScreen", "LoadZoomMasks",
    "ShowLoadingScreen", "LoadStopSigns",
    "ShowLoadingScreen", "BindGlobalActionBanks", "CPed::ResetActionTree",
    "ShowLoadingScreen", "CModelInfo::SetupPropActionTrees",
    "ShowLoadingScreen", "CWalkableMeshQueryService::Initialize",
    "ShowLoadingScreen", "CModelInfo::DropIndex",
    "ReleaseTxdNameTable",
};

// The end of a pass: the black fade, the two transition frames and the
// teardown's loading screen (drawn as the fade overlay), up to
// CGame::ShutDownForRestart.
inline const std::vector<std::string> kEndOfPlayCalls = Joined({
    {"RenderEndOfPlay", "CameraManager::Fade", "DrawFadeOverlay"},
    Repeated(2, {"ZelkoMain::ClearBackground", "EndAndDisplayFrame", "BeginFrame", "SetProjection",
                 "PrepareCamera", "RwCamera::BeginRendering", "Begin2DFrontEndPass",
                 "DrawFadeOverlay", "StopAllPadVibration", "Begin2DPass",
                 "SetDefaultRenderStates", "RwSetRenderState", "RwSetRenderState",
                 "RwSetRenderState", "RwSetRenderState", "RwSetRenderState", "DrawFadeQuad",
                 "SetImmediateTexture", "SetImmediateColour", "DrawScreenQuad",
                 "CTextFont::DrawQueuedText", "RwCamera::EndRendering", "End2DPass",
                 "EndAndDisplayFrame", "End2DFrontEndPass"}),
    {"ShowLoadingScreen", "DrawFadeOverlay", "CGame::ShutDownForRestart"},
});

// CGame::ShutDownForRestart with a mission "1_01" and an active primary slot.
inline const std::vector<std::string> kShutDownForRestartCalls = {
    "CGame::ShutDownForRestart", "ShowLoadingScreen", "UserInputManager::Shutdown",
    "DestroyDodgeballGame", "ReleaseExtraTables", "CMissionSlot::Stop", "CMissionSlot::Fail",
    "CMissionSlot::Stop", "CMissionSlot::Fail", "CMissionMgr::FindMission",
    "DestroyCurrentMinigame", "CameraManager::Reset", "AudioRestartReset",
    "ResetMissionTriggerMarkers", "ReleaseUnlockHolders", "CMissionMgr::RestartReset",
    "PersistentEntities::RestartReset", "CPickups::Init", "HUDRestartReset", "ShutdownClothing",
    "ReleaseShopHolder", "ReleaseShelfHolder", "ReleaseTrackedEntities", "DrawFadeOverlay",
    "CameraManager::UpdateFade", "CWorld::ShutDownForRestart", "CCutsceneMgr::DeleteCutsceneData",
    "HUDRadar::ClearBlips", "CProjectileInfo::RemoveAllProjectiles",
    "CObject::DeleteTemporaryObjects", "CObject::DeleteMissionObjects", "CPopulationManager::Clear",
    "StimulusManager::Clear", "CAccessoryManager::ClearSlots", "DrawFadeOverlay", "DrawFadeOverlay",
    "DrawFadeOverlay", "DrawFadeOverlay", "DrawFadeOverlay", "DrawFadeOverlay", "DrawFadeOverlay",
    "DrawFadeOverlay", "DrawFadeOverlay", "DrawFadeOverlay", "CScriptMgr::Shutdown",
    "DrawFadeOverlay", "CPlayerSlot::Clear", "DrawFadeOverlay", "CStreaming::ShutDownForRestart",
    "CStreaming::RequestWheelModels", "DrawFadeOverlay", "ReleasePedTypeData", "ReleaseMarkers",
    "ReleaseSplashTexture", "DrawFadeOverlay", "FreeCachedMemory", "CompactAnimationMemory",
};

// After the teardown, a restart up to CGame::ReInitialise.
inline const std::vector<std::string> kRestartGameCalls = {
    "CFrameTimer::SyncPreviousTime",
    "DrawFadeOverlay", "CStreaming::RemoveAllStreamedModels", "CStreaming::RequestWheelModels",
    "CFrameTimer::Initialise", "CameraManager::Reset",
    "CGame::ReInitialise",
};

// CGame::ReInitialise.
inline const std::vector<std::string> kReInitialiseCalls = {
    "CGame::ReInitialise", "ClearWord4", "ResetPostProcessDefaults", "ClearNISFlag",
    "MinigameSetUp", "CClothingManager::Reset", "CDoorManager::Reset",
    "AreaTransitionManager::Reset", "ClearCheatCounter", "ResetImpactRings", "EffectManager::Reset",
    "ResetScriptEffects", "CAccessoryManager::Initialise", "CGameLogic::Init",
    "CameraManager::AttachCamera", "CameraManager::Reset", "ResetWeather", "cHUDItems::Init",
    "ResetRadarBlips", "ResetFrontEnd", "CAmbientVehicles::ReInitialise",
    "DrawFadeOverlay", "CameraManager::UpdateFade", "ClearTimeCycleOverride",
    "DrawFadeOverlay", "CameraManager::SetDefaultFOV", "CStreaming::RequestBigBuildings",
    "CStreaming::LoadAllRequestedModels", "CModelInfo::ReInitialise", "CPed::Initialise",
    "CWeapon::InitialiseWeapons",
    "DrawFadeOverlay", "DATManager::RemoveAll",
    "DrawFadeOverlay", "ResetPOIStore",
    "DrawFadeOverlay", "CPopulationManager::Reset", "RecreateSpawnerManager", "RecreateDockManager",
    "ResetPatrolManager", "ResetStimuli", "ResetSchoolRules", "ResetUnlockStore",
    "ResetFiveSlotPedManager",
    "DrawFadeOverlay", "CLiquidManager::Load",
    "DrawFadeOverlay", "CPlayerSlot::Clear", "CFrameTimer::Update", "CGameClock::Start",
    "ResetCarGenerators", "CPickups::Init", "CPathNetwork::ResetNodeFlags", "ResetGarages",
    "DrawFadeOverlay", "ResetSpecialEffects",
    "DrawFadeOverlay", "ResetCollectibles",
    "DrawFadeOverlay", "ClearConditionList", "ResetCheatManager", "ResetLegacyParticles",
    "CStreaming::RestartCleanUp", "LoadInfoMarkerTextures", "CGameCompletionMgr::Initialise",
    "CStats::Initialise",
    "DrawFadeOverlay", "CScriptMgr::Initialise", "CScriptMgr::Shutdown",
    "DrawFadeOverlay", "CScriptMgr::Update",
    "DrawFadeOverlay", "ClearCutsceneBank", "BindGlobalActionBanks", "CPed::ResetActionState",
    "ResetTables", "CChapterInfo::SetChapter", "SetRadarChapter",
    "DrawFadeOverlay",
    "UserInputManager::Initialise",
};

// After CGame::ReInitialise: the story intro of "1_01", then the next pass
// resuming play, up to its first frame.
inline const std::vector<std::string> kNextPassCalls = {
    "UserInputManager::Initialise", "CFrameTimer::Update",
    "CMissionMgr::FindMission", "QmMoviePlayer::Play", "CameraManager::Fade",
    "DrawFadeOverlay",
    "DrawFadeOverlay", "ResetImpactRings", "CFrameTimer::Update", "RenderPerPassReset",
    "RequestResume",
    "PumpMessages", "FrameStart", "RenderPreFrame", "ProcessFrame",
};

// WinMain's shutdown, from CGame::ShutDown to its last call.
inline const std::vector<std::string> kShutDownCalls = {
    "CGame::ShutDown", "ReleaseScreenEffects", "ReleaseExcluders", "ReleaseStopSigns",
    "ReleaseMarkers", "ResetGarages", "CPickups::RemoveAll", "ShutdownWeapons",
    "ReleasePedTypeData", "ReleaseAttitudes", "ShutdownPopulation", "ReleasePOIStore",
    "ReleasePatrolManager", "CAmbientVehicles::Shutdown", "ReleaseSpawnerManager",
    "ReleaseStimulusManager", "ReleaseUnlockStore", "ReleaseBigBuildingList", "CWorld::ShutDown",
    "CStreaming::RemoveAllStreamedModels", "CStreaming::RequestWheelModels",
    "CAccessoryManager::ShutDown", "CColStore::Shutdown", "CModelInfo::ShutDown",
    "CCutsceneMgr::Shutdown", "ReleaseRadar", "CStreaming::Shutdown", "ReleaseAllTxdSlots",
    "ReleaseCoronaTextures", "ReleaseSkidTexture", "ReleaseCrosshairTextures",
    "ReleaseLegacyParticles", "CMissionMgr::Shutdown", "ReleaseCompletionRecords",
    "ResetSchoolRuleCounter", "ResetCollectiblesMgr", "ClearConditionList",
    "ReleaseMoonAndStars", "EffectSystem::Shutdown",
    "SurfaceDataMgr::Shutdown", "DATManager::Shutdown", "ShutdownTextDatabase",
    "ReleaseLipSyncSlots", "ShutdownActionTrees", "CScriptMgr::Shutdown", "ReleaseCoverData",
    "PathManager::Delete", "ShutdownSphereProbe", "CSurfaceEffectTable::Release",
    "ReleaseSceneDescriptions", "RoutePlanner::Clear", "ReleaseMirrorCamera",
    "CTxdStore::DeleteSlot", "AM_Manager::Shutdown", "CPools::ShutDown", "ShutdownAudio",
    "ReleaseAudioBankRecords", "ReleaseScriptEventTables", "ReleaseScriptEventTables",
    "ReleaseScriptEventTables", "ReleaseScriptEventTables",
    "ReleaseLoadingPicture", "CScreenSprite::ReleaseTexture", "ReleaseHUD", "ReleaseFlashLights",
    "ReleaseSharedScratchObjects", "ResetImpactRings", "DestroyCamera", "ReleaseRenderObjectLists",
    "ReleaseTxdNameTable", "ReleaseTxdStore", "ReleasePedTypeData", "CdStreamShutdown",
    "ZelkoMain::Terminate", "RestoreCursor", "ZelkoMain::~ZelkoMain", "NiShutdown",
};

}  // namespace shelltest
