#pragma once
// The mission manager: collects the missions of the mission tree into a table
// of records, keeps a status per mission, decides each frame which missions
// are available by their nodes' conditions, plays an availability node for
// each on a pair of controllers, and runs missions in a primary slot and a
// secondary slot (concurrent missions).
#include <cstdint>
#include <memory>

#include "app/core/name_hash.h"
#include "gameplay/mission_data.h"
#include "story/missions/mission_slot.h"

class ActionController;
class ActionNode;
class CPed;
class NiTexture;

// Per mission: how often it was started and passed, and its status bits.
struct CMissionStatus {
  uint16_t attempts = 0;
  uint16_t passes = 0;
  uint8_t flags = 0;
  // Attempts and passes to 0; only bits 4 and 7 stay.
  void Reset();
};
constexpr uint8_t kMissionAvailable = 1u << 0;
constexpr uint8_t kMissionForcedAvailable = 1u << 1;
constexpr uint8_t kMissionFromDebug = 1u << 2;
constexpr uint8_t kMissionMarkedCompleted = 1u << 3;
constexpr uint8_t kMissionNotMissable = 1u << 4;
// The most missions a table holds: the save section's room.
constexpr int32_t kMissionTableCapacity = 510;
constexpr int32_t kMissionNodeCapacity = 1000;
constexpr int32_t kMissionControllerCount = 100;

// Two controllers serving one mission: 0 plays "Active", 1 the named states.
class CMissionController {
 public:
  CMissionController();
  ~CMissionController();
  CMissionController(const CMissionController&) = delete;
  CMissionController& operator=(const CMissionController&) = delete;

  void Attach(int32_t index);
  void Update(float dt);
  void PlayNode(const char* name);
  void Release();
  void ReleaseQuiet();
  ActionController* Controller(int i) const { return m_controllers[i].get(); }

  int32_t mission = -1;

 private:
  void StopBoth();
  std::unique_ptr<ActionController> m_controllers[2];
};

class CMissionMgr {
 public:
  static void Load(const char* treePath, const char* treeFile);
  static void Shutdown();
  static void Update();
  static void UpdateTutorialControllers();
  static void DrawRestartChoices();
  static void Reset();

  static int FindMission(HashID key);  // -1 when absent
  static int32_t GetNumMissions();
  // Record 0 for an index out of range; null only with an empty table.
  static CMissionData* GetMissionData(int index);
  static CMissionStatus* GetMissionStatus(int index);  // null out of range
  static ActionNode* GetMissionBank(int index);
  // The mission node's name key; 0 out of range.
  static HashID GetMissionKey(int index);
  // The base name of the script ("x/y/Name.lua" -> "Name"), the record's
  // name without a script, null otherwise.
  static const char* GetMissionShortName(int index, char* buffer, int32_t length);
  static bool IsMissionInGroup(int index, HashID group);
  static bool IsDebugMission(int index);
  static bool IsArcadeMission(int index);

  static CMissionSlot* GetPrimarySlot();
  static CMissionSlot* GetSecondarySlot();
  static CMissionSlot* GetActiveSlot();
  static CMissionSlot* GetSlotOfCurrentScript();
  static bool IsCurrentScriptMission();
  static void SetBothSlotsFlag(bool value);

  static bool IsAnyMissionActive();
  static bool IsAnyMissionRunning();
  static bool IsMissionActive(int index);
  static bool IsKind1MissionActive();
  static bool IsKind5MissionActive();
  static bool IsGangMissionRunning();
  static bool IsAllyBlockingMissionRunning();
  static int FindActiveKind1Mission();
  static bool CanStartMission(int index, bool strict);
  static void StartMission(int index, bool force);
  static int32_t AskExitMission(bool ask);
  static void UpdateAvailability(bool all);
  static void RecountPassedMissions();
  static int32_t GetTriggerValue(int index);
  static CMissionData* FindAvailableMissionIn(ActionNode* node);
  static bool IsStoryMissionPassed(int index);
  static int32_t CountPassesInGroup(HashID group, ActionNode* node = nullptr);
  static int32_t CountAttemptsInGroup(HashID group, ActionNode* node = nullptr);
  // A texture of a running mission's dictionary by name (the primary slot's
  // first), and an item's icon from the running missions' item textures by
  // the item's name key; null when none.
  static NiTexture* FindMissionTexture(const char* name);
  static NiTexture* FindSlotTexture(uint32_t key);
  static void FadeOut();
  static void FadeIn();
  // Called when the player ped is made; the contexts' entity is the player.
  static void SetPlayer(CPed* ped);
  static CPed* GetPlayer();
  // The manager's own controller, which scripts play nodes on with the
  // controller context; false (nothing played) before the table is loaded.
  static bool PlayManagerNode(ActionNode* node);
  static void StopManagerController();
  static void UpdateManagerController(float dt);
  static int FindController(int index);  // -1 finds a free entry
  static CMissionController* GetController(int entry);
  static void CompleteTutorial(int index);
  static void MarkClassOffersStarted();

  // The mission save section: the statuses, guarded by the table's name hash.
  static void WriteSaveData(uint8_t* section);
  static void ReadSaveData(const uint8_t* section);

  static bool IsLoaded();
  static int32_t GetPassedCount();
  static int32_t GetStoryCount();

  // Set by the tutorial pause track and the HUD's flashing components.
  static uint8_t s_tutorialPause;
  static uint8_t s_launchedThisFrame;
  static uint8_t s_autoRestart;
  static uint8_t s_reevaluateAll;
  static uint8_t s_forceRunAllowed;
  static uint8_t s_tutorialDone;
  // Passes that brought a mission's count to 1, since program start.
  static int32_t s_firstPassCount;
  static float s_stealthExit[4];  // position and heading
};

// No missions, both slots idle, every controller free.
void ResetMissionMgrState();
