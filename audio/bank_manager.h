#pragma once
// The sound banks the game knows and which of them are resident. The
// registry is read once from "Audio\CONFIG\bankinfo.txt", beside it the
// trigger, area, mission and weather bank tables from their own text files
// (one record a line, tab-separated fields, "#" lines ignored). Residency:
// reference counts, a queue of asynchronous loads served one at a time,
// requests that keep a bank for a while, and the area change that unloads
// every non-static bank and loads back what the new area, the running
// mission and manual requests need. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "audio/sfx_item.h"

class SoundBankSlot;

enum BankKind : uint32_t {
  kBankKindNone = 0,
  kBankStatic = 1,
  kBankMission = 2,
  kBankArea = 3,
  kBankTrigger = 4,
  kBankManual = 5,
  kBankAreaForceLoad = 6,
  kBankMissionForceLoad = 7,
};

// Record flags; loaded and load completed are the bank layer's bits.
constexpr uint8_t kBankLoaded = 0x01;
constexpr uint8_t kBankLoadCompleted = 0x02;
constexpr uint8_t kBankLodMember = 0x08;

constexpr uint8_t kNoBankSlot = 255;
constexpr int kBankNameLength = 50;
constexpr int kAreaCodes = 64;
constexpr int kNoArea = 64;
constexpr int kLodCandidates = 200;
constexpr int kLodGroupSize = 3;
constexpr int kMissionBankLimit = 10;
constexpr int kSeasons = 4;
constexpr int kWeatherTypes = 6;
constexpr int kLoadedBankSlots = 32;
constexpr int kBankLoadQueue = 30;
constexpr int kTimedBankRequests = 20;

struct BankRecord {
  char name[kBankNameLength] = {};
  uint8_t slot = kNoBankSlot;
  uint8_t references = 0;
  uint8_t flags = 0;
  uint32_t kind = kBankKindNone;
  int32_t headerWord = -1;
  int32_t fileSize = -1;
  int32_t fileHandle = -1;
};

struct TriggerBankEntry {
  int16_t bank = -1;
  uint8_t inTrigger = 0;
  uint32_t triggerKey = 0;
};

struct MissionBanks {
  int32_t mission = -1;
  int16_t loadCount = 0;
  int16_t unloadCount = 0;
  int16_t load[kMissionBankLimit] = {};
  int16_t unload[kMissionBankLimit] = {};
};

struct WeatherBank {
  int32_t soundId = 0;
  int16_t bank = -1;
};

// A bank index found by name and the bank list it was found in (0: none yet).
struct KeptBank {
  uint32_t list = 0;
  int32_t bank = -1;
};

class cSNDBankManager {
 public:
  // ---- the registry and its files ----
  void InitBankArray();
  void LoadTriggerBankFile();
  void LoadAreaBankFile();
  void LoadMissionBankFile();
  void LoadWeatherBankFile();
  // The same readers over text already in memory.
  void ReadBankInfo(const char* text, uint32_t size);
  void ReadTriggerBanks(const char* text, uint32_t size);
  void ReadAreaBanks(const char* text, uint32_t size);
  void ReadMissionBanks(const char* text, uint32_t size);
  void ReadWeatherBanks(const char* text, uint32_t size);

  int32_t FindBankByFileName(const char* fileName) const;
  int32_t GetWeaponBank(int32_t modelIndex) const;
  // The bank file a weapon or throwable model is bound to, or null.
  static const char* WeaponBankFileName(int32_t modelIndex);
  bool IsBankLoaded(int32_t bank) const;
  int32_t ResolveLOD(int32_t bank) const;
  bool CompareLOD(int32_t a, int32_t b, int32_t* order) const;
  const MissionBanks* FindMissionBanks(int32_t mission) const;
  bool IsAreaBank(int32_t area, int32_t bank) const;
  const std::vector<TriggerBankEntry>& TriggerBanks(int32_t area) const;
  WeatherBank GetWeatherBank(int32_t season, int32_t weather) const;
  int32_t BankCount() const { return static_cast<int32_t>(m_banks.size()); }
  // FindBankByFileName for a name asked every frame, its answer kept with the bank list.
  int32_t FindBankKept(const char* fileName, KeptBank& kept) const {
    if (kept.list != m_bankList) {
      kept.bank = FindBankByFileName(fileName);
      kept.list = m_bankList;
    }
    return kept.bank;
  }
  BankRecord* Bank(int32_t bank);
  const BankRecord* Bank(int32_t bank) const;
  int32_t CrowdBank() const { return m_crowdBank; }
  int32_t LodGroupCount() const { return static_cast<int32_t>(m_lodGroups.size()); }
  const int16_t* LodGroup(int32_t group) const;

  // ---- residency ----
  bool LoadBankNow(int32_t bank);
  void LoadBankAsync(int32_t bank);
  void UnloadBank(int32_t bank);
  void LoadManualBank(int32_t bank, bool counted, bool async);
  void UnloadManualBank(int32_t bank, bool counted, bool async);
  void RequestBankFor(int32_t bank, uint32_t durationMs, bool sync);
  void ReleaseTimedBank(int32_t bank);
  void UnloadAllBanks();
  void LoadStaticBanks();
  void OnMissionStart(int32_t mission);
  void OnMissionEnd(int32_t mission);
  bool AreTriggerBanksLoaded(uint32_t triggerKey) const;
  void ChangeArea();
  void Update();
  bool DeferWeaponBankRelease(int32_t bank, int32_t modelIndex);
  void Shutdown();
  int32_t CurrentArea() const { return m_currentArea; }
  // The game's current area code, as the area change reads it.
  static int32_t GameAreaCode();
  int32_t QueueCount() const { return m_queueCount; }
  int32_t QueuedBank(int32_t i) const { return i >= 0 && i < m_queueCount ? m_queue[i] : -1; }
  int32_t LoadedSlotBank(int32_t slot) const;
  SoundBankSlot* LoadedSlotObject(int32_t slot) const;

  // Everything freed, handles closed, back to construction.
  void Reset();

 private:
  struct TimedRequest {
    int16_t bank = -1;
    uint8_t active = 0;
    uint32_t expiry = 0;
  };
  struct LoadedSlot {
    BankRecord* record = nullptr;
    SoundBankSlot* object = nullptr;
  };
  struct WeaponEntry {
    uint8_t requested = 0;
    uint32_t releaseTime = 0;
  };
  // The model's entry in the weapon table, or null outside the weapon range.
  WeaponEntry* WeaponEntryOf(int32_t modelIndex);

  void StartLoad(int32_t bank, bool fromHead);
  void PushLoad(int32_t bank);
  void PopHead();
  void DropReference(int32_t bank);
  void ForgetSlot(int32_t bank);
  void UpdateWeatherBank(bool force, int32_t value);
  void UpdateTriggerBanks();
  void ReleaseAreaTriggerBanks(int32_t area);
  void OrderLods(const std::vector<int32_t>& candidates);
  void OpenBankFiles();
  void LogFailedLoad(int32_t bank);

  std::vector<BankRecord> m_banks;
  // The sounds ask the same few bank names every frame: each answer is kept
  // with the name it was asked by, for the bank list it was found in.
  struct NameAnswer {
    uint32_t list = 0;
    uint8_t length = 0;
    char stem[27] = {};
    int32_t bank = -1;
  };
  // Two answers a set, the one not last found giving way to a new name.
  static constexpr uint32_t kNameAnswerSets = 32;
  mutable NameAnswer m_nameAnswers[kNameAnswerSets][2];
  mutable uint8_t m_nameAnswerLast[kNameAnswerSets] = {};
  // Moves on, to a number no manager has had, whenever m_banks changes; 1 is the empty list.
  uint32_t m_bankList = 1;
  std::vector<std::array<int16_t, kLodGroupSize>> m_lodGroups;
  std::vector<TriggerBankEntry> m_triggerBanks[kAreaCodes];
  std::vector<uint8_t> m_areaMatrix;
  std::vector<MissionBanks> m_missions;
  WeatherBank m_weather[kSeasons * kWeatherTypes];
  std::vector<WeaponEntry> m_weapons;
  int32_t m_crowdBank = -1;

  bool m_areaChangeInProgress = false;
  LoadedSlot m_slots[kLoadedBankSlots];
  uint32_t m_lastQueueChange = 0;
  int32_t m_queueCount = 0;
  int16_t m_queue[kBankLoadQueue] = {};
  bool m_headPending = false;
  TimedRequest m_timed[kTimedBankRequests];
  int32_t m_weatherBank = -1;
  SFXItemHandle m_weatherLoop;
  int32_t m_currentArea = kNoArea;
  uint32_t m_updateCalls = 0;
  std::vector<uint8_t> m_failedLogged;
};

// The audio manager's bank manager.
cSNDBankManager& BankManager();
