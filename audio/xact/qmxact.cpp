/*
 * Puts wave banks, sound banks and cues of the sound engine behind integer ids, so callers hold no
 * engine pointers. Each operation becomes a command of an opcode and arguments that runs at once
 * on the calling thread and looks its objects up by id. A status record is made with the id and
 * marked ready when its object exists; QMXact_DoWork copies engine state into the records, where
 * the getters read it under one lock. Engine objects are counted by reference and destroyed with
 * the last one. Everything hangs on one manager, made on first use and thrown away by
 * QMXact_ResetState.
 */
#include "audio/xact/qmxact.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "audio/xact/speaker_levels.h"
#include "audio/xact/qmxact_internal.h"
#include "engine/core/ni_tmap.h"
#include "services/audio_service.h"

namespace snd = plat::sound;

// Indexed by the reverb type in QMXact_ReverbSendFactor. A new type needs its entry here, or its
// send would be 0.
const float kQMXactReverbSend[kQMXactReverbTypes] = {
    0.0f,  0.5f, 0.0f,  1.0f, 0.4f, 0.0f,  0.5f, 0.5f, 0.35f, 0.5f, 0.5f,
    0.75f, 0.0f, 0.35f, 0.3f, 0.4f, 1.0f,  0.0f, 0.0f, 0.3f,  0.0f, 0.8f,
    0.5f,  0.8f, 0.5f,  0.6f, 1.0f, 0.47f, 1.0f, 0.8f, 0.0f};

namespace {

// The order carries meaning: Execute takes opcodes up to 7 that reach its second switch as naming
// a bank and a cue, later ones as naming a cue alone, and drops those above the last. A new opcode
// must keep to these ranges.
enum Opcode : uint32_t {
  kOpCreateInMemoryWaveBank = 0,
  kOpDestroyWaveBank = 1,
  kOpCreateSoundBank = 2,
  kOpDestroySoundBank = 3,
  kOpPrepareCue = 4,
  kOpStopCue = 5,
  kOpDestroyCue = 6,
  kOpStopAndDestroyCue = 7,
  kOpPlayCue = 8,
  kOpPauseCue = 9,
  kOpSetVolume = 10,
  kOpSetPitch = 11,
  kOpSetReverbLevel = 12,
  kOpSetAzimuth = 13,
  kOpLevelsFromVolume = 14,
  kOpLevelsAtAzimuth = 15,
  kOpStereoPan = 16,
  kOpPanAtAzimuth = 17,
  kOpPanAtStoredAzimuth = 18,
  kOpClearLevels = 19,
  kOpSetSpeakerLevels = 20,
  kOpPauseAll = 21,
  kOpResumeAll = 22,
  kOpResetReverb = 23,
};

constexpr uint32_t kLookAheadMs = 250;
constexpr uint32_t kEngineAllocationAttributes = 0x99040000u;
// Ids count up from 0, so 0 is a valid id and failure needs a negative value.
constexpr int32_t kNoId = -1;

// The record behind a wave bank's id, there before the bank itself: ready turns 1 once the engine
// bank has been made, and state is the engine's answer at the last QMXact_DoWork.
struct QMXactWaveBankSharedData {
  int32_t id = 0;
  int32_t ready = 0;
  uint32_t state = 0;
};
struct QMXactSoundBankSharedData {
  int32_t id = 0;
  int32_t ready = 0;
};
// What the getters know of a cue. State and progress are refreshed by QMXact_DoWork, while paused
// and hasAzimuth are written by the calls that set them.
struct QMXactSoundCueSharedData {
  int32_t id = 0;
  int32_t ready = 0;
  uint32_t state = 0;
  uint32_t progressCount = 0;
  uint8_t paused = 0;
  uint8_t hasAzimuth = 0;
};

// The layer's id and reference tables: NiTMap's buckets, bucket order and walk, but the node of
// a removed entry is kept for the next insertion. Every sound adds and removes entries, so a
// sound's start and end allocate nothing once as many cues have lived at once as live now. A
// bit a bucket tells which hold entries, so a walk over a few entries skips the empty buckets
// a word at a time (the tables here have at most kMarkedBuckets buckets; a larger one walks
// every bucket).
template <typename K, typename V>
class KeptNodeMap {
  struct Node {
    K key;
    V value;
    Node* next;
  };

 public:
  // A place in a walk. The bucket is kept beside the node so that the walk can go on to the next
  // bucket when the chain ends.
  struct Pos {
    uint32_t bucket = 0;
    Node* node = nullptr;
    explicit operator bool() const { return node != nullptr; }
  };

  explicit KeptNodeMap(uint32_t buckets) : m_bucketCount(buckets ? buckets : 1) {}
  // The map owns its nodes through plain pointers, so a copy would free them twice.
  KeptNodeMap(const KeptNodeMap&) = delete;
  KeptNodeMap& operator=(const KeptNodeMap&) = delete;
  ~KeptNodeMap() {
    // RemoveAll only moves the nodes to the spare list; the loop after it frees them together with
    // the earlier spares.
    RemoveAll();
    while (Node* n = m_spare) {
      m_spare = n->next;
      delete n;
    }
    delete[] m_buckets;
  }

  // The pointer leads into the node and holds until that key is removed. After that the node may
  // be handed to another key, so it must not be kept.
  V* Find(K key) const {
    if (!m_buckets) return nullptr;
    for (Node* n = m_buckets[NiTMapValuePolicy<K>::Bucket(key, m_bucketCount)]; n; n = n->next)
      if (n->key == key) return &n->value;
    return nullptr;
  }
  bool GetAt(K key, V& out) const {
    V* v = Find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  bool SetAt(K key, const V& value) {
    if (V* v = Find(key)) {
      *v = value;
      return true;
    }
    // The bucket array is made with the first insertion, which is why the other methods test it
    // for null.
    if (!m_buckets) m_buckets = new Node* [m_bucketCount] {};
    const uint32_t bucket = NiTMapValuePolicy<K>::Bucket(key, m_bucketCount);
    Node*& head = m_buckets[bucket];
    // A spare node is used before a new one is allocated. The entry goes to the head of its chain,
    // so a walk meets the newest entry of a bucket first.
    Node* n = m_spare;
    if (n) {
      m_spare = n->next;
      *n = Node{key, value, head};
    } else {
      n = new Node{key, value, head};
    }
    head = n;
    Mark(bucket, true);
    ++m_count;
    return true;
  }
  bool RemoveAt(K key) {
    if (!m_buckets) return false;
    const uint32_t bucket = NiTMapValuePolicy<K>::Bucket(key, m_bucketCount);
    for (Node** p = &m_buckets[bucket]; *p; p = &(*p)->next)
      if ((*p)->key == key) {
        Node* dead = *p;
        *p = dead->next;
        // Other keys may share the bucket, so its bit is cleared only when the chain is empty; a
        // bit cleared too early would hide them from every walk.
        if (!m_buckets[bucket]) Mark(bucket, false);
        Keep(dead);
        --m_count;
        return true;
      }
    return false;
  }
  void RemoveAll() {
    if (!m_buckets) return;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
      while (Node* n = m_buckets[i]) {
        m_buckets[i] = n->next;
        Keep(n);
      }
    for (uint64_t& w : m_marks) w = 0;
    m_count = 0;
  }
  uint32_t GetCount() const { return m_count; }
  Pos GetFirstPos() const { return Seek(0); }
  // Needs a valid position, and moves it on before the caller sees the entry. The caller may
  // therefore remove the entry just handed out, but not the one after it, whose node the position
  // already holds.
  void GetNext(Pos& pos, K& key, V& value) const {
    key = pos.node->key;
    value = pos.node->value;
    pos = pos.node->next ? Pos{pos.bucket, pos.node->next} : Seek(pos.bucket + 1);
  }

 private:
  void Keep(Node* n) {
    // The value is reset so that a spare node does not hold on to what it last stored.
    n->value = V{};
    n->next = m_spare;
    m_spare = n;
  }
  static constexpr uint32_t kMarkedBuckets = 256;
  void Mark(uint32_t bucket, bool used) {
    if (bucket >= kMarkedBuckets) return;
    const uint64_t bit = uint64_t{1} << (bucket % 64);
    if (used)
      m_marks[bucket / 64] |= bit;
    else
      m_marks[bucket / 64] &= ~bit;
  }
  // Finds the first filled bucket at or after the given one. From 70 the search starts in word 1,
  // masks off its lower 6 bits and takes the lowest bit left: bit 9 there means bucket 73. From
  // 256 on no word is left and the walk ends.
  Pos Seek(uint32_t from) const {
    if (!m_buckets) return {};
    if (m_bucketCount > kMarkedBuckets) {
      for (uint32_t b = from; b < m_bucketCount; ++b)
        if (m_buckets[b]) return {b, m_buckets[b]};
      return {};
    }
    for (uint32_t w = from / 64; w < kMarkedBuckets / 64; ++w) {
      uint64_t bits = m_marks[w];
      if (w == from / 64) bits &= ~uint64_t{0} << (from % 64);
      if (bits) {
        const uint32_t b = w * 64 + static_cast<uint32_t>(std::countr_zero(bits));
        return {b, m_buckets[b]};
      }
    }
    return {};
  }

  Node** m_buckets = nullptr;
  uint64_t m_marks[kMarkedBuckets / 64] = {};
  Node* m_spare = nullptr;
  uint32_t m_bucketCount;
  uint32_t m_count = 0;
};

// The layer's state (QMXact_Manager_Internal).
struct Manager {
  uint32_t nextWaveBankId = 0;
  uint32_t nextSoundBankId = 0;
  uint32_t nextCueId = 0;
  KeptNodeMap<uint32_t, QMXactWaveBankSharedData> waveBankStatus{71};
  KeptNodeMap<uint32_t, QMXactSoundBankSharedData> soundBankStatus{71};
  KeptNodeMap<uint32_t, QMXactSoundCueSharedData> cueStatus{239};
  KeptNodeMap<uint32_t, QMXact_WaveBank*> waveBanks{71};
  KeptNodeMap<uint32_t, QMXact_SoundBank*> soundBanks{71};
  KeptNodeMap<uint32_t, QMXact_Cue*> cues{239};
  KeptNodeMap<snd::WaveBank*, int32_t> waveBankRefs{71};
  KeptNodeMap<snd::SoundBank*, int32_t> soundBankRefs{71};
  KeptNodeMap<snd::Cue*, int32_t> cueRefs{239};
  snd::Engine* engine = nullptr;
  uint8_t* settings = nullptr;
  uint32_t settingsSize = 0;
  bool reverbAvailable = false;
  bool reverbEnabled = false;
  int32_t reverbType = 0;
  // Set while this layer destroys an engine cue itself, so that the notice raised by it can be
  // told from one the engine sends on its own.
  snd::Cue* releasingCue = nullptr;
  // Keeps QMXact_DoWork from being entered again from inside its own walks.
  bool doWorkBusy = false;
  uint32_t cuesPlayed = 0;
};

Manager* g_manager = nullptr;

// Makes the manager on first use. QMXact_ResetState deletes it, so a reference from here must not
// be kept across that call.
Manager& M() {
  if (!g_manager) g_manager = new Manager;
  return *g_manager;
}

// The lock cannot be taken twice by one thread, so the helpers that take it, such as EraseStatus
// and SetReady, must not be called while it is held.
std::mutex& StatusLock() {
  static std::mutex lock;
  return lock;
}

// The first reference makes the entry with a count of 1; a null pointer is never entered.
template <typename K>
bool Acquire(KeptNodeMap<K, int32_t>& map, K pointer) {
  if (!pointer) return false;
  if (int32_t* count = map.Find(pointer)) {
    ++*count;
    return true;
  }
  return map.SetAt(pointer, 1);
}

// True when the count reached 0 (the caller destroys the engine object).
template <typename K>
bool Drop(KeptNodeMap<K, int32_t>& map, K pointer) {
  if (!pointer) return false;
  int32_t* count = map.Find(pointer);
  // A pointer without a count answers false, so an object already gone or forgotten is not
  // destroyed again.
  if (!count) return false;
  if (--*count > 0) return false;
  map.RemoveAt(pointer);
  return true;
}

template <typename Map>
void EraseStatus(Map& map, uint32_t id) {
  std::lock_guard<std::mutex> lk(StatusLock());
  map.RemoveAt(id);
}

// An erased record reads as absent and a fresh one as pending, which is how a caller tells a
// refused request from one not yet done.
template <typename Map>
int32_t StatusOf(Map& map, int32_t id) {
  std::lock_guard<std::mutex> lk(StatusLock());
  auto* rec = map.Find(static_cast<uint32_t>(id));
  if (!rec) return kQMXactAbsent;
  return rec->ready ? kQMXactReady : kQMXactPending;
}

template <typename Map>
void SetReady(Map& map, uint32_t id) {
  std::lock_guard<std::mutex> lk(StatusLock());
  // The record may have been erased in the meantime; then there is nothing to mark.
  if (auto* rec = map.Find(id)) rec->ready = 1;
}

// Takes the next number and files a record that is not ready yet. The counter moves on even when
// filing fails, so a number is not given out twice.
template <typename Map, typename Record>
int32_t NewId(uint32_t& counter, Map& map) {
  const uint32_t id = counter++;
  Record rec;
  rec.id = static_cast<int32_t>(id);
  std::lock_guard<std::mutex> lk(StatusLock());
  if (!map.SetAt(id, rec)) return kNoId;
  return static_cast<int32_t>(id);
}

QMXact_Cue* CueOf(int32_t id) {
  QMXact_Cue* cue = nullptr;
  M().cues.GetAt(static_cast<uint32_t>(id), cue);
  return cue;
}
QMXact_SoundBank* SoundBankOf(int32_t id) {
  QMXact_SoundBank* bank = nullptr;
  M().soundBanks.GetAt(static_cast<uint32_t>(id), bank);
  return bank;
}

// Calls the function for each entry, with the position already past it. The function may remove
// its own entry but must leave the following one in place.
template <typename V, typename F>
void ForEach(KeptNodeMap<uint32_t, V>& map, F f) {
  auto pos = map.GetFirstPos();
  while (pos) {
    uint32_t key;
    V value;
    map.GetNext(pos, key, value);
    f(key, value);
  }
}

void Submit(QMXactSimpleCommand* command) { QMXact_SubmitCommand(command); }

// Prepares a cue of a bank by index, with the success and failure handling
// both prepare commands share.
void PrepareInBank(int32_t bankId, uint32_t cueId, uint16_t cueIndex, const NiFixedString* name) {
  Manager& m = M();
  QMXact_SoundBank* bank = SoundBankOf(bankId);
  if (!bank) {
    // The id has already been given out, so its record is erased to make the cue read as absent
    // instead of pending for good.
    EraseStatus(m.cueStatus, cueId);
    return;
  }
  NiFixedString cueName = name ? *name : bank->CueName(cueIndex);
  QMXact_Cue* cue = bank->PrepareCue(cueName, cueIndex);
  if (!cue || !m.cues.SetAt(cueId, cue)) {
    // A cue that could not be filed under its id could not be found again, so the bank gives it up
    // at once.
    if (cue) bank->RemoveCue(cue);
    EraseStatus(m.cueStatus, cueId);
    return;
  }
  // The id is written into the cue so that QMXact_ForgetCue can find its table entries later;
  // ready comes last, when a lookup by id works.
  cue->m_id = static_cast<int32_t>(cueId);
  SetReady(m.cueStatus, cueId);
}

void CreateWaveBank(uint32_t id, uint8_t* buffer, uint32_t size, uint32_t flags,
                    uint32_t attributes) {
  Manager& m = M();
  if (!m.engine) {
    // The buffer is the layer's: it does not outlive a bank that cannot be made.
    delete[] buffer;
    return;
  }
  snd::WaveBank* engineBank = nullptr;
  if (m.engine->CreateInMemoryWaveBank(buffer, size, flags, attributes, &engineBank) != snd::kOk) {
    delete[] buffer;
    EraseStatus(m.waveBankStatus, id);
    return;
  }
  // The layer's object starts with one reference to the engine bank, the one its Release gives
  // back.
  Acquire(m.waveBankRefs, engineBank);
  SetReady(m.waveBankStatus, id);
  auto* bank = new QMXact_WaveBank;
  bank->m_engineWaveBank = engineBank;
  bank->m_streaming = 0;
  bank->m_id = static_cast<int32_t>(id);
  // From here on the bank owns the buffer, and DestroyWaveBank frees it. Until this point each
  // failure had to free it here.
  bank->m_data = buffer;
  m.waveBanks.SetAt(id, bank);
}

void CreateSoundBank(uint32_t id, uint8_t* buffer, uint32_t size) {
  Manager& m = M();
  if (!m.engine) {
    delete[] buffer;
    return;
  }
  snd::SoundBank* engineBank = nullptr;
  if (m.engine->CreateSoundBank(buffer, size, 0, 0, &engineBank) < 0 || !engineBank) {
    delete[] buffer;
    EraseStatus(m.soundBankStatus, id);
    return;
  }
  Acquire(m.soundBankRefs, engineBank);
  SetReady(m.soundBankStatus, id);
  auto* bank = new QMXact_SoundBank;
  bank->m_engineSoundBank = engineBank;
  bank->m_id = static_cast<int32_t>(id);
  bank->m_data = buffer;
  m.soundBanks.SetAt(id, bank);
}

void DestroyWaveBank(uint32_t id) {
  Manager& m = M();
  QMXact_WaveBank* bank = nullptr;
  if (!m.waveBanks.GetAt(id, bank)) return;
  // The entry goes first, so no lookup by id can reach a bank that is being taken apart.
  m.waveBanks.RemoveAt(id);
  bank->Release();
  // The engine bank was made over this buffer, so the buffer is freed only after the bank has let
  // go of it.
  delete[] bank->m_data;
  delete bank;
  EraseStatus(m.waveBankStatus, id);
}

void DestroySoundBank(uint32_t id) {
  Manager& m = M();
  QMXact_SoundBank* bank = nullptr;
  if (!m.soundBanks.GetAt(id, bank)) return;
  m.soundBanks.RemoveAt(id);
  // The cues and the engine bank are released while the bank's data is still there.
  bank->ReleaseAll();
  delete[] bank->m_data;
  delete bank;
  EraseStatus(m.soundBankStatus, id);
}

// After the engine has gone, the objects the shutdown leaves keep no
// pointer to it, so a later destroy frees them without touching the engine.
void ForgetEngineObjects() {
  // Cues are cleared through their banks and through the id table, so one that is in only one of
  // the two is reached as well. With the counts gone too, a later release finds no entry and
  // destroys nothing.
  Manager& m = M();
  ForEach(m.waveBanks, [](uint32_t, QMXact_WaveBank* b) { b->m_engineWaveBank = nullptr; });
  ForEach(m.soundBanks, [](uint32_t, QMXact_SoundBank* b) {
    for (QMXact_Cue* c : b->m_cues)
      if (c) c->m_engineCue = nullptr;
    b->m_engineSoundBank = nullptr;
  });
  ForEach(m.cues, [](uint32_t, QMXact_Cue* c) { c->m_engineCue = nullptr; });
  m.waveBankRefs.RemoveAll();
  m.soundBankRefs.RemoveAll();
  m.cueRefs.RemoveAll();
}

}  // namespace

// ---- commands ----

void QMXactSimpleCommand::AppendInt(uint32_t value) {
  // An argument past the limit is dropped, and those before it keep their places.
  if (m_argumentCount >= kMaxArguments) return;
  m_arguments[m_argumentCount++] = value;
}
void QMXactSimpleCommand::AppendPointer(const void* pointer) {
  if (m_argumentCount >= kMaxArguments) return;
  m_arguments[m_argumentCount++] = reinterpret_cast<uintptr_t>(pointer);
}
void QMXactSimpleCommand::AppendByte(uint8_t value) {
  if (m_argumentCount >= kMaxArguments) return;
  m_arguments[m_argumentCount++] = value;
}
void QMXactSimpleCommand::AppendFloat(float value) {
  if (m_argumentCount >= kMaxArguments) return;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  m_arguments[m_argumentCount++] = bits;
}
float QMXactSimpleCommand::Float(int i) const {
  const uint32_t bits = static_cast<uint32_t>(m_arguments[i]);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Works in two steps. The first switch handles what needs no cue, creation, destruction and the
// calls for all banks, and returns; the rest share one lookup of bank and cue before the second
// switch. A command whose target no longer exists does nothing, and the result is 0 in each case.
int32_t QMXactSimpleCommand::Execute() {
  Manager& m = M();
  switch (m_opcode) {
    case kOpCreateInMemoryWaveBank:
      CreateWaveBank(static_cast<uint32_t>(Int(0)), static_cast<uint8_t*>(Pointer(1)),
                     static_cast<uint32_t>(Int(2)), static_cast<uint32_t>(Int(3)),
                     static_cast<uint32_t>(Int(4)));
      return 0;
    case kOpDestroyWaveBank:
      DestroyWaveBank(static_cast<uint32_t>(Int(0)));
      return 0;
    case kOpCreateSoundBank:
      CreateSoundBank(static_cast<uint32_t>(Int(0)), static_cast<uint8_t*>(Pointer(1)),
                      static_cast<uint32_t>(Int(2)));
      return 0;
    case kOpDestroySoundBank:
      DestroySoundBank(static_cast<uint32_t>(Int(0)));
      return 0;
    case kOpPrepareCue:
      // Without a name, the bank's own name for the index is used.
      PrepareInBank(Int(0), static_cast<uint32_t>(Int(1)), static_cast<uint16_t>(Int(2)), nullptr);
      return 0;
    case kOpPauseAll:
      ForEach(m.soundBanks, [](uint32_t, QMXact_SoundBank* b) { b->PauseAll(); });
      return 0;
    case kOpResumeAll:
      ForEach(m.soundBanks, [](uint32_t, QMXact_SoundBank* b) { b->ResumeAll(); });
      return 0;
    case kOpResetReverb:
      if (m.engine && m.reverbAvailable) {
        m.reverbType = 0;
        m.engine->SetReverb(0);
      }
      return 0;
    default:
      break;
  }
  if (m_opcode > kOpResetReverb) return 0;
  // 5-7 name a bank and a cue; 8-20 a cue.
  const bool withBank = m_opcode <= kOpStopAndDestroyCue;
  QMXact_SoundBank* bank = withBank ? SoundBankOf(Int(0)) : nullptr;
  // The cue's id is argument 1 after a bank and argument 0 without one, so the further arguments
  // start at 2 or at 1.
  QMXact_Cue* cue = CueOf(Int(withBank ? 1 : 0));
  if ((withBank && !bank) || !cue) return 0;
  switch (m_opcode) {
    case kOpStopCue:
      bank->StopCue(cue, static_cast<uint32_t>(Int(2)));
      break;
    case kOpDestroyCue:
      bank->RemoveCue(cue);
      break;
    case kOpStopAndDestroyCue:
      bank->StopAndRemoveCue(cue, static_cast<uint32_t>(Int(2)));
      break;
    case kOpPlayCue:
      cue->Play(Int(1), Int(2));
      break;
    case kOpPauseCue:
      cue->Pause(Byte(1));
      break;
    case kOpSetVolume:
      cue->SetVolume(Float(1));
      break;
    case kOpSetPitch:
      cue->SetPitch(Float(1));
      break;
    case kOpSetReverbLevel:
      cue->SetReverbLevel(Float(1));
      break;
    case kOpSetAzimuth:
      cue->m_azimuth = Int(1);
      // The angle is stored in any case, but only one above 0 sets the mark, and 0 does not take
      // it away.
      if (Int(1) > 0) cue->m_hasAzimuth = 1;
      break;
    case kOpLevelsFromVolume:
      CueLevelsFromVolume(cue, Int(1));
      break;
    case kOpLevelsAtAzimuth:
      CueLevelsAtAzimuth(cue, Int(1), Int(2));
      break;
    case kOpStereoPan:
      CueStereoPan(cue, Int(1), Int(2), Float(3));
      break;
    case kOpPanAtAzimuth:
      CuePanAtAzimuth(cue, Int(1), Int(2), Float(3));
      break;
    case kOpPanAtStoredAzimuth:
      // As above, but with the angle that kOpSetAzimuth left on the cue, so the override volume
      // moves up to argument 2.
      CuePanAtAzimuth(cue, Int(1), cue->m_azimuth, Float(2));
      break;
    case kOpClearLevels:
      CueClearLevels(cue);
      break;
    case kOpSetSpeakerLevels: {
      float six[6];
      // Argument 0 is the cue, so the six levels sit in arguments 1 to 6.
      for (int i = 0; i < 6; ++i) six[i] = Float(1 + i);
      cue->SetLevels(six);
      break;
    }
    default:
      break;
  }
  return 0;
}

int32_t QMXactCreateStreamingWavebankCommand::Execute() {
  Manager& m = M();
  const uint32_t id = static_cast<uint32_t>(m_id);
  if (!m.engine) return 0;
  snd::WaveBank* engineBank = nullptr;
  if (m.engine->CreateStreamingWaveBank(m_params, &engineBank) != snd::kOk) {
    EraseStatus(m.waveBankStatus, id);
    return 0;
  }
  Acquire(m.waveBankRefs, engineBank);
  SetReady(m.waveBankStatus, id);
  auto* bank = new QMXact_WaveBank;
  bank->m_engineWaveBank = engineBank;
  // A streaming bank is made from parameters and gets no buffer to own, unlike the one
  // CreateWaveBank makes.
  bank->m_streaming = 1;
  bank->m_id = m_id;
  m.waveBanks.SetAt(id, bank);
  return 0;
}

int32_t QMXactSetReverbTypeCommand::Execute() {
  Manager& m = M();
  // Once on, reverb stays on until the next QMXact_Initialise. The switch does not depend on the
  // type: a type out of range still turns it on and leaves the current type.
  if (!m.reverbEnabled) m.reverbEnabled = m.engine && m.reverbAvailable;
  // The cast makes a negative type a huge number, so one comparison refuses both ends. This keeps
  // the stored type a valid index for the send table.
  if (m.engine && m.reverbAvailable && static_cast<uint32_t>(m_type) < kQMXactReverbTypes) {
    m.reverbType = m_type;
    m.engine->SetReverb(m_type);
  }
  return 0;
}

int32_t QMXactPrepareSoundCueByNameCommand::Execute() {
  Manager& m = M();
  QMXact_SoundBank* bank = SoundBankOf(m_bank);
  if (!bank) {
    EraseStatus(m.cueStatus, static_cast<uint32_t>(m_cue));
    return 0;
  }
  // The index comes from the engine's bank; without one the marker for no index is passed on
  // together with the name.
  const uint16_t index =
      bank->m_engineSoundBank
          ? bank->m_engineSoundBank->GetCueIndex(m_name.c_str() ? m_name.c_str() : "")
          : kQMXactNoCueIndex;
  PrepareInBank(m_bank, static_cast<uint32_t>(m_cue), index, &m_name);
  return 0;
}

// Takes ownership: the command is run and deleted before this returns, so it must come from new
// and must not be touched afterwards.
void QMXact_SubmitCommand(IQMXactCommand* command) {
  if (!command) return;
  command->Execute();
  delete command;
}

// ---- start and end ----

bool QMXact_SetSpeakerLayout(int32_t mode) {
  snd::Engine* engine = QMXact_Engine();
  if (!engine || mode < 0 || mode > 2) return false;
  // Mode 2 asks for six output channels, modes 0 and 1 for two.
  return snd::SetOutputChannels(engine, mode == 2 ? 6 : 2);
}

bool QMXact_Initialise(const void* settings, uint32_t size) {
  Manager& m = M();
  snd::Engine* engine = nullptr;
  if (snd::CreateEngine(0, &engine) != snd::kOk || !engine) return false;
  // The first renderer's details are needed below, as its id goes into the engine's parameters.
  snd::RendererDetails details;
  if (engine->GetRendererDetails(0, &details) != snd::kOk) {
    engine->Release();
    return false;
  }
  // The settings are copied because the engine is given a pointer to them; the caller may free its
  // own once this returns, and the copy stays until QMXact_Shutdown has released the engine.
  delete[] m.settings;
  m.settings = nullptr;
  m.settingsSize = 0;
  if (settings && size > 0) {
    m.settings = new uint8_t[size];
    std::memcpy(m.settings, settings, size);
    m.settingsSize = size;
  }
  snd::EngineSettings params;
  params.lookAheadMs = kLookAheadMs;
  params.globalSettings = m.settings;
  params.globalSettingsSize = m.settingsSize;
  params.settingsFlags = 0;
  params.allocationAttributes = kEngineAllocationAttributes;
  params.onNotice = QMXact_OnCueDestroyed;
  params.rendererId = details.id;
  if (engine->Initialise(params) != snd::kOk) {
    // Without a working engine the layer runs without one.
    engine->Release();
    delete[] m.settings;
    m.settings = nullptr;
    m.settingsSize = 0;
    return false;
  }
  // The engine is published only once it works, so the rest of the layer can take a non-null
  // pointer as a running engine.
  m.engine = engine;
  snd::NoticeRequest request;
  request.type = snd::kNoticeCueDestroyed;
  // The notice is asked for once and stays in force for each cue destroyed, which is what lets
  // QMXact_OnCueDestroyed clear up after cues the engine ends.
  request.flags = snd::kNoticePersistent;
  request.cueIndex = snd::kNoIndex;
  engine->RegisterNotice(request);
  if (m.reverbAvailable) m.reverbType = 0;
  m.reverbEnabled = false;
  m.releasingCue = nullptr;
  return true;
}

void QMXact_Shutdown() {
  Manager& m = M();
  // The users let go of their sounds first, while the engine is still there to take the calls.
  svc::Audio().ReleaseAudioUsers();
  m.reverbAvailable = false;
  if (m.engine) {
    m.engine->ShutDown();
    m.engine->Release();
    m.engine = nullptr;
  }
  // Freed after the engine, which was given a pointer into it.
  delete[] m.settings;
  m.settings = nullptr;
  m.settingsSize = 0;
  ForgetEngineObjects();
}

// ---- operations ----

namespace {
// A bank made from a buffer the layer now owns: freed when no id can be had.
template <typename Map, typename Record>
int32_t SubmitBankCreation(uint32_t opcode, uint32_t& counter, Map& status, uint8_t* buffer,
                           uint32_t size, uint32_t flags, uint32_t attributes) {
  const int32_t id = NewId<Map, Record>(counter, status);
  if (id == kNoId) {
    delete[] buffer;
    return kNoId;
  }
  // The order matches what Execute reads: id, buffer, size, flags, attributes. The id is returned
  // even if the engine then refuses the bank; the caller learns of it when the status reads
  // absent.
  auto* c = new QMXactSimpleCommand(opcode);
  c->AppendInt(static_cast<uint32_t>(id));
  c->AppendPointer(buffer);
  c->AppendInt(size);
  c->AppendInt(flags);
  c->AppendInt(attributes);
  Submit(c);
  return id;
}

// A field of a ready cue record, 0 and false otherwise.
template <typename F>
bool ReadyCueField(int32_t cue, uint32_t* out, F field) {
  // The output is cleared before any test, so it is never left unset when the answer is false.
  if (out) *out = 0;
  std::lock_guard<std::mutex> lk(StatusLock());
  auto* rec = M().cueStatus.Find(static_cast<uint32_t>(cue));
  if (!rec || !rec->ready || !out) return false;
  *out = field(*rec);
  return true;
}
}  // namespace

int32_t QMXact_CreateInMemoryWaveBank(uint8_t* buffer, uint32_t size, uint32_t flags,
                                      uint32_t attributes) {
  Manager& m = M();
  return SubmitBankCreation<decltype(m.waveBankStatus), QMXactWaveBankSharedData>(
      kOpCreateInMemoryWaveBank, m.nextWaveBankId, m.waveBankStatus, buffer, size, flags,
      attributes);
}

int32_t QMXact_CreateStreamingWaveBank(const snd::StreamingWaveBankParams& params) {
  Manager& m = M();
  const int32_t id = NewId<decltype(m.waveBankStatus), QMXactWaveBankSharedData>(m.nextWaveBankId,
                                                                                 m.waveBankStatus);
  if (id == kNoId) return kNoId;
  QMXact_SubmitCommand(new QMXactCreateStreamingWavebankCommand(id, params));
  return id;
}

namespace {
// The overloads choose the encoding by the argument's type. A value that Execute reads with Float
// must be passed as a float: an int 1 would be read back as a bit pattern close to 0.
void Append(QMXactSimpleCommand* c, int32_t v) { c->AppendInt(static_cast<uint32_t>(v)); }
void Append(QMXactSimpleCommand* c, uint32_t v) { c->AppendInt(v); }
void Append(QMXactSimpleCommand* c, uint8_t v) { c->AppendByte(v); }
void Append(QMXactSimpleCommand* c, float v) { c->AppendFloat(v); }

// Builds the opcode's command with its arguments in order and runs it. Commands run at once,
// so the command lives on the stack: a cue's per-frame settings allocate nothing.
template <typename... Args>
void SubmitOp(uint32_t opcode, Args... args) {
  QMXactSimpleCommand c(opcode);
  (Append(&c, args), ...);
  c.Execute();
}
}  // namespace

void QMXact_DestroyWaveBank(int32_t waveBank) { SubmitOp(kOpDestroyWaveBank, waveBank); }

int32_t QMXact_GetWaveBankStatus(int32_t waveBank) {
  return StatusOf(M().waveBankStatus, waveBank);
}

// Gives the state as of the last QMXact_DoWork, not a fresh answer from the engine.
bool QMXact_GetWaveBankState(int32_t waveBank, uint32_t* out) {
  if (out) *out = 0;
  std::lock_guard<std::mutex> lk(StatusLock());
  auto* rec = M().waveBankStatus.Find(static_cast<uint32_t>(waveBank));
  if (!rec || !rec->ready || !out) return false;
  *out = rec->state;
  return true;
}

int32_t QMXact_CreateSoundBank(uint8_t* buffer, uint32_t size, uint32_t flags,
                               uint32_t attributes) {
  Manager& m = M();
  return SubmitBankCreation<decltype(m.soundBankStatus), QMXactSoundBankSharedData>(
      kOpCreateSoundBank, m.nextSoundBankId, m.soundBankStatus, buffer, size, flags, attributes);
}

void QMXact_DestroySoundBank(int32_t soundBank) { SubmitOp(kOpDestroySoundBank, soundBank); }

int32_t QMXact_GetSoundBankStatus(int32_t soundBank) {
  return StatusOf(M().soundBankStatus, soundBank);
}

int32_t QMXact_PrepareCue(int32_t soundBank, uint16_t cueIndex) {
  Manager& m = M();
  const int32_t id =
      NewId<decltype(m.cueStatus), QMXactSoundCueSharedData>(m.nextCueId, m.cueStatus);
  if (id == kNoId) return kNoId;
  // The command has run when this returns, so the id already reads as ready or, if the bank or the
  // cue could not be had, as absent.
  SubmitOp(kOpPrepareCue, soundBank, id, static_cast<int32_t>(cueIndex));
  return id;
}

int32_t QMXact_PrepareCueByName(int32_t soundBank, const char* name) {
  Manager& m = M();
  const int32_t id =
      NewId<decltype(m.cueStatus), QMXactSoundCueSharedData>(m.nextCueId, m.cueStatus);
  if (id == kNoId) return kNoId;
  // Has its own command because a name does not fit the plain argument slots; it too lives on the
  // stack and runs at once.
  QMXactPrepareSoundCueByNameCommand c(soundBank, id, name);
  c.Execute();
  return id;
}

void QMXact_StopCue(int32_t soundBank, int32_t cue, uint32_t flags) {
  SubmitOp(kOpStopCue, soundBank, cue, flags);
}
void QMXact_DestroyCue(int32_t soundBank, int32_t cue) { SubmitOp(kOpDestroyCue, soundBank, cue); }
void QMXact_StopAndDestroyCue(int32_t soundBank, int32_t cue, uint32_t flags) {
  SubmitOp(kOpStopAndDestroyCue, soundBank, cue, flags);
}
void QMXact_PlayCue(int32_t cue, int32_t fadeInMs, int32_t fadeOutMs) {
  SubmitOp(kOpPlayCue, cue, fadeInMs, fadeOutMs);
}

void QMXact_PauseCue(int32_t cue, uint8_t pause) {
  {
    // The wish is noted in the record, so QMXact_IsCuePaused answers at once. The block ends the
    // lock before the command runs, since a command may need the lock itself.
    std::lock_guard<std::mutex> lk(StatusLock());
    if (auto* rec = M().cueStatus.Find(static_cast<uint32_t>(cue))) rec->paused = pause;
  }
  SubmitOp(kOpPauseCue, cue, pause);
}

void QMXact_SetCueVolume(int32_t cue, float value) { SubmitOp(kOpSetVolume, cue, value); }
void QMXact_SetCuePitch(int32_t cue, float value) { SubmitOp(kOpSetPitch, cue, value); }
void QMXact_SetCueReverbLevel(int32_t cue, float level) { SubmitOp(kOpSetReverbLevel, cue, level); }

void QMXact_SetCueAzimuth(int32_t cue, int32_t degrees) {
  // Mirrors the rule in Execute: only an angle above 0 marks the cue, and a later 0 leaves the
  // mark. The command is sent for each value.
  if (degrees > 0) {
    std::lock_guard<std::mutex> lk(StatusLock());
    if (auto* rec = M().cueStatus.Find(static_cast<uint32_t>(cue))) rec->hasAzimuth = 1;
  }
  SubmitOp(kOpSetAzimuth, cue, degrees);
}

void QMXact_SetCueLevel(int32_t cue, int32_t volume, uint8_t unused) {
  SubmitOp(kOpLevelsFromVolume, cue, volume, unused);
}

void QMXact_SetCueLevelAtAzimuth(int32_t cue, int32_t volume, int32_t degrees, uint8_t unused) {
  SubmitOp(kOpLevelsAtAzimuth, cue, volume, degrees, unused);
}

void QMXact_PanCue(int32_t cue, int32_t volume, int32_t degrees, float overrideVolume) {
  SubmitOp(kOpPanAtAzimuth, cue, volume, degrees, overrideVolume);
}

void QMXact_PanCueAtStoredAzimuth(int32_t cue, int32_t volume, float overrideVolume) {
  SubmitOp(kOpPanAtStoredAzimuth, cue, volume, overrideVolume);
}

void QMXact_ClearCueLevels(int32_t cue, uint8_t unused) { SubmitOp(kOpClearLevels, cue, unused); }

void QMXact_SetCueSpeakerLevels(int32_t cue, const float* six) {
  QMXactSimpleCommand c(kOpSetSpeakerLevels);
  c.AppendInt(static_cast<uint32_t>(cue));
  // A null array sets all six levels to 0.
  for (int i = 0; i < 6; ++i) c.AppendFloat(six ? six[i] : 0.0f);
  c.Execute();
}

int32_t QMXact_GetCueStatus(int32_t cue) { return StatusOf(M().cueStatus, cue); }

bool QMXact_GetCueState(int32_t cue, uint32_t* out) {
  return ReadyCueField(cue, out, [](const QMXactSoundCueSharedData& r) { return r.state; });
}

bool QMXact_GetCueProgressCount(int32_t cue, uint32_t* out) {
  return ReadyCueField(cue, out, [](const QMXactSoundCueSharedData& r) { return r.progressCount; });
}

uint8_t QMXact_IsCuePaused(int32_t cue) {
  std::lock_guard<std::mutex> lk(StatusLock());
  auto* rec = M().cueStatus.Find(static_cast<uint32_t>(cue));
  return rec ? rec->paused : 0;
}

uint8_t QMXact_CueHasAzimuth(int32_t cue) {
  std::lock_guard<std::mutex> lk(StatusLock());
  auto* rec = M().cueStatus.Find(static_cast<uint32_t>(cue));
  return rec ? rec->hasAzimuth : 0;
}

void QMXact_PauseAll() { Submit(new QMXactSimpleCommand(kOpPauseAll)); }
void QMXact_ResumeAll() { Submit(new QMXactSimpleCommand(kOpResumeAll)); }
void QMXact_SetReverbType(const void* preset, int32_t type) {
  QMXact_SubmitCommand(new QMXactSetReverbTypeCommand(preset, type));
}
void QMXact_ResetReverb() { Submit(new QMXactSimpleCommand(kOpResetReverb)); }

// Meant to be called regularly, with the time the banks need for their update. The banks come
// first, then the engine, and the states are copied last so that the records show the result of
// both. Without an engine the records stay as they are.
void QMXact_DoWork(int32_t now) {
  Manager& m = M();
  if (m.doWorkBusy) return;
  m.doWorkBusy = true;
  if (m.engine) {
    ForEach(m.soundBanks, [now](uint32_t, QMXact_SoundBank* b) { b->Update(now); });
    m.engine->DoWork();
    ForEach(m.waveBanks, [&m](uint32_t id, QMXact_WaveBank* b) {
      uint32_t state = 0;
      if (b->m_engineWaveBank) b->m_engineWaveBank->GetState(&state);
      // The lock is held only to write one record, not while the engine is asked.
      std::lock_guard<std::mutex> lk(StatusLock());
      if (auto* rec = m.waveBankStatus.Find(id)) rec->state = state;
    });
    // Cues are walked after the engine's turn because a destroy notice may delete some of them;
    // the walk then meets only those that are left.
    ForEach(m.cues, [&m](uint32_t id, QMXact_Cue* c) {
      uint32_t state = 0, progress = 0;
      c->GetState(&state);
      if (!c->ProgressCount(&progress)) progress = 0;
      std::lock_guard<std::mutex> lk(StatusLock());
      if (auto* rec = m.cueStatus.Find(id)) {
        rec->state = state;
        rec->progressCount = progress;
      }
    });
  }
  m.doWorkBusy = false;
}

// Gives the engine time without updating the banks or the status records.
void QMXact_EngineDoWork() {
  if (M().engine) M().engine->DoWork();
}

void QMXact_OnCueDestroyed(const snd::Notice& notice) {
  Manager& m = M();
  snd::Cue* pointer = notice.cue;
  // This layer is destroying the cue itself, and QMXact_ReleaseEngineCue has already dropped the
  // count.
  if (pointer == m.releasingCue) return;
  m.cueRefs.RemoveAt(pointer);
  // Several cues of the layer may share one engine cue, so the search starts again from the front
  // after each removal until none is found.
  for (;;) {
    QMXact_Cue* found = nullptr;
    uint32_t foundId = 0;
    auto pos = m.cues.GetFirstPos();
    while (pos && !found) {
      uint32_t id;
      QMXact_Cue* c;
      m.cues.GetNext(pos, id, c);
      if (c->m_engineCue == pointer) {
        found = c;
        foundId = id;
      }
    }
    if (!found) break;
    // The engine object is gone, so the pointer is cleared before the cue is deleted.
    found->m_engineCue = nullptr;
    EraseStatus(m.cueStatus, foundId);
    // Each bank drops the cue from its list, or a later update would follow a pointer to freed
    // memory.
    ForEach(m.soundBanks, [found](uint32_t, QMXact_SoundBank* b) {
      b->m_cues.erase(std::remove(b->m_cues.begin(), b->m_cues.end(), found), b->m_cues.end());
    });
    m.cues.RemoveAt(foundId);
    delete found;
  }
}

// ---- between the layer and its objects ----

void QMXact_AcquireEngineCue(snd::Cue* cue) { Acquire(M().cueRefs, cue); }
void QMXact_ReleaseEngineCue(snd::Cue* cue) {
  Manager& m = M();
  // Goes on only for the last reference; earlier ones just lower the count.
  if (!Drop(m.cueRefs, cue)) return;
  // Must be set around Destroy: the notice for this cue would otherwise make QMXact_OnCueDestroyed
  // delete the layer's cues that still point to it.
  m.releasingCue = cue;
  cue->Destroy();
  m.releasingCue = nullptr;
}
void QMXact_AcquireEngineSoundBank(snd::SoundBank* bank) { Acquire(M().soundBankRefs, bank); }
void QMXact_ReleaseEngineSoundBank(snd::SoundBank* bank) {
  if (Drop(M().soundBankRefs, bank)) bank->Destroy();
}
void QMXact_AcquireEngineWaveBank(snd::WaveBank* bank) { Acquire(M().waveBankRefs, bank); }
void QMXact_ReleaseEngineWaveBank(snd::WaveBank* bank) {
  if (Drop(M().waveBankRefs, bank)) bank->Destroy();
}

// Takes a cue out of the id tables without deleting it. The entry is removed only if it still
// leads to this very cue, and a cue that was never filed, with an id below 0, is left alone.
void QMXact_ForgetCue(QMXact_Cue* cue) {
  Manager& m = M();
  if (cue->m_id < 0) return;
  QMXact_Cue* mapped = nullptr;
  if (m.cues.GetAt(static_cast<uint32_t>(cue->m_id), mapped) && mapped == cue)
    m.cues.RemoveAt(static_cast<uint32_t>(cue->m_id));
  EraseStatus(m.cueStatus, static_cast<uint32_t>(cue->m_id));
}

float QMXact_ReverbSendFactor() {
  Manager& m = M();
  // Both switches are needed: reverb must be available and a type must have been asked for since
  // the start. Type 4 then gives 0.4.
  if (!m.reverbAvailable || !m.reverbEnabled) return 0.0f;
  return kQMXactReverbSend[m.reverbType];
}

void QMXact_CountCuePlayed() { ++M().cuesPlayed; }

QMXact_Cue* QMXact_FindCue(int32_t id) { return CueOf(id); }
QMXact_SoundBank* QMXact_FindSoundBank(int32_t id) { return SoundBankOf(id); }
snd::Engine* QMXact_Engine() { return M().engine; }
// QMXact_Shutdown clears this, so it has to be set again before reverb can be used with a new
// engine.
void QMXact_SetReverbAvailable(bool available) { M().reverbAvailable = available; }
bool QMXact_IsReverbEnabled() { return M().reverbEnabled; }
int32_t QMXact_GetReverbType() { return M().reverbType; }

bool QMXact_HasEngine() { return M().engine != nullptr; }
uint32_t QMXact_GetCuesPlayed() { return M().cuesPlayed; }

void QMXact_ResetState() {
  Manager& m = M();
  // Banks first (their cues with them), then what is left.
  std::vector<uint32_t> ids;
  // The ids are gathered first because destroying a bank changes the tables a walk would be in the
  // middle of.
  ForEach(m.soundBanks, [&ids](uint32_t id, QMXact_SoundBank*) { ids.push_back(id); });
  for (uint32_t id : ids) DestroySoundBank(id);
  ids.clear();
  ForEach(m.waveBanks, [&ids](uint32_t id, QMXact_WaveBank*) { ids.push_back(id); });
  for (uint32_t id : ids) DestroyWaveBank(id);
  ForEach(m.cues, [](uint32_t, QMXact_Cue* c) { delete c; });
  if (m.engine) {
    m.engine->Release();
    m.engine = nullptr;
  }
  delete[] m.settings;
  // The reference taken above is dead from here on. The next call to M makes a new manager, and
  // ids start from 0 again.
  delete g_manager;
  g_manager = nullptr;
}

// Folds the counters and status records into the given hash. Walk order depends on the buckets and
// on the order of insertion, so equal records entered in another order can give another result.
uint64_t QMXact_HashState(uint64_t h) {
  Manager& m = M();
  auto mix = [&h](uint64_t v) {
    // Bytes are taken by shifting, lowest first, so the result does not depend on the machine's
    // byte order.
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  mix(m.nextWaveBankId);
  mix(m.nextSoundBankId);
  mix(m.nextCueId);
  mix(m.cuesPlayed);
  // Only the presence of an engine counts; its address would differ from run to run.
  mix(m.engine != nullptr);
  // Held over all three walks, so the records cannot change between them. ForEach takes no lock
  // itself.
  std::lock_guard<std::mutex> lk(StatusLock());
  ForEach(m.waveBankStatus, [&mix](uint32_t id, const QMXactWaveBankSharedData& r) {
    mix(id);
    mix(static_cast<uint32_t>(r.ready));
    mix(r.state);
  });
  ForEach(m.soundBankStatus, [&mix](uint32_t id, const QMXactSoundBankSharedData& r) {
    mix(id);
    mix(static_cast<uint32_t>(r.ready));
  });
  ForEach(m.cueStatus, [&mix](uint32_t id, const QMXactSoundCueSharedData& r) {
    mix(id);
    mix(static_cast<uint32_t>(r.ready));
    mix(r.state);
    mix(r.progressCount);
    mix(r.paused);
    mix(r.hasAzimuth);
  });
  return h;
}
