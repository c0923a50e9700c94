#pragma once
// Recording stand-ins for services of the core, world and collision layers
// that other work builds. Each keeps the names its owner will keep, so the
// owner replaces bodies here, not callers. Every call records itself in
// order (platform/call_record.h); only state the shell reads is kept.
#include <cstdint>
#include <string>

#include "world/models/model_info.h"

struct AM_AnimPackage;

// --- Pads -------------------------------------------------------------------
void ResetAllPads();
void DispatchAllPadEvents();
void StopAllPadVibration();
float GetPadButtonValue(int index, int pad);
constexpr int kPrimaryPad = 0;
// Stand-in control: the value every read of a button returns.
void SetInterimPadButton(int index, int pad, float value);
void ResetInterimPads();

// --- Settings and language ----------------------------------------------------
int ReadLanguageFromRegistry();  // LCID; 9 (English) when unset
constexpr int32_t kDefaultBrightness = 215;
class CPreferences {
 public:
  static void SetDefaults();
  static int32_t s_languageIndex;  // 0-7
  static int32_t s_brightness;     // 150-280 on the options screen
  static float s_screenScaleX;     // 2D scale factors
  static float s_screenScaleY;
};

// --- User input -----------------------------------------------------------------
class UserInputManager {
 public:
  static void Initialise();
  static void Shutdown();
  static bool IsPlayerInputAllowed();
  static uint8_t s_playerInputAllowed;
};

// --- Movies and credits ----------------------------------------------------------
class CMoviePlayer {
 public:
  bool Play(const char* fileName, int mode);
};
CMoviePlayer& GetMoviePlayer();
void RenderCreditLines();

// --- Game logic -------------------------------------------------------------------
class CGameLogic {
 public:
  void Init();
  void Update();
};
extern CGameLogic g_GameLogic;

// --- Streaming ----------------------------------------------------------------------
class CStreaming {
 public:
  static void Init();
  static void Update();
  static void LoadAllRequestedModels(bool priority);
  static void ShutDownForRestart();
  static void Shutdown();
  static void RequestWheelModels();
  static void RequestBigBuildings();
  static void RemoveAllStreamedModels();
  static void RestartCleanUp();
  static void DumpStreamingInfo(const char* fileName);
  // The animation package directory: package i's groups have the ids
  // first[i] .. first[i] + groupCount(i) - 1, from 22,700 on.
  static void InitAnimGroupDirectory(int count);
  static bool RegisterAnimPackage(AM_AnimPackage* package, int index);
  static int FindAnimGroupByName(const char* name);  // -1 when none
  static AM_AnimPackage* GetAnimGroupPackage(int id, int* outLocalIndex);
  static int GetAnimGroupStreamId(const AM_AnimPackage* package, int localIndex);
  static void LoadCdDirectoryIPBFiles();
  static void AddDirectoryEntryForItem(int id, const char* name);
  static void MakeSpaceFor(uint32_t bytes);
  static void SetFrontEndFlag(bool on);
  static uint8_t s_frontEndFlag;
  // Read-error channel (-1 none) and each channel's retry count.
  static int32_t s_readErrorChannel;
  static int32_t s_channelRetryCount[2];
  // Stand-in control: fake milliseconds each Update takes.
  static void SetInterimUpdateCostMs(double ms);
};

// --- World, model information, collision ---------------------------------------------
class CWorld {
 public:
  static void Initialise();
  static void Process();
  static void ShutDownForRestart();
  static void ShutDown();
  static void RemoveAndDelete(void* entity);
};
void InitModelIndices();
class CColStore {
 public:
  static void Initialise();
  static void GenerateAllBoundingBoxes();
  static void Shutdown();
  static void RemoveAllCollision();
  static void LoadCollisionAround(float x, float y, float z);
};
class CColModel {
 public:
  CColModel();
  ~CColModel();
  CColModel(const CColModel&) = delete;
  CColModel& operator=(const CColModel&) = delete;
  static void InitialiseBuiltInModels();
  // Stand-in bookkeeping: collision models alive now.
  static int32_t InterimLiveCount();
};
void ShutdownBuiltInColModels();
class CFileLoader {
 public:
  static void LoadLevel(const char* fileName);
};

class CObjectData {
 public:
  static void Initialise(const char* fileName);
};
class CObject {
 public:
  static void ProcessAll();
};
class CMatrixLinkList {
 public:
  static void Init();
};
class DATManager {
 public:
  static void Initialise();
  static void RemoveAll();
  static void Shutdown();
};
class AreaTransitionManager {
 public:
  static void Reset();
  static void Update();
  static bool IsTransitionInProgress();
};
class COcclusion {
 public:
  static void Init();
};
class CLiquidManager {
 public:
  static void Load(const char* fileName);
};
class CAccessoryManager {
 public:
  static void LoadPairs(const char* fileName);
  static void Initialise();
  static void Update();
  static void ShutDown();
};
class SurfaceDataMgr {
 public:
  static void Initialise();
  static void Shutdown();
};
class CDoorManager {
 public:
  static void Reset();
};
class CRides {
 public:
  static void UpdateNearCamera();
  static void RenderMissed();
};
class CLeafEffectAreas {
 public:
  static void Update();
};
class CSurfaceEffectTable {
 public:
  static void Load();
  static void Release();
};
void InitSphereProbe();
void ShutdownSphereProbe();
void InitSafeReferences();
void UpdateWorldOscillators();

// --- Heaps -------------------------------------------------------------------------------
// The main heap's largest free block in bytes.
uint32_t GetMainHeapLargestFreeBlock();
void SetInterimLargestFreeBlock(uint32_t bytes);

// Puts every stand-in of this file back to its start state.
void ResetInterimServices();
