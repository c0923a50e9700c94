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
// CStreaming lives in world/streaming; its scene-loading and region sweeps
// (RequestWheelModels, RequestBigBuildings, RestartCleanUp, DumpStreamingInfo)
// and the IPL bounding-box pass (LoadCdDirectoryIPBFiles)
// are recording stand-ins in this file until the world sectors land.
#include "world/streaming/streaming.h"
// Until the world's own requesters land (the streamed script list, the
// collision and IPL stores around the player), the start of a game asks for
// every archived item of the non-model kinds, so the reader and the
// converters run during the first frames.
void RequestInterimStartOfGameItems();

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
