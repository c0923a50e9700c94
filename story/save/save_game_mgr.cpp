/*
 * Keeps the save slots, their table file and the photo gallery, driven by one shared state record.
 * Choosing a slot turns a choose state into save, load or delete, and Process then does one step
 * of that work per call, moving to a follow-up state that writes the table or waits out a message.
 * Failures end in the error state, from which the message text is built. A loaded block stays in a
 * global buffer and is handed out once the loaded flag is set. Start-up runs its own loop, which
 * reads the table, loads the newest slot and leaves the state idle.
 */
#include "story/save/save_game_mgr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/clock.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/shell_service.h"
#include "story/missions/game_completion.h"
#include "story/save/save_block.h"

namespace {
// System error codes as the messages know them.
constexpr int32_t kErrFileNotFound = 2;
constexpr int32_t kErrPathNotFound = 3;
constexpr int32_t kErrAccessDenied = 5;
constexpr int32_t kErrNoMemory = 8;
constexpr int32_t kErrWriteFault = 29;
constexpr int32_t kErrReadFault = 30;
constexpr int32_t kErrHandleEof = 38;
constexpr int32_t kErrDiskFull = 112;
constexpr int32_t kErrFileCorrupt = 1392;
constexpr int32_t kErrInvalid = 22;

constexpr size_t kMaxFolderChars = 259;
constexpr size_t kMaxPathChars = 515;
constexpr uint32_t kReportDelayMs = 3000;
constexpr uint32_t kKBNeededAtStart = 1222;
constexpr uint32_t kFreshTableBytes = 22600;
constexpr size_t kWriteChunk = 4096;

struct Manager {
  SaveSlotEntry slots[kSaveSlotCount] = {};
  // A slot index, kept within the table: a value read from disk that is too large becomes 0. It
  // also serves FindNewestSlot when no entry has a usable date.
  uint32_t lastSaved = 0;
  int32_t errorCode = 0;
  int32_t kbNeeded = kKBNeededAtStart;
  int32_t state = kSaveStateCreated;
  // False until the first step of a save, load or delete has passed. That step just sets it and
  // returns, so the slow file work starts one call later; SelectSlot clears it for the next
  // operation.
  bool confirmFrame = false;
  // Set when the table in memory must be read again before a choose state can use it;
  // ReadSlotTable clears it.
  bool tableToRead = true;
  int32_t selectedSlot = 0;
  int32_t failureKind = kSaveFailLoad;
  bool overwrote = false;
  // ScanSlotFiles does nothing until StartupCheck has set this.
  bool started = false;
  // Real time in milliseconds until which the "saving" or "loading" state is held.
  uint32_t deadline = 0;
  // The next slot whose file ScanSlotFiles looks for, or -1 when no pass is running.
  int32_t scanIndex = -1;
  // The error that RecreateDamagedFile last worked on; -1 when there is none left for
  // IsFileRecreated to answer.
  int32_t retriedError = -1;
};

bool g_exists = false;
Manager g_mgr;
// Filled by both load paths and lent out by GetSaveBlock as a pointer, so the next load overwrites
// what an earlier caller still points to.
CSaveGameBlock g_loadBlock{};
int32_t g_signInKind = 0;  // 0 none, 1 load, 2 save
int32_t g_hudPhotoCount = 0;
bool g_yes = false;
// Makes the next StartupCheck stop after its scan, which turns the idle state into a fresh table
// read before the check after it acts.
bool g_skipCheck = false;
// The state seen by the previous StartupCheck; a change sets the retry answer back to no.
int32_t g_lastCheckState = -1;
char g_message[1024];

uint32_t Now() { return CFrameTimer::GetRealTimeMs(); }
// The signed difference keeps this right when the 32-bit clock wraps: with a deadline of
// 0xFFFFFFF0 and a clock of 5, the difference is 21, so it has passed. It holds while the two are
// less than 2^31 ms apart.
bool Passed(uint32_t deadline) { return static_cast<int32_t>(Now() - deadline) > 0; }

// The boxes shown while a file is made stay up at least this long; a clock
// that does not move cannot hold the thread (the waits are bounded).
void WaitSince(uint32_t since, uint32_t ms) {
  // After 1200 ms of a 3000 ms wait this sleeps 1800 ms, then looks at the clock again in case the
  // sleep ended early.
  for (int i = 0; i < 8; ++i) {
    const uint32_t passed = Now() - since;
    if (passed >= ms) return;
    plat::SleepMs(ms - passed);
  }
}

// A blank table may be written in these states alone. Callers scan first and then ask this,
// because the scan can move the idle state to the table read.
bool CreationAllowed(int32_t state) {
  return state == kSaveStateReadTable || state == kSaveStateSave || state == kSaveStateError ||
         state == kSaveStateNothingToLoad;
}
// Codes for which RecreateDamagedFile may replace the file with a new one. A missing file or a
// full disk is not among them.
bool DamagedCode(int32_t code) {
  return code == kErrReadFault || code == kErrHandleEof || code == kErrFileCorrupt || code == 1627;
}

// Turns errno into the codes GetErrorMessage knows. An I/O error depends on the direction, and 0
// means there is no matching code: ReadWhole puts its own in place, while SetError turns it into
// kErrInvalid.
int32_t SystemCode(int err, bool writing) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrAccessDenied;
    case ENOMEM:
      return kErrNoMemory;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EIO:
      return writing ? kErrWriteFault : kErrReadFault;
    default:
      return 0;
  }
}

// Byte by byte, lowest first, so the files come out the same whatever the byte order of the
// machine.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The folder's file of that name; false for a name that would leave the
// folder, no folder at all or a path beyond the limits.
bool PathOf(const char* name, std::string* out) {
  const std::string folder = plat::SaveFolder();
  if (folder.empty() || folder.size() > kMaxFolderChars || !name || !*name) return false;
  const std::string n(name);
  if (n == "." || n == ".." || n.find_first_of("/\\") != std::string::npos) return false;
  *out = folder + "/" + n;
  return out->size() <= kMaxPathChars;
}

// The whole size or nothing; the reason as a system code (a short file is
// "end of file", which the damaged-file replacement accepts).
bool ReadWhole(const char* name, uint8_t* out, size_t size, int32_t* err) {
  std::string path;
  if (!PathOf(name, &path)) {
    *err = kErrPathNotFound;
    return false;
  }
  plat::DiskFile file = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  if (!file.IsOpen()) {
    // errno has to be read straight after the failed open, before another call can change it.
    const int32_t code = SystemCode(errno, false);
    *err = code ? code : kErrFileNotFound;
    return false;
  }
  const int64_t got = file.Read(out, size);
  // A file longer than size passes too, since just the first size bytes are asked for.
  // ReadPhotoCount relies on this to read the 4-byte count without the photos.
  if (got == static_cast<int64_t>(size)) return true;
  *err = got < 0 ? SystemCode(errno, false) : kErrHandleEof;
  if (*err == 0) *err = kErrReadFault;
  return false;
}

// Through the replacing writer, in chunks, so a write that stops anywhere
// leaves the old file whole.
bool WriteWhole(const char* name, const uint8_t* data, size_t size, int32_t* err) {
  std::string path;
  if (!PathOf(name, &path) || !plat::EnsureFolder(plat::SaveFolder())) {
    *err = kErrPathNotFound;
    return false;
  }
  plat::ReplacingWriter writer;
  if (!writer.Begin(path)) {
    *err = SystemCode(errno, true);
    return false;
  }
  for (size_t at = 0; at < size; at += kWriteChunk) {
    // The last chunk is cut to what is left: a 22260-byte block goes out as five chunks of 4096
    // and one of 1780.
    if (!writer.Write(data + at, std::min(kWriteChunk, size - at))) {
      *err = SystemCode(writer.LastError(), true);
      writer.Abandon();
      return false;
    }
  }
  if (!writer.Commit()) {
    *err = SystemCode(errno, true);
    return false;
  }
  return true;
}

// Tries to open the file for reading, so a file that is there but cannot be opened counts as
// missing.
bool FileExists(const char* name) {
  std::string path;
  if (!PathOf(name, &path)) return false;
  return plat::DiskFile::Open(path, plat::FileAccess::kRead).IsOpen();
}

bool AnyFree() {
  for (const SaveSlotEntry& e : g_mgr.slots)
    if (!e.used) return true;
  return false;
}

void ShowBox(const char* key, const char* prompt) { svc::Hud().ShowSaveMessageBox(key, prompt); }
void ClearScreen() { svc::Hud().ClearSaveScreen(); }
void SetHudPhotoCount(int32_t count) {
  g_hudPhotoCount = count;
  svc::Hud().SetHudPhotoCount(count);
}

// File work is done with the main camera's rendering ended.
class CameraPause {
 public:
  CameraPause() : ended_(svc::Camera().EndMainCameraRendering()) {}
  ~CameraPause() {
    // Rendering is begun again only if the constructor's call reported that it had ended it.
    if (ended_) svc::Camera().BeginMainCameraRendering();
  }
  CameraPause(const CameraPause&) = delete;
  CameraPause& operator=(const CameraPause&) = delete;

 private:
  bool ended_;
};

// The table image is the slot entries one after another, then the last saved slot as one 32-bit
// word. ReadSlotTable takes it apart in the same order.
void EncodeTable(uint8_t* out) {
  for (int32_t s = 0; s < kSaveSlotCount; ++s)
    EncodeSaveSlotEntry(g_mgr.slots[s], out + s * kSaveSlotEntrySize);
  PutU32(out + kSaveSlotCount * kSaveSlotEntrySize, g_mgr.lastSaved);
}

void ClearTable() {
  for (SaveSlotEntry& e : g_mgr.slots) e = SaveSlotEntry{};
  g_mgr.lastSaved = 0;
}

void ClearEntry(int32_t slot) {
  g_mgr.slots[slot] = SaveSlotEntry{};
  // Falls back to slot 0 without looking whether that slot is used, so the index stays in range
  // but may name an empty slot.
  if (g_mgr.lastSaved == static_cast<uint32_t>(slot)) g_mgr.lastSaved = 0;
}

// The gallery's header fields.
constexpr size_t kUsedAt = 4;
// One used byte per photo starts at 4 and one order byte per photo at 19, which leaves room for 15
// used bytes in between.
constexpr size_t kOrderAt = 19;
uint8_t* PhotoAt(std::vector<uint8_t>& g, int32_t slot) {
  return g.data() + kGalleryHeaderSize + static_cast<size_t>(slot) * kPhotoSize;
}
int8_t OrderOf(const std::vector<uint8_t>& g, int32_t slot) {
  // Read as signed, so the 0xFF of an empty place becomes -1 and cannot equal a real order, which
  // counts from 0.
  return static_cast<int8_t>(g[kOrderAt + slot]);
}

// Reads the gallery for an operation; a missing gallery fails quietly, any
// other failure (and a count no gallery can hold) reports the error.
bool ReadGallery(std::vector<uint8_t>& g) {
  // Sized to the full gallery first, because ReadWhole fills exactly that many bytes and accepts
  // no shorter file.
  g.assign(kGallerySize, 0);
  int32_t err = 0;
  if (!ReadWhole(kGalleryFileName, g.data(), g.size(), &err)) {
    if (err != kErrFileNotFound) CSaveGameMgr::SetError(err);
    return false;
  }
  if (GetU32(g.data()) > static_cast<uint32_t>(kGalleryPhotos)) {
    plat::Log("save: the gallery's photo count %u is beyond %d; it is damaged", GetU32(g.data()),
              kGalleryPhotos);
    CSaveGameMgr::SetError(kErrFileCorrupt);
    return false;
  }
  return true;
}

bool WriteGallery(const std::vector<uint8_t>& g) {
  int32_t err = 0;
  if (WriteWhole(kGalleryFileName, g.data(), g.size(), &err)) return true;
  CSaveGameMgr::SetError(err);
  return false;
}

// What a slot's entry takes from the block itself.
void FillEntryFromBlock(SaveSlotEntry& e, const uint8_t* block) {
  const uint8_t* general = block + kSaveSectionLayouts[kSaveGameState].offset;
  e = SaveSlotEntry{};
  e.used = 1;
  e.chapter = general[105];
  CVector saved;
  // The floats are copied as raw bytes, which avoids unaligned reads but takes the block's
  // little-endian order as the machine's own.
  std::memcpy(&saved.x, general + 48, 4);
  std::memcpy(&saved.y, general + 52, 4);
  std::memcpy(&saved.z, general + 56, 4);
  e.areaCode = static_cast<uint32_t>(svc::Hud().RadarAreaCodeAt(saved));
  // Skips 12 bytes of the section and takes value 28, the last of the 29 script values, at byte 12
  // + 112 = 124.
  e.lastMission = static_cast<int32_t>(
      GetU32(block + kSaveSectionLayouts[kSaveScriptData].offset + 12 + 4 * 28));
  e.playHours = GetU32(general + 92);
  e.playMinutes = GetU32(general + 96);
  e.playSeconds = GetU32(general + 100);
}

// Fills a slot's entry from the block just saved.
void FillEntry(SaveSlotEntry& e, const uint8_t* block) {
  FillEntryFromBlock(e, block);
  // Completion comes from the running game, not the block, so this is right only for a block
  // composed just now. That is why RebuildEntryFromFile calls FillEntryFromBlock instead.
  e.percentComplete = CGameCompletionMgr::GetPercentComplete();
  plat::LocalDateTime now;
  if (plat::ReadLocalTime(&now)) {
    // Years are kept as an offset from 2000, so 2024 becomes 24. FindNewestSlot needs the small
    // number: a full year would overflow its 32-bit key.
    e.year = static_cast<uint32_t>(now.year > 2000 ? now.year - 2000 : now.year);
    e.month = static_cast<uint32_t>(now.month);
    e.day = static_cast<uint32_t>(now.day);
    e.hour = static_cast<uint32_t>(now.hour);
    e.minute = static_cast<uint32_t>(now.minute);
    e.second = static_cast<uint32_t>(now.second);
  }
}

// A slot file the table read calls empty gets its entry back from the file
// when the block is whole (its hash and version hold); it keeps no date.
void RebuildEntryFromFile(int32_t slot) {
  const std::string name = SaveSlotFileName(slot);
  if (!FileExists(name.c_str())) return;
  CSaveGameBlock block{};
  int32_t err = 0;
  // The reason for a failure is dropped on purpose: the slot just stays empty and the table read
  // goes on without an error.
  if (!ReadWhole(name.c_str(), block.data(), block.size(), &err)) return;
  // The first word is the hash of all bytes after it, and the second word is the version.
  if (GetU32(block.data()) != ComputeSaveHash(block.data() + 4, kSaveBlockSize - 4) ||
      GetU32(block.data() + 4) != kSaveBlockVersion)
    return;
  FillEntryFromBlock(g_mgr.slots[slot], block.data());
  plat::Log("save: the slot table did not list slot %d; its entry is rebuilt from the file", slot);
}

bool ValidLoadBlock(int32_t slot) {
  // Both flags start at the refusing value, so a block passes only when the check has set both of
  // them.
  bool valid = false;
  bool mismatch = true;
  ValidateSaveBlock(g_loadBlock.data(), &valid, &mismatch);
  if (valid && !mismatch) return true;
  plat::Log("save: slot %d %s; not loaded", slot,
            !valid ? "is damaged or from another mission table" : "fails its hash");
  return false;
}
}  // namespace

uint8_t CSaveGameMgr::s_saveBlockLoaded = 0;

// Byte 0 is the used flag, bytes 1 to 3 stay 0, and 13 words follow from byte 4 to byte 55.
// DecodeSaveSlotEntry must keep the same order, as existing table files depend on it.
void EncodeSaveSlotEntry(const SaveSlotEntry& e, uint8_t* out) {
  std::memset(out, 0, kSaveSlotEntrySize);
  out[0] = e.used;
  uint32_t percent;
  // The float travels as its bit pattern; a cast would round it to a whole number.
  std::memcpy(&percent, &e.percentComplete, 4);
  const uint32_t words[13] = {
      percent,     e.chapter,     e.areaCode,    static_cast<uint32_t>(e.lastMission),
      e.playHours, e.playMinutes, e.playSeconds, e.year,
      e.month,     e.day,         e.hour,        e.minute,
      e.second};
  for (int i = 0; i < 13; ++i) PutU32(out + 4 + 4 * i, words[i]);
}

SaveSlotEntry DecodeSaveSlotEntry(const uint8_t* b) {
  SaveSlotEntry e;
  e.used = b[0];
  const uint32_t percent = GetU32(b + 4);
  std::memcpy(&e.percentComplete, &percent, 4);
  e.chapter = GetU32(b + 8);
  e.areaCode = GetU32(b + 12);
  e.lastMission = static_cast<int32_t>(GetU32(b + 16));
  e.playHours = GetU32(b + 20);
  e.playMinutes = GetU32(b + 24);
  e.playSeconds = GetU32(b + 28);
  e.year = GetU32(b + 32);
  e.month = GetU32(b + 36);
  e.day = GetU32(b + 40);
  e.hour = GetU32(b + 44);
  e.minute = GetU32(b + 48);
  e.second = GetU32(b + 52);
  return e;
}

// Slots count from 0 and file names from 1, so slot 0 is "ZelkoFile1".
std::string SaveSlotFileName(int32_t slot) { return "ZelkoFile" + std::to_string(slot + 1); }
bool SaveFileExists(const char* name) { return FileExists(name); }
bool SlotTableFileExists() { return FileExists(kSlotTableFileName); }
int32_t GetSaveGameState() { return g_exists ? g_mgr.state : 0; }

void CSaveGameMgr::Initialise() {
  g_exists = true;
  g_mgr = Manager{};
  const std::string folder = plat::SaveFolder();
  // Without a home there is no save folder: saves then fail as unreachable.
  if (folder.empty()) return;
  // Nothing is switched off here: PathOf refuses such a folder each time, and the reads and writes
  // then fail with kErrPathNotFound.
  if (folder.size() > kMaxFolderChars)
    plat::Log("save: the save folder's path is longer than %zu characters; saving is off",
              kMaxFolderChars);
  else if (!plat::EnsureFolder(folder))
    plat::Log("save: cannot make the save folder '%s'", plat::PrintableName(folder).c_str());
}

bool CSaveGameMgr::Exists() { return g_exists; }
// Null until a load has completed, even though the buffer itself always exists.
uint8_t* CSaveGameMgr::GetSaveBlock() { return s_saveBlockLoaded ? g_loadBlock.data() : nullptr; }
int32_t CSaveGameMgr::GetState() { return g_mgr.state; }
void CSaveGameMgr::SetState(int32_t state) { g_mgr.state = state; }
int32_t CSaveGameMgr::GetErrorCode() { return g_mgr.errorCode; }
int32_t CSaveGameMgr::GetFailureKind() { return g_mgr.failureKind; }
int32_t CSaveGameMgr::GetSelectedSlot() { return g_mgr.selectedSlot; }
bool CSaveGameMgr::Overwrote() { return g_mgr.overwrote; }
bool CSaveGameMgr::IsConfirmFramePending() { return g_mgr.confirmFrame; }
int32_t CSaveGameMgr::GetKBNeeded() { return g_mgr.kbNeeded; }
int32_t CSaveGameMgr::GetLastSavedSlot() { return static_cast<int32_t>(g_mgr.lastSaved); }

void CSaveGameMgr::SetError(int32_t code) {
  // The first error wins. Later failures that follow from it cannot replace its code until the
  // state has left the error state.
  if (g_mgr.state == kSaveStateError) return;
  g_mgr.state = kSaveStateError;
  // Code 0 stands for an error SystemCode has no match for. It is stored as kErrInvalid, which
  // GetErrorMessage shows with its general text.
  g_mgr.errorCode = code != 0 ? code : kErrInvalid;
}

void CSaveGameMgr::BeginSaveSelection() {
  // Picks the save wording if a sign-in message has to be shown later.
  g_signInKind = 2;
  if (g_mgr.state != kSaveStateError) g_mgr.state = kSaveStateChooseSave;
}

void CSaveGameMgr::SelectSlot(int32_t slot) {
  if (slot < 0 || slot >= kSaveSlotCount) {
    plat::Log("save: slot %d does not exist; nothing selected", slot);
    return;
  }
  // Cleared for the new choice, so the operation again lets one call pass before it touches the
  // disk.
  g_mgr.confirmFrame = false;
  g_mgr.selectedSlot = slot;
  if (g_mgr.state == kSaveStateChooseSave) {
    g_mgr.state = kSaveStateSave;
  } else if (g_mgr.state == kSaveStateChooseLoad) {
    // The loading message is timed from the choice, not from the end of the read, so a slow read
    // does not lengthen it. A save sets its deadline in SaveSlot instead.
    g_mgr.deadline = Now() + kReportDelayMs;
    g_mgr.state = kSaveStateLoad;
  } else if (g_mgr.state == kSaveStateChooseDelete) {
    g_mgr.state = kSaveStateDelete;
  }
}

const SaveSlotEntry* CSaveGameMgr::GetSlotEntry(int32_t slot) {
  if (!g_exists || slot < 0 || slot >= kSaveSlotCount) return nullptr;
  return &g_mgr.slots[slot];
}

bool CSaveGameMgr::AnySlotUsed() {
  for (const SaveSlotEntry& e : g_mgr.slots)
    if (e.used) return true;
  return false;
}

// Reading only: every write goes whole through the replacing writer.
bool CSaveGameMgr::OpenSaveFile(const char* name, const char* mode, plat::DiskFile* out) {
  std::string path;
  if (!out || !mode || std::strcmp(mode, "r") != 0 || !PathOf(name, &path)) {
    plat::Log("save: '%s' is not opened with mode '%s'",
              plat::PrintableName(name ? name : "").c_str(), mode ? mode : "");
    return false;
  }
  *out = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  return out->IsOpen();
}

// The result says whether a status belongs on screen, and the key says which one. Idle returns
// true with a null key, so a caller must handle a null text even then.
bool CSaveGameMgr::GetStatusText(const char** text) {
  const char* key = nullptr;
  bool shown = true;
  switch (g_mgr.state) {
    case kSaveStateLoad:
    case kSaveStateLoadDone:
      key = "FELD_WR";
      break;
    case kSaveStateSave:
    case kSaveStateSaved:
    case kSaveStateSaveWritten:
      key = "FESZ_WR";
      break;
    case kSaveStateDelete:
    case kSaveStateDeleted:
      key = "FEDL_WR";
      break;
    case kSaveStateNothingToLoad:
      key = "FELD_ND";
      break;
    case kSaveStateError:
      key = GetErrorMessage();
      break;
    case kSaveStateIdle:
      break;
    default:
      shown = false;
      break;
  }
  if (text) *text = key;
  return shown;
}

// The failure kind picks the title and the error code picks the body. The text lives in one shared
// buffer, which the next call overwrites.
const char* CSaveGameMgr::GetErrorMessage() {
  static const char* const kTitles[] = {"FR_FAIL", "LD_FAIL", "SV_FAIL", "DL_FAIL"};
  const int32_t kind = g_mgr.failureKind;
  // A kind outside the four titles falls back to the load title rather than reading past the
  // array.
  const char* title = kind >= 0 && kind < 4 ? kTitles[kind] : kTitles[kSaveFailLoad];
  const char* body = "ERR_CHANGE";
  int32_t number = 0;
  switch (g_mgr.errorCode) {
    case 2:
    case 3:
      body = "ERR_NOT_FOUND";
      break;
    case 8:
    case 112:
      body = "ERR_FULL";
      // Handed to the formatter with the "full" message, so ComputeKBNeeded has to run before the
      // player sees it.
      number = g_mgr.kbNeeded;
      break;
    case 15:
      body = "FES_INVC";
      break;
    case 29:
      body = "ERR_WRITE";
      break;
    case 30:
    case 38:
    case 1392:
    case 1627:
      body = "ERR_OVERWRITE";
      break;
    case 1167:
    case 1617:
      body = "QM_DISCONNECTED";
      break;
    case 2250:
      body = g_signInKind == 2   ? "QM_SAVE_SIGNIN"
             : g_signInKind == 1 ? "QM_LOAD_SIGNIN"
                                 : "QM_SIGNIN";
      break;
    default:
      break;
  }
  g_message[0] = 0;
  svc::Hud().FormatSaveMessage(body, title, number, g_message,
                               static_cast<int32_t>(sizeof g_message));
  // Ends the text inside the buffer whatever the formatter wrote there.
  g_message[sizeof g_message - 1] = 0;
  return g_message;
}

void CSaveGameMgr::Process() {
  switch (g_mgr.state) {
    case kSaveStateCreated:
      g_mgr.state = kSaveStateIdle;
      ScanSlotFiles();
      break;
    case kSaveStateIdle:
    case kSaveStateReadTable:
    case kSaveStateNothingToLoad:
      ScanSlotFiles();
      break;
    case kSaveStateChooseLoad:
    case kSaveStateChooseSave:
    case kSaveStateChooseDelete:
      // A missing table is created only when choosing a slot to save in; choosing to load or
      // delete leaves the disk as it is.
      if (g_mgr.tableToRead) ReadSlotTable(true, g_mgr.state == kSaveStateChooseSave);
      ScanSlotFiles();
      break;
    case kSaveStateLoad:
      LoadSlot();
      break;
    case kSaveStateSave:
      SaveSlot();
      break;
    case kSaveStateDelete:
      DeleteSlot();
      break;
    case kSaveStateSaved:
    case kSaveStateDeleted:
      WriteSlotTable();
      break;
    case kSaveStateSaveWritten:
      // Holds the saving message until 3000 ms after the save began, then reports the save as
      // finished.
      if (Passed(g_mgr.deadline)) g_mgr.state = kSaveStateSaveFinished;
      break;
    case kSaveStateLoadDone:
      if (Passed(g_mgr.deadline)) {
        // The read itself is over by now; the restart request and the loaded flag wait for the
        // deadline, so the block is not handed out while the message is still up.
        svc::Shell().RequestLoadRestart();
        s_saveBlockLoaded = 1;
        g_mgr.state = kSaveStateIdle;
      }
      break;
    default:
      break;
  }
}

bool CSaveGameMgr::CreateSlotTable() {
  // Empties the table in memory before writing it, so entries held there are lost even when the
  // write fails.
  ClearTable();
  g_mgr.failureKind = kSaveFailSave;
  uint8_t bytes[kSlotTableSize];
  EncodeTable(bytes);
  int32_t err = 0;
  if (WriteWhole(kSlotTableFileName, bytes, sizeof bytes, &err)) return true;
  SetError(err);
  return false;
}

void CSaveGameMgr::WriteSlotTable() {
  // The state on entry decides the next one: saved leads to the timed message, deleted to the
  // finished state, and others to idle.
  const int32_t was = g_mgr.state;
  uint8_t bytes[kSlotTableSize];
  EncodeTable(bytes);
  int32_t err = 0;
  const bool ok = WriteWhole(kSlotTableFileName, bytes, sizeof bytes, &err);
  if (ok)
    g_mgr.state = was == kSaveStateSaved     ? kSaveStateSaveWritten
                  : was == kSaveStateDeleted ? kSaveStateDeleteFinished
                                             : kSaveStateIdle;
  else
    g_mgr.state = kSaveStateError;
  // The size of a fresh table counts only after a failed write, and then only if no table file is
  // there.
  ComputeKBNeeded(!ok, true);
}

void CSaveGameMgr::ReadSlotTable(bool read, bool createIfMissing) {
  if (createIfMissing && !SlotTableFileExists()) {
    ShowBox("FESZ_WR", "MC_CONFIRM");
    const uint32_t shown = Now();
    const int32_t remembered = g_mgr.state;
    // Creation is not allowed in the choose states, so the state is switched for the moment and
    // put back afterwards. On a failure it is not put back, which keeps the error set by
    // CreateSlotTable.
    g_mgr.state = kSaveStateNothingToLoad;
    ScanSlotFiles();
    const bool created = CreationAllowed(g_mgr.state) && CreateSlotTable();
    WaitSince(shown, kReportDelayMs);
    if (!created) return;
    g_mgr.state = remembered;
  }
  g_mgr.tableToRead = false;
  g_mgr.failureKind = kSaveFailLoad;
  if (read && SlotTableFileExists()) {
    uint8_t bytes[kSlotTableSize];
    int32_t err = 0;
    if (!ReadWhole(kSlotTableFileName, bytes, sizeof bytes, &err)) {
      plat::Log("save: the slot table is cut short or unreadable; not read");
      SetError(err);
      return;
    }
    for (int32_t s = 0; s < kSaveSlotCount; ++s)
      g_mgr.slots[s] = DecodeSaveSlotEntry(bytes + s * kSaveSlotEntrySize);
    for (int32_t s = 0; s < kSaveSlotCount; ++s)
      if (!g_mgr.slots[s].used) RebuildEntryFromFile(s);
    g_mgr.lastSaved = GetU32(bytes + kSaveSlotCount * kSaveSlotEntrySize);
    if (g_mgr.lastSaved >= static_cast<uint32_t>(kSaveSlotCount)) {
      plat::Log("save: the slot table names slot %u as saved last; slot 0 is taken",
                g_mgr.lastSaved);
      g_mgr.lastSaved = 0;
    }
    // Starts a new pass in ScanSlotFiles, which looks for the opposite case: entries whose file is
    // gone.
    g_mgr.scanIndex = 0;
    return;
  }
  // Without a table file, or when reading was not asked for, all slots count as empty.
  ClearTable();
}

void CSaveGameMgr::CreateSlotTableForSave(bool thenSave) {
  ScanSlotFiles();
  if (CreationAllowed(g_mgr.state) && CreateSlotTable() && thenSave) g_mgr.state = kSaveStateSave;
}

// Reads the table again and returns the used slot with the latest date, or the last saved slot
// when no date counts. Equal dates keep the lower slot.
int32_t CSaveGameMgr::FindNewestSlot(bool createIfMissing) {
  ReadSlotTable(true, createIfMissing);
  int32_t newest = -1;
  uint32_t newestKey = 0;
  for (int32_t s = 0; s < kSaveSlotCount; ++s) {
    const SaveSlotEntry& e = g_mgr.slots[s];
    if (!e.used) continue;
    // Unsigned 32-bit arithmetic, wrapping as the stored key always did.
    const uint32_t key =
        ((((e.year * 12 + e.month) * 31 + e.day) * 24 + e.hour) * 60 + e.minute) * 60 + e.second;
    // An entry without a date has key 0 and cannot win here; slots rebuilt from their files are
    // such entries.
    if (key > newestKey) {
      newest = s;
      newestKey = key;
    }
  }
  return newest >= 0 ? newest : static_cast<int32_t>(g_mgr.lastSaved);
}

void CSaveGameMgr::ComputeKBNeeded(bool tableMissingCounts, bool galleryCounts) {
  uint32_t bytes;
  if (tableMissingCounts && !SlotTableFileExists())
    bytes = kFreshTableBytes;
  else
    bytes = AnyFree() ? static_cast<uint32_t>(kSaveBlockSize) : 0;
  if (galleryCounts && !SaveFileExists(kGalleryFileName)) bytes += kGallerySize;
  // Rounds down: 22600 bytes give 22, and 22260 bytes give 21.
  g_mgr.kbNeeded = static_cast<int32_t>(bytes / 1024);
}

void CSaveGameMgr::SaveSlot() {
  // The first call does no file work. Writing starts on the next one, when the saving message has
  // had a chance to appear.
  if (!g_mgr.confirmFrame) {
    g_mgr.confirmFrame = true;
    return;
  }
  CameraPause pause;
  g_mgr.deadline = Now() + kReportDelayMs;
  g_mgr.failureKind = kSaveFailSave;
  // With no table on disk a blank one is made first, which also empties the entries in memory; the
  // save then counts as a new one, not as an overwrite.
  if (!SlotTableFileExists()) {
    ScanSlotFiles();
    if (!CreationAllowed(g_mgr.state) || !CreateSlotTable()) return;
  }
  g_mgr.state = kSaveStateSave;
  g_mgr.overwrote = false;
  CSaveGameBlock block{};
  ComposeSaveBlock(block.data());
  const int32_t slot = g_mgr.selectedSlot;
  int32_t err = 0;
  if (WriteWhole(SaveSlotFileName(slot).c_str(), block.data(), block.size(), &err)) {
    // Has to be read before FillEntry, which marks the slot as used.
    g_mgr.overwrote = g_mgr.slots[slot].used != 0;
    FillEntry(g_mgr.slots[slot], block.data());
    g_mgr.lastSaved = static_cast<uint32_t>(slot);
    g_mgr.state = kSaveStateSaved;
    // The table follows in the same step: a game that stops before the next
    // frame must not leave a written slot that the table calls empty.
    WriteSlotTable();
    return;
  } else {
    plat::Log("save: slot %d was not written; the previous save stays", slot);
    SetError(err);
  }
  ComputeKBNeeded(false, true);
}

void CSaveGameMgr::LoadSlot() {
  g_mgr.failureKind = kSaveFailLoad;
  const int32_t slot = g_mgr.selectedSlot;
  // An empty slot skips the waiting call and goes straight to the read, where a missing file
  // becomes an error.
  if (g_mgr.slots[slot].used && !g_mgr.confirmFrame) {
    g_mgr.confirmFrame = true;
    return;
  }
  CameraPause pause;
  int32_t err = 0;
  if (!ReadWhole(SaveSlotFileName(slot).c_str(), g_loadBlock.data(), g_loadBlock.size(), &err)) {
    plat::Log("save: slot %d could not be read whole; not loaded", slot);
    SetError(err);
    return;
  }
  if (!ValidLoadBlock(slot)) {
    g_mgr.state = kSaveStateError;
    return;
  }
  int32_t count = 0;
  // The photo count does not decide the load: if it cannot be read, the HUD keeps its number and
  // the state still becomes load done.
  if (ReadPhotoCount(&count, false)) SetHudPhotoCount(count);
  g_mgr.state = kSaveStateLoadDone;
}

// Loads at once, without the waiting call or the timed message. The caller sets the loaded flag,
// and the state changes only on a failure.
bool CSaveGameMgr::LoadSlotAtStart(int32_t slot) {
  if (slot < 0 || slot >= kSaveSlotCount) {
    SetError(kErrInvalid);
    return false;
  }
  int32_t err = 0;
  if (!ReadWhole(SaveSlotFileName(slot).c_str(), g_loadBlock.data(), g_loadBlock.size(), &err)) {
    plat::Log("save: slot %d could not be read whole; not loaded", slot);
    SetError(err);
    return false;
  }
  if (ValidLoadBlock(slot)) return true;
  g_mgr.state = kSaveStateError;
  return false;
}

void CSaveGameMgr::DeleteSlot() {
  const int32_t slot = g_mgr.selectedSlot;
  if (g_mgr.slots[slot].used) {
    if (!g_mgr.confirmFrame) {
      g_mgr.confirmFrame = true;
      return;
    }
    CameraPause pause;
    g_mgr.failureKind = kSaveFailDelete;
    g_mgr.state = kSaveStateDelete;
    std::string path;
    if (PathOf(SaveSlotFileName(slot).c_str(), &path) && std::remove(path.c_str()) == 0) {
      g_mgr.slots[slot] = SaveSlotEntry{};
      if (g_mgr.lastSaved == static_cast<uint32_t>(slot)) {
        g_mgr.lastSaved = 0;
        // The lowest used slot takes over as last saved, whatever its date; with no slot left the
        // value stays 0.
        for (int32_t s = 0; s < kSaveSlotCount; ++s)
          if (g_mgr.slots[s].used) {
            g_mgr.lastSaved = static_cast<uint32_t>(s);
            break;
          }
      }
    } else {
      plat::Log("save: slot %d could not be deleted", slot);
      g_mgr.state = kSaveStateError;
    }
  }
  // An empty slot arrives here directly, with no file removed. In both cases the next Process call
  // writes the table.
  if (g_mgr.state != kSaveStateError) g_mgr.state = kSaveStateDeleted;
}

// Checks one slot per call to spread the file access over several calls. An entry whose file has
// gone is cleared in memory; nothing is written here.
void CSaveGameMgr::ScanSlotFiles() {
  if (!g_mgr.started || g_mgr.state == kSaveStateError) return;
  if (g_mgr.state == kSaveStateIdle) {
    // Leaving idle always asks for a new table read, which is why a retry only has to set the
    // state to idle.
    g_mgr.state = kSaveStateReadTable;
    g_mgr.tableToRead = true;
  }
  if (g_mgr.scanIndex == -1) return;
  const int32_t s = g_mgr.scanIndex;
  if (g_mgr.slots[s].used && !SaveFileExists(SaveSlotFileName(s).c_str())) ClearEntry(s);
  g_mgr.scanIndex = s + 1 < kSaveSlotCount ? s + 1 : -1;
}

bool CSaveGameMgr::AddPhoto(const uint8_t* data, size_t size) {
  // Longer data is cut to one photo place; shorter data is filled up with zeros below, so nothing
  // of an earlier photo shows through.
  size = std::min(size, kPhotoSize);
  g_mgr.failureKind = kSaveFailSave;
  std::vector<uint8_t> g;
  if (!data || !ReadGallery(g)) return false;
  const uint32_t count = GetU32(g.data());
  int32_t slot = -1;
  if (count == 0) {
    slot = 0;
  } else {
    for (int32_t s = 0; s < kGalleryPhotos && slot < 0; ++s)
      if (g[kUsedAt + s] == 0) slot = s;
  }
  // A full gallery returns false without setting an error.
  if (slot < 0) return false;
  uint8_t* photo = PhotoAt(g, slot);
  std::memcpy(photo, data, size);
  std::memset(photo + size, 0, kPhotoSize - size);
  g[kUsedAt + slot] = 1;
  // The order is the count before adding: with photos 0, 1 and 2 present, the new one gets 3 and
  // is the newest. The slot is only where it lies in the file.
  g[kOrderAt + slot] = static_cast<uint8_t>(count);
  PutU32(g.data(), count + 1);
  return WriteGallery(g);
}

// The number asked for is the order, not the place in the file, so both the used flag and the
// order byte are compared. A number no photo has returns false without an error.
bool CSaveGameMgr::ReadPhoto(int32_t order, uint8_t* out) {
  g_mgr.failureKind = kSaveFailLoad;
  std::vector<uint8_t> g;
  if (!out || !ReadGallery(g)) return false;
  for (int32_t s = 0; s < kGalleryPhotos; ++s)
    if (g[kUsedAt + s] && OrderOf(g, s) == order) {
      std::memcpy(out, PhotoAt(g, s), kPhotoSize);
      return true;
    }
  return false;
}

bool CSaveGameMgr::DeletePhoto(int32_t order) {
  g_mgr.failureKind = kSaveFailDelete;
  std::vector<uint8_t> g;
  if (!ReadGallery(g)) return false;
  int32_t slot = -1;
  for (int32_t s = 0; s < kGalleryPhotos && slot < 0; ++s)
    if (g[kUsedAt + s] && OrderOf(g, s) == order) slot = s;
  if (slot < 0) return false;
  // Closes the gap so that orders stay consecutive, as AddPhoto takes the count as the next order.
  // Deleting 1 from 0, 1, 2, 3 turns 2 into 1 and 3 into 2.
  for (int32_t s = 0; s < kGalleryPhotos; ++s)
    if (g[kUsedAt + s] && OrderOf(g, s) > order)
      g[kOrderAt + s] = static_cast<uint8_t>(OrderOf(g, s) - 1);
  const uint32_t count = GetU32(g.data());
  PutU32(g.data(), count > 0 ? count - 1 : 0);
  g[kUsedAt + slot] = 0;
  g[kOrderAt + slot] = 0xFF;
  std::memset(PhotoAt(g, slot), 0, kPhotoSize);
  return WriteGallery(g);
}

bool CSaveGameMgr::CreateGallery(bool withDefaultPhoto) {
  g_mgr.failureKind = kSaveFailSave;
  std::vector<uint8_t> g(kGallerySize, 0);
  std::memset(g.data() + kOrderAt, 0xFF, kGalleryPhotos);
  // The empty gallery must be on disk first, because AddPhoto reads the file, changes it and
  // writes it back.
  if (!WriteGallery(g)) return false;
  if (withDefaultPhoto) {
    std::vector<uint8_t> photo(kPhotoSize, 0);
    int64_t got = -1;
    if (const auto path = plat::ResolveDataPath(kDefaultPhotoName)) {
      plat::DiskFile file = plat::DiskFile::Open(*path, plat::FileAccess::kRead);
      if (file.IsOpen()) got = file.Read(photo.data(), photo.size());
    }
    if (got <= 0) {
      plat::Log("save: the default photo '%s' is missing or empty", kDefaultPhotoName);
      return false;
    }
    if (!AddPhoto(photo.data(), kPhotoSize)) return false;
  }
  // The same whole-KB figures ComputeKBNeeded gives for a present gallery: 22 without a table, 21
  // with a free slot.
  g_mgr.kbNeeded = !SlotTableFileExists() ? 22 : AnyFree() ? 21 : 0;
  return true;
}

// A missing gallery that is not to be created counts as 0 photos and as success, so a game without
// photos can still be loaded. On failure the caller's count is set to 0.
bool CSaveGameMgr::ReadPhotoCount(int32_t* out, bool createIfMissing) {
  g_mgr.failureKind = kSaveFailLoad;
  int32_t count = 0;
  bool ok = true;
  if (!SaveFileExists(kGalleryFileName)) {
    if (createIfMissing) {
      ClearScreen();
      ShowBox("FESZ_WR", "MC_CONFIRM");
      const uint32_t shown = Now();
      CreateGallery(true);
      WaitSince(shown, kReportDelayMs);
      ok = g_mgr.state != kSaveStateError;
      count = ok ? 1 : 0;
    }
  } else {
    uint8_t head[4];
    int32_t err = 0;
    if (!ReadWhole(kGalleryFileName, head, sizeof head, &err)) {
      SetError(err);
      ok = false;
    } else if (GetU32(head) > static_cast<uint32_t>(kGalleryPhotos)) {
      plat::Log("save: the gallery's photo count %u is beyond %d; it is damaged", GetU32(head),
                kGalleryPhotos);
      SetError(kErrFileCorrupt);
      ok = false;
    } else {
      count = static_cast<int32_t>(GetU32(head));
    }
  }
  if (out) *out = ok ? count : 0;
  return ok;
}

bool CSaveGameMgr::RecreateDamagedFile(bool gallery) {
  if (g_mgr.state != kSaveStateError || !DamagedCode(g_mgr.errorCode)) return false;
  ClearScreen();
  ShowBox("FESZ_WR", "MC_CONFIRM");
  const uint32_t shown = Now();
  if (gallery) {
    CreateGallery(true);
  } else {
    ScanSlotFiles();
    if (CreationAllowed(g_mgr.state)) CreateSlotTable();
  }
  WaitSince(shown, kReportDelayMs);
  // Remembered so that IsFileRecreated can tell that a replacement was tried. The error state
  // itself is left as it is.
  g_mgr.retriedError = g_mgr.errorCode;
  return true;
}

bool CSaveGameMgr::IsFileRecreated(bool gallery) {
  const int32_t r = g_mgr.retriedError;
  if (r != kErrFileNotFound && r != kErrPathNotFound && !DamagedCode(r)) return false;
  if (!SaveFileExists(gallery ? kGalleryFileName : kSlotTableFileName)) return false;
  // Cleared after a positive answer, so one replacement is reported once.
  g_mgr.retriedError = -1;
  return true;
}

bool CSaveGameMgr::PrepareNewGame() {
  ScanSlotFiles();
  return SlotTableFileExists() || CreateSlotTable();
}

// One step of the start-up sequence; true ends it, with or without a loaded game. A normal load
// takes two calls: the first finds a used slot and moves to the load state, the second reads the
// files.
bool CSaveGameMgr::StartupCheck() {
  g_mgr.started = true;
  ScanSlotFiles();
  if (g_skipCheck) {
    g_skipCheck = false;
    return false;
  }
  if (g_mgr.state != g_lastCheckState) g_yes = false;
  g_lastCheckState = g_mgr.state;
  switch (g_mgr.state) {
    case kSaveStateReadTable:
    case kSaveStateNothingToLoad:
      if (SlotTableFileExists()) {
        ReadSlotTable(true, false);
        if (g_mgr.state != kSaveStateError && AnySlotUsed()) {
          ShowBox("FELD_WR", nullptr);
          g_mgr.state = kSaveStateLoad;
          ComputeKBNeeded(true, true);
          return false;
        }
      }
      ComputeKBNeeded(true, true);
      return g_mgr.state != kSaveStateError;
    case kSaveStateLoad:
      if (SlotTableFileExists()) {
        ReadSlotTable(true, false);
        if (g_mgr.state != kSaveStateError && AnySlotUsed()) {
          const int32_t slot = FindNewestSlot(false);
          int32_t count = 0;
          // Both must succeed here, unlike in LoadSlot: a damaged gallery stops the start-up load
          // and leads to the retry question.
          if (ReadPhotoCount(&count, false) && LoadSlotAtStart(slot)) {
            ShowBox("FELD_WR", nullptr);
            s_saveBlockLoaded = 1;
            SetHudPhotoCount(count);
            return true;
          }
          g_mgr.state = kSaveStateError;
          ShowBox("FELD_WR", nullptr);
          return false;
        }
      }
      // The next call sees this state and, with still no used slot, ends the sequence without a
      // load.
      if (g_mgr.state != kSaveStateError) g_mgr.state = kSaveStateNothingToLoad;
      ShowBox("FELD_WR", nullptr);
      return false;
    case kSaveStateIdle:
      ShowBox("FELD_WR", nullptr);
      return false;
    default:
      break;
  }
  // An error: ask whether to try again. With no one to answer (no front
  // end), the game starts without loading.
  if (svc::Hud().MenuUpPressed()) g_yes = true;
  if (svc::Hud().MenuDownPressed()) g_yes = false;
  svc::Hud().ShowSaveQuestion("RETRY_Q", g_yes, GetErrorMessage(), "MC_CONFIRM");
  const bool confirmed = svc::Hud().MenuConfirmPressed();
  if (!confirmed) return false;
  // Confirming "no" ends the sequence and the game starts without a load; "yes" goes back to idle
  // for another table read.
  if (!g_yes) return true;
  g_mgr.state = kSaveStateIdle;
  g_skipCheck = true;
  return false;
}

void CSaveGameMgr::RunStartupLoad() {
  s_saveBlockLoaded = 0;
  svc::Shell().OpenFrontEndDrawing();
  // Bounded: a renderer that never comes up cannot hold the start.
  for (int i = 0; i < 600 && !svc::Shell().RendererReady(); ++i) svc::Shell().StartupFrame();
  // At least one frame runs before each check, so a box shown by one check can be drawn before the
  // next check does its file work.
  for (;;) {
    svc::Shell().StartupFrame();
    if (StartupCheck()) break;
  }
  // A first start, or a table lost since, ends with a blank table on disk, so that later saves
  // find one.
  if (!SlotTableFileExists()) {
    ShowBox("FESZ_WR", "MC_CONFIRM");
    const uint32_t shown = Now();
    ScanSlotFiles();
    if (CreationAllowed(g_mgr.state)) CreateSlotTable();
    WaitSince(shown, kReportDelayMs);
  }
  svc::Shell().CloseFrontEndDrawing();
  // The load state must not survive the loop, or Process would load the selected slot again.
  g_mgr.state = kSaveStateIdle;
}

// Puts the manager's state back to start-up values. The bytes in the load buffer stay, but
// GetSaveBlock no longer hands them out.
void ResetSaveGameMgrState() {
  g_exists = false;
  g_mgr = Manager{};
  CSaveGameMgr::s_saveBlockLoaded = 0;
  g_signInKind = 0;
  g_hudPhotoCount = 0;
  g_yes = false;
  g_skipCheck = false;
  g_lastCheckState = -1;
  g_message[0] = 0;
}
