#pragma once
// The save manager: the save folder with its slot table, six slot files of
// one save block each and the photo gallery. The front end and the HUD drive
// it by request states; Process steps it once a frame. Every file is written
// whole through the replacing writer, so a failed save leaves the previous
// file as it was. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {
class DiskFile;
}

constexpr int32_t kSaveSlotCount = 6;
constexpr size_t kSaveSlotEntrySize = 56;
constexpr size_t kSlotTableSize = 340;
constexpr size_t kPhotoSize = 81920;
constexpr int32_t kGalleryPhotos = 15;
constexpr size_t kGalleryHeaderSize = 64;
constexpr size_t kGallerySize = kGalleryHeaderSize + kGalleryPhotos * kPhotoSize;
static_assert(kSlotTableSize == kSaveSlotCount * kSaveSlotEntrySize + 4);
static_assert(kGallerySize == 1228864);

constexpr const char* kSlotTableFileName = "FileTableZelko";
constexpr const char* kGalleryFileName = "Gallery";
constexpr const char* kDefaultPhotoName = "config/dat/kewl.dat";

// The request states; the front end moves between them.
enum SaveGameState : int32_t {
  kSaveStateReadTable = 1,
  kSaveStateLoad = 2,
  kSaveStateSave = 3,
  kSaveStateDelete = 4,
  kSaveStateError = 5,
  kSaveStateIdle = 6,
  kSaveStateChooseLoad = 7,
  kSaveStateChooseSave = 8,
  kSaveStateChooseDelete = 9,
  kSaveStateSaved = 16,
  kSaveStateDeleted = 17,
  kSaveStateSaveWritten = 20,
  kSaveStateLoadDone = 21,
  kSaveStateSaveFinished = 22,
  kSaveStateDeleteFinished = 23,
  kSaveStateCreated = 24,
  kSaveStateNothingToLoad = 25,
};

// Which operation failed, for the message's title.
enum SaveFailureKind : int32_t {
  kSaveFailPhoto = 0,
  kSaveFailLoad = 1,
  kSaveFailSave = 2,
  kSaveFailDelete = 3,
};

// One slot of the slot table, decoded from its 56 bytes.
struct SaveSlotEntry {
  uint8_t used = 0;
  float percentComplete = 0.0f;
  uint32_t chapter = 0;
  uint32_t areaCode = 0;
  int32_t lastMission = 0;  // the player slot's script-saved value 28
  uint32_t playHours = 0;
  uint32_t playMinutes = 0;
  uint32_t playSeconds = 0;
  uint32_t year = 0;  // less 2000 when above 2000
  uint32_t month = 0;
  uint32_t day = 0;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
};
void EncodeSaveSlotEntry(const SaveSlotEntry& entry, uint8_t* out);
SaveSlotEntry DecodeSaveSlotEntry(const uint8_t* bytes);

class CSaveGameMgr {
 public:
  static void Initialise();
  static void Process();
  static bool Exists();

  static void SetError(int32_t code);
  static int32_t GetKBNeeded();
  static void BeginSaveSelection();
  static void SelectSlot(int32_t slot);
  // Null for a slot outside 0..5 or without a manager.
  static const SaveSlotEntry* GetSlotEntry(int32_t slot);
  static bool AnySlotUsed();
  static int32_t GetLastSavedSlot();
  static bool OpenSaveFile(const char* name, const char* mode, plat::DiskFile* out);
  static bool GetStatusText(const char** textKey);
  static const char* GetErrorMessage();

  static bool CreateSlotTable();
  static void WriteSlotTable();
  static void ReadSlotTable(bool read, bool createIfMissing);
  static void CreateSlotTableForSave(bool thenSave);
  static int32_t FindNewestSlot(bool createIfMissing);
  static void ComputeKBNeeded(bool tableMissingCounts, bool galleryCounts);

  static void SaveSlot();
  static void LoadSlot();
  static bool LoadSlotAtStart(int32_t slot);
  static void DeleteSlot();
  static void ScanSlotFiles();

  static bool AddPhoto(const uint8_t* data, size_t size);
  static bool ReadPhoto(int32_t order, uint8_t* out);
  static bool DeletePhoto(int32_t order);
  static bool CreateGallery(bool withDefaultPhoto);
  static bool ReadPhotoCount(int32_t* out, bool createIfMissing);

  static bool RecreateDamagedFile(bool gallery);
  static bool IsFileRecreated(bool gallery);

  // A new game's files: the slot table made where there is none, a write
  // error reported as any other. False when it could not be written.
  static bool PrepareNewGame();
  static bool StartupCheck();
  static void RunStartupLoad();

  // The request state and what the front end reads beside it.
  static int32_t GetState();
  static void SetState(int32_t state);
  static int32_t GetErrorCode();
  static int32_t GetFailureKind();
  static int32_t GetSelectedSlot();
  static bool Overwrote();
  static bool IsConfirmFramePending();

  // A loaded save block waits to be handed to its owners.
  static uint8_t s_saveBlockLoaded;
  // The target of loads: one whole save block; null while none waits.
  static uint8_t* GetSaveBlock();
};

int32_t GetSaveGameState();
bool SaveFileExists(const char* name);
bool SlotTableFileExists();
// The slot file's name of a slot 0..5: "ZelkoFile1" .. "ZelkoFile6".
std::string SaveSlotFileName(int32_t slot);

// No manager, no loaded block.
void ResetSaveGameMgrState();
