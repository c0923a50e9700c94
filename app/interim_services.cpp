// Interim: least forms of services other work builds. Each call records
// itself; only state the shell reads is kept.
#include "app/interim_services.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "anim/am_manager.h"

#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {
// Pads 0 to 3 and buttons 0 to 39 have a place in the table; the reader and the setter both test
// against these bounds before indexing.
constexpr int kPads = 4;
constexpr int kPadValues = 40;
// Indexed by pad first and button second, the reverse of the parameter order of the functions that
// use it. Static storage starts it at zero, so buttons read as released until a value is set.
float g_padValues[kPads][kPadValues];
// 64 MiB, or 67108864 bytes. ResetInterimServices writes the same figure again, so the two must be
// changed together.
uint32_t g_largestFreeBlock = 64u << 20;
bool g_transitionRunning = false;
CMoviePlayer g_moviePlayer;
}  // namespace

// --- Pads -------------------------------------------------------------------------

void ResetAllPads() { plat::RecordCall("ResetAllPads"); }
void DispatchAllPadEvents() { plat::RecordCall("DispatchAllPadEvents"); }
void StopAllPadVibration() { plat::RecordCall("StopAllPadVibration"); }

// A pad or button outside the table reads as 0, the same as one that was never set. The read is
// not recorded, so polling does not fill the call record.
float GetPadButtonValue(int index, int pad) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return 0.0f;
  return g_padValues[pad][index];
}

// An index out of range is ignored without a log line. The value is stored as given, with no
// clamping, and stays until it is overwritten or the pads are reset.
void SetInterimPadButton(int index, int pad, float value) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return;
  g_padValues[pad][index] = value;
}

// All-zero bytes are 0.0f, so clearing the memory releases every button of all four pads.
void ResetInterimPads() { std::memset(g_padValues, 0, sizeof g_padValues); }

// --- Settings ----------------------------------------------------------------------

int32_t CPreferences::s_languageIndex = 0;
// The start values are written out in three places: these definitions, SetDefaults and
// ResetInterimServices. A changed default has to reach each of them.
int32_t CPreferences::s_brightness = kDefaultBrightness;
float CPreferences::s_screenScaleX = 1.0f;
float CPreferences::s_screenScaleY = 1.0f;

// No registry is opened: the fixed answer is the one the header gives for an unset language.
int ReadLanguageFromRegistry() {
  plat::RecordCall("ReadLanguageFromRegistry");
  return 9;
}

void CPreferences::SetDefaults() {
  plat::RecordCall("CPreferences::SetDefaults");
  s_languageIndex = 0;
  s_brightness = kDefaultBrightness;
  s_screenScaleX = s_screenScaleY = 1.0f;
}

// --- User input ----------------------------------------------------------------------

uint8_t UserInputManager::s_playerInputAllowed = 1;
void UserInputManager::Initialise() { plat::RecordCall("UserInputManager::Initialise"); }
void UserInputManager::Shutdown() { plat::RecordCall("UserInputManager::Shutdown"); }
// A non-zero byte counts as allowed. The flag is public, so other code can change it without
// passing through a function here.
bool UserInputManager::IsPlayerInputAllowed() { return s_playerInputAllowed != 0; }

// --- Movies and credits -----------------------------------------------------------------

bool CMoviePlayer::Play(const char*, int) {
  plat::RecordCall("CMoviePlayer::Play");
  return false;  // no movie back end yet: callers carry on without the movie
}
CMoviePlayer& GetMoviePlayer() { return g_moviePlayer; }
void RenderCreditLines() { plat::RecordCall("RenderCreditLines"); }

// --- Game logic --------------------------------------------------------------------------

CGameLogic g_GameLogic;
void CGameLogic::Init() { plat::RecordCall("CGameLogic::Init"); }
void CGameLogic::Update() { plat::RecordCall("CGameLogic::Update"); }

// --- Streaming sweeps ------------------------------------------------------------------

void CStreaming::RequestWheelModels() { plat::RecordCall("CStreaming::RequestWheelModels"); }
void CStreaming::RequestBigBuildings() { plat::RecordCall("CStreaming::RequestBigBuildings"); }
void CStreaming::RestartCleanUp() { plat::RecordCall("CStreaming::RestartCleanUp"); }
void CStreaming::DumpStreamingInfo(const char*) { plat::RecordCall("CStreaming::DumpStreamingInfo"); }
// Walks the ids from kStreamFirstTxd up to, but not including, kStreamIdEnd, so lower ids are left
// out. An item is requested only if its kind, its size and its load state all pass the tests
// below.
void RequestInterimStartOfGameItems() {
  for (int32_t id = kStreamFirstTxd; id < kStreamIdEnd; ++id) {
    const StreamingKind kind = GetStreamingKind(id);
    // Start-up itself reads every animation group and lip-sync file.
    if (kind == StreamingKind::AnimGroup || kind == StreamingKind::LipSync) continue;
    const CStreamingInfo* info = CStreaming::GetInfo(id);
    // The pointer is tested before its fields are read. An entry of size 0 has nothing to read in,
    // and one in another load state is left alone, so items already loaded are not requested
    // again.
    if (info && info->size != 0 && info->loadState == STREAMSTATE_NOTLOADED)
      CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
  }
}

// Bounding boxes from the IPL files come with the IPL store.
void CStreaming::LoadCdDirectoryIPBFiles() { plat::RecordCall("CStreaming::LoadCdDirectoryIPBFiles"); }

// --- World and the rest -------------------------------------------------------------------

void CWorld::Initialise() { plat::RecordCall("CWorld::Initialise"); }
void CWorld::Process() { plat::RecordCall("CWorld::Process"); }
void CWorld::ShutDownForRestart() { plat::RecordCall("CWorld::ShutDownForRestart"); }
void CWorld::ShutDown() { plat::RecordCall("CWorld::ShutDown"); }
// The entity pointer is ignored: nothing is removed or freed, so the object still exists after the
// call.
void CWorld::RemoveAndDelete(void*) { plat::RecordCall("CWorld::RemoveAndDelete"); }

void CModelInfo::SetupPropActionTrees() { plat::RecordCall("CModelInfo::SetupPropActionTrees"); }
void CModelInfo::LoadDefaultPropActFiles() { plat::RecordCall("CModelInfo::LoadDefaultPropActFiles"); }
void CVehicleModelInfo::LoadVehicleColours() { plat::RecordCall("CVehicleModelInfo::LoadVehicleColours"); }
void CPAnimModelInfo::InitPropButes() { plat::RecordCall("CPAnimModelInfo::InitPropButes"); }
void InitModelIndices() { plat::RecordCall("InitModelIndices"); }

void CColStore::Initialise() { plat::RecordCall("CColStore::Initialise"); }
void CColStore::GenerateAllBoundingBoxes() { plat::RecordCall("CColStore::GenerateAllBoundingBoxes"); }
void CColStore::Shutdown() { plat::RecordCall("CColStore::Shutdown"); }
void CColStore::RemoveAllCollision() { plat::RecordCall("CColStore::RemoveAllCollision"); }
void CColStore::LoadCollisionAround(float, float, float) { plat::RecordCall("CColStore::LoadCollisionAround"); }

void CFileLoader::LoadLevel(const char*) { plat::RecordCall("CFileLoader::LoadLevel"); }
void CObjectData::Initialise(const char*) { plat::RecordCall("CObjectData::Initialise"); }
void CObject::ProcessAll() { plat::RecordCall("CObject::ProcessAll"); }
void CMatrixLinkList::Init() { plat::RecordCall("CMatrixLinkList::Init"); }
void DATManager::Initialise() { plat::RecordCall("DATManager::Initialise"); }
void DATManager::RemoveAll() { plat::RecordCall("DATManager::RemoveAll"); }
void DATManager::Shutdown() { plat::RecordCall("DATManager::Shutdown"); }
void AreaTransitionManager::Reset() { plat::RecordCall("AreaTransitionManager::Reset"); }
void AreaTransitionManager::Update() { plat::RecordCall("AreaTransitionManager::Update"); }
// Unlike Reset and Update beside it, this answers from a kept flag and records nothing, so asking
// every frame does not add to the call record.
bool AreaTransitionManager::IsTransitionInProgress() { return g_transitionRunning; }
void COcclusion::Init() { plat::RecordCall("COcclusion::Init"); }
void CLiquidManager::Load(const char*) { plat::RecordCall("CLiquidManager::Load"); }
void CAccessoryManager::LoadPairs(const char*) { plat::RecordCall("CAccessoryManager::LoadPairs"); }
void CAccessoryManager::Initialise() { plat::RecordCall("CAccessoryManager::Initialise"); }
void CAccessoryManager::Update() { plat::RecordCall("CAccessoryManager::Update"); }
void CAccessoryManager::ShutDown() { plat::RecordCall("CAccessoryManager::ShutDown"); }
void SurfaceDataMgr::Initialise() { plat::RecordCall("SurfaceDataMgr::Initialise"); }
void SurfaceDataMgr::Shutdown() { plat::RecordCall("SurfaceDataMgr::Shutdown"); }
void CDoorManager::Reset() { plat::RecordCall("CDoorManager::Reset"); }
void CRides::UpdateNearCamera() { plat::RecordCall("CRides::UpdateNearCamera"); }
void CRides::RenderMissed() { plat::RecordCall("CRides::RenderMissed"); }
void CLeafEffectAreas::Update() { plat::RecordCall("CLeafEffectAreas::Update"); }
void CSurfaceEffectTable::Load() { plat::RecordCall("CSurfaceEffectTable::Load"); }
void CSurfaceEffectTable::Release() { plat::RecordCall("CSurfaceEffectTable::Release"); }
void InitSphereProbe() { plat::RecordCall("InitSphereProbe"); }
void ShutdownSphereProbe() { plat::RecordCall("ShutdownSphereProbe"); }
void InitSafeReferences() { plat::RecordCall("InitSafeReferences"); }
void UpdateWorldOscillators() { plat::RecordCall("UpdateWorldOscillators"); }

// Reports the stored figure and does not measure a heap, so code that branches on low memory can
// be steered through SetInterimLargestFreeBlock.
uint32_t GetMainHeapLargestFreeBlock() { return g_largestFreeBlock; }
void SetInterimLargestFreeBlock(uint32_t bytes) { g_largestFreeBlock = bytes; }

// Assigns the preference fields directly, because calling CPreferences::SetDefaults would add an
// entry to the call record. The record itself is not cleared here.
void ResetInterimServices() {
  ResetInterimPads();
  CPreferences::s_languageIndex = 0;
  CPreferences::s_brightness = kDefaultBrightness;
  CPreferences::s_screenScaleX = CPreferences::s_screenScaleY = 1.0f;
  UserInputManager::s_playerInputAllowed = 1;
  g_largestFreeBlock = 64u << 20;
  g_transitionRunning = false;
}
