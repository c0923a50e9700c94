/*
 * Holds the single current minigame pointer and gives each kind its shared base: textures, sounds,
 * a dialog box, countdown sounds and screen effects. Construction loads the dialog panels, a kind
 * then loads its own tables, and the destructor gives everything back even if a box is still open.
 * Pictures come through streaming: a dictionary is requested by slot, loaded at once, searched by
 * name and later marked deletable. The random generator and the effect rings are shared by the
 * whole program, so they outlive any one minigame.
 */
#include "minigames/framework/minigame.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "minigames/framework/minigame_draw.h"
#include "render/objects/txd_store.h"
#include "services/audio_service.h"
#include "world/streaming/streaming.h"

namespace {
Minigame* g_current = nullptr;
uint32_t g_randomState = 0;

constexpr int32_t kEffectRings = 2;
constexpr int32_t kEffectSlots = 4;
ScreenEffectSlot g_effects[kEffectRings][kEffectSlots];
// Index of the slot the next spawn takes in each ring, which is also the oldest one once the ring
// has filled.
int32_t g_effectNext[kEffectRings] = {};

// Do-not-delete and priority.
constexpr uint8_t kDictionaryRequestFlags = 9;

// Gives -1 for a null or unknown name. The callers look textures up straight afterwards, so the
// load is carried out here and not left pending.
int32_t LoadDictionary(const char* name) {
  const int32_t slot = name ? CTxdStore::FindSlot(name) : -1;
  if (slot < 0) return -1;
  CStreaming::RequestModel(slot + CTxdStore::kFirstStreamingId, kDictionaryRequestFlags);
  CStreaming::LoadAllRequestedModels(false);
  return slot;
}

NiTexture* FindInDictionary(int32_t slot, const char* name) {
  if (slot < 0 || !name || !name[0]) return nullptr;
  const TexDictionary* dictionary = CTxdStore::GetDictionary(slot);
  return dictionary ? dictionary->FindTexture(name) : nullptr;
}

// Undoes the do-not-delete request made by LoadDictionary; a slot of -1 is ignored, so a failed
// load can be released too.
void ReleaseDictionary(int32_t slot) {
  if (slot >= 0) CStreaming::SetModelDeletable(slot + CTxdStore::kFirstStreamingId);
}

// A ring number out of range falls back to ring 0, so array indexing stays in bounds.
int32_t Ring(int32_t ring) { return ring >= 0 && ring < kEffectRings ? ring : 0; }
}  // namespace

int32_t RandomInt15() {
  // The 32-bit state wraps by design, and the draw takes bits 16 to 30, giving 0 to 32767. From
  // seed 0 the state becomes 2531011, and shifting that right by 16 returns 38.
  g_randomState = g_randomState * 214013u + 2531011u;
  return static_cast<int32_t>((g_randomState >> 16) & 0x7FFF);
}
void SeedRandomInt15(uint32_t seed) { g_randomState = seed; }

float MinigameFrameSeconds() { return kTimeStepUnitSeconds * CFrameTimer::m_timeStep; }

Minigame* GetCurrentMinigame() { return g_current; }
bool IsMinigameActive() { return g_current && g_current->active; }
void SetCurrentMinigame(Minigame* minigame) { g_current = minigame; }

// The panels must be loaded before the dialog can be handed its own copies of the two pointers.
Minigame::Minigame() {
  g_effectNext[0] = g_effectNext[1] = 0;
  LoadDialogTextures();
  dialog.panel = dialogPanel;
  dialog.panelWide = dialogPanelWide;
}

Minigame::~Minigame() {
  // A box left open would keep the game paused for good, and the exit
  // question its held stream.
  if (dialog.open) {
    // The style is noted before the box is dismissed; only style 1, the exit question, has a
    // stream to resume.
    const bool question = dialog.style == 1;
    dialog.Dismiss();
    if (question) ResumeHeldStream();
  }
  ReleaseDialogTextures();
  ReleaseTextures();
  ReleaseSounds();
  KillScreenEffects(0);
}

// Default for kinds without a target: writes the origin into the caller's vector and returns that
// same pointer.
CVector* Minigame::GetImpulseTarget(CVector* out) {
  *out = CVector(0.0f, 0.0f, 0.0f);
  return out;
}

void Minigame::CommonStart() {
  active = 1;
  hudEnabled = 0;
}

void Minigame::CommonEnd() {
  active = 0;
  hudEnabled = 0;
}

bool Minigame::LoadTextures(int32_t count, const MinigameTextureEntry* entries,
                            const char* dictName) {
  // Lets go of an earlier table and its dictionary, so loading twice does not leak the first.
  ReleaseTextures();
  if (count <= 0) return false;
  textureDictSlot = LoadDictionary(dictName);
  textures = new (std::nothrow) NiTexture*[count]();
  if (!textures) return false;
  textureCount = count;
  bool all = true;
  for (int32_t i = 0; i < count; ++i) {
    const MinigameTextureEntry& e = entries[i];
    // The mask is the picture's own alpha: the dictionaries keep pictures
    // whole, and the renderer lets go of their pixels once uploaded.
    NiTexture* texture = FindInDictionary(textureDictSlot, e.name);
    // Entries are placed by id, not by their order: with a count of 3, an entry of id 2 fills
    // textures[2] wherever it stands in the list. Ids outside 0 to count - 1 are not stored.
    if (e.id >= 0 && e.id < count) textures[e.id] = texture;
    if (!texture) all = false;
  }
  // False may mean only that a picture is missing; the table is still in place, with null at that
  // id.
  return all;
}

NiTexture** LoadTextureTable(int32_t count, const MinigameTextureEntry* entries,
                             const char* dictName, int32_t* dictSlot) {
  *dictSlot = LoadDictionary(dictName);
  if (count <= 0) return nullptr;
  auto** table = new (std::nothrow) NiTexture*[count]();
  if (!table) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].id >= 0 && entries[i].id < count)
      table[entries[i].id] = FindInDictionary(*dictSlot, entries[i].name);
  return table;
}

NiTexture** LoadTextureTableFrom(int32_t count, const MinigameTextureEntry* entries,
                                 int32_t dictCount, const char* const* dictNames,
                                 const int32_t* counts, int32_t* dictSlots) {
  // Every dictionary is loaded and its slot reported before the table is allocated, so the caller
  // has slots to release even when null comes back.
  for (int32_t d = 0; d < dictCount; ++d) dictSlots[d] = LoadDictionary(dictNames[d]);
  if (count <= 0) return nullptr;
  auto** table = new (std::nothrow) NiTexture*[count]();
  if (!table) return nullptr;
  int32_t d = 0, left = dictCount > 0 ? counts[0] : 0;
  // Walks entries and dictionaries together, skipping dictionaries with a count of 0. With counts
  // 2, 0, 3, entries 0 and 1 use dictionary 0 and entries 2 to 4 use dictionary 2. Entries beyond
  // the summed counts stay null.
  for (int32_t i = 0; i < count && d < dictCount; ++i) {
    while (left <= 0 && ++d < dictCount) left = counts[d];
    if (d >= dictCount) break;
    --left;
    if (entries[i].id >= 0 && entries[i].id < count)
      table[entries[i].id] = FindInDictionary(dictSlots[d], entries[i].name);
  }
  return table;
}

void ReleaseTextureTable(NiTexture** textures, int32_t /*count*/, int32_t dictSlot) {
  // Frees only the array of pointers; the textures themselves belong to the dictionary.
  delete[] textures;
  ReleaseDictionary(dictSlot);
}

void Minigame::ReleaseTextures() {
  if (!textures) return;
  ReleaseTextureTable(textures, textureCount, textureDictSlot);
  textures = nullptr;
  textureCount = 0;
  textureDictSlot = -1;
}

NiTexture* Minigame::GetTexture(int32_t id) const {
  if (!textures || id < 0 || id >= textureCount) return nullptr;
  return textures[id];
}

namespace {
// A non-positional front-end sound at full volume.
SFXItem* PlayFlat(int32_t soundId) {
  return cSNDAudioManager::PlaySFX(soundId, nullptr, 1, nullptr, 0, 120, 0, 0, nullptr, nullptr, 6,
                                   true, 1.0f, 0);
}
void StopHandle(SFXItemHandle& handle) {
  if (SFXItem* item = handle.Get()) item->Stop();
  handle.Clear();
}
}  // namespace

bool Minigame::LoadSoundBank(int32_t count, const MinigameSoundEntry* entries,
                             const char* bankName) {
  char file[256];
  std::snprintf(file, sizeof file, "MINIGAME\\%s.bnk", bankName ? bankName : "");
  soundBankId = BankManager().FindBankByFileName(file);
  BankManager().LoadManualBank(soundBankId, true, false);
  if (count <= 0) return false;
  delete[] soundIds;
  soundIds = new (std::nothrow) int32_t[count]();
  if (!soundIds) return false;
  soundCount = count;
  // The caller's array is kept by pointer, not copied, so it must outlive the loaded bank;
  // PlayBankSound reads names from it.
  soundEntries_ = entries;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].id >= 0 && entries[i].id < count)
      soundIds[entries[i].id] = cSNDAudioManager::GetSoundId(entries[i].name);
  return true;
}

void Minigame::ReleaseSounds() {
  // The countdown sounds are stopped before the table check, since they can be playing when no
  // bank was loaded.
  StopHandle(warnLoopSound);
  StopHandle(warnSound);
  StopHandle(bellSound);
  if (!soundIds) return;
  BankManager().UnloadManualBank(soundBankId, true, true);
  delete[] soundIds;
  soundIds = nullptr;
  soundEntries_ = nullptr;
  soundCount = 0;
  soundBankId = 0;
}

void Minigame::HoldStreamForQuestion() {
  if (svc::Audio().FirstStreamCanPause()) svc::Audio().PauseFirstStream();
}
void Minigame::ResumeHeldStream() {
  // Does nothing unless the stream is paused, so it may be called without a matching hold.
  if (svc::Audio().FirstStreamPaused()) svc::Audio().ResumeFirstStream();
}

void Minigame::PlayBankSound(int32_t id) {
  if (!soundIds || !soundEntries_ || id < 0) return;
  // Searches by id and plays by name; the first entry with the id wins, and an unknown id plays
  // nothing.
  for (int32_t i = 0; i < soundCount; ++i)
    if (soundEntries_[i].id == id) {
      svc::Audio().PlaySound2D(soundEntries_[i].name);
      return;
    }
}

void Minigame::LoadDialogTextures() {
  dialogDictSlot_ = LoadDictionary("MG_Dialog");
  dialogPanel = FindInDictionary(dialogDictSlot_, "info_screen");
  dialogPanelWide = FindInDictionary(dialogDictSlot_, "info_screen_w");
}

void Minigame::ReleaseDialogTextures() {
  dialogPanel = dialogPanelWide = nullptr;
  // The dialog holds copies of these pointers, so they are cleared too before the dictionary may
  // be streamed out.
  dialog.panel = dialog.panelWide = nullptr;
  ReleaseDictionary(dialogDictSlot_);
  dialogDictSlot_ = -1;
}

void Minigame::Succeed() {
  success = 1;
  active = 0;
  // Only the loop needs stopping; the bell and the single warning are left to play out.
  StopHandle(warnLoopSound);
}

// Each sound has a flag that lets it start once, however often this is called. The two warning
// times are offset by one second: with warnLoopTime 10 the loop starts at 11 seconds left, and the
// bell replaces it at 1.
void Minigame::UpdateTimerWarnings(float left) {
  if (!bellPlayed && left <= 1.0f) {
    bellPlayed = 1;
    StopHandle(warnLoopSound);
    SFXItemHandle::Set(&bellSound, PlayFlat(cSNDAudioManager::GetSoundId("TimerBell")));
  }
  if (!warnLoopPlayed && left <= warnLoopTime + 1.0f) {
    warnLoopPlayed = 1;
    SFXItemHandle::Set(&warnLoopSound, PlayFlat(cSNDAudioManager::GetSoundId("TimerWarnLoop")));
  }
  if (!warnPlayed && left <= warnTime + 1.0f) {
    SFXItemHandle::Set(&warnSound, PlayFlat(cSNDAudioManager::GetSoundId("TimerWarn")));
    warnPlayed = 1;
  }
}

ScreenEffectSlot* SpawnScreenEffect(const char* effectName, const CVector& screenPos,
                                    int32_t ring) {
  const int32_t r = Ring(ring);
  ScreenEffectSlot& slot = g_effects[r][g_effectNext[r]];
  // Kills whatever the slot still holds: the fifth spawn in a ring takes over the first one's
  // slot, so a pointer returned earlier may by then describe another effect.
  slot.Clear();
  g_effectNext[r] = (g_effectNext[r] + 1) % kEffectSlots;
  // The name is cut to 31 characters, and the definition is looked up by the cut name.
  MGCopyKey(slot.name, effectName, static_cast<int32_t>(sizeof slot.name));
  slot.live = 1;
  const EffectId id = g_effectDefinitionManager.FindDefinition(slot.name);
  g_effectManager.CreateEffect(&id, &slot.proxy, 0);
  MoveScreenEffect(&slot, screenPos);
  return &slot;
}

void MoveScreenEffect(ScreenEffectSlot* proxy, const CVector& screenPos) {
  if (!proxy) return;
  // Shifts from centre-based to corner-based coordinates, so (0, 0) becomes (320, 240). The depth
  // is fixed at 20 and the caller's z is ignored.
  proxy->position = CVector(screenPos.x + 320.0f, screenPos.y + 240.0f, 20.0f);
  proxy->proxy.SetPosition(proxy->position, true);
}

void ScreenEffectSlot::Clear() {
  proxy.KillEffect();
  name[0] = '\0';
  position = CVector();
  live = 0;
}

void KillScreenEffects(int32_t ring) {
  for (ScreenEffectSlot& s : g_effects[Ring(ring)]) s.Clear();
}

const ScreenEffectSlot* GetScreenEffectSlot(int32_t ring, int32_t slot) {
  if (slot < 0 || slot >= kEffectSlots) return nullptr;
  return &g_effects[Ring(ring)][slot];
}

void ResetMinigameBaseState() {
  g_randomState = 0;
  for (int32_t r = 0; r < kEffectRings; ++r) {
    KillScreenEffects(r);
    g_effectNext[r] = 0;
  }
  ResetOpenDialogCount();
}
