/*
 * Brings one bank file into memory, checks it, builds the grain objects of its scripts and hands
 * its wave bank and sound bank to QMXact. Load does this in one call, or with overlapped set only
 * prepares the read, after which StepRead must be called repeatedly until m_state is ready or
 * failed. Both ways meet in ParseImage. Records and grains point into m_image, so they are dropped
 * whenever it is freed. File handle and size are cached in the bank information, not owned by the
 * slot, which is why they are only forgotten here and never closed.
 */
#include "audio/banks/sound_bank_slot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/file_mgr.h"
#include "app/core/memory_heap.h"
#include "audio/banks/grains.h"
#include "audio/xact/qmxact.h"
#include "platform/log.h"
#include "services/audio_service.h"

namespace {

// The sound-bank and wave-bank buffers handed to the command layer.
constexpr uint32_t kBankAllocationAttributes = 0x9A020004u;
// A bank file larger than this is refused before it is read.
constexpr int64_t kMaxBankFileBytes = 0x7FFFF000;

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The memory is zeroed, and null comes back instead of an exception when there is none, so callers
// must test for it.
uint8_t* NewBytes(size_t size, MemoryTag tag) {
  ScopedMemoryTag scope(tag);
  return new (std::nothrow) uint8_t[size]();
}

void BankPath(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "audio\\xact\\%s.sea", name ? name : "");
}

bool InfoOf(int32_t bankIndex, SoundBankInfoRef* out) {
  return svc::Audio().SoundBankInfo(bankIndex, *out) && out->name;
}

}  // namespace

// A one-at-a-time hash that ignores case and treats both slashes alike: "A\B" and "a/b" give the
// same value. Text opening with a quote is hashed up to the closing quote, without either. Null
// and empty text both give 0.
uint32_t HashSoundName(const char* text) {
  if (!text) return 0;
  const char* p = text;
  const bool quoted = *p == '"';
  if (quoted) ++p;
  uint32_t h = 0;
  for (; *p && !(quoted && *p == '"'); ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
    // Characters are added sign-extended: byte 0xE9 counts as -23, not 233. Dropping the casts
    // could change the hash of names with non-ASCII letters.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    // Multiplying by 1025 is h + (h << 10); the 9 and 32769 below are likewise shifts by 3 and 15
    // plus h.
    h *= 1025u;
    h ^= h >> 6;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

// ---- the records ----

int32_t SoundBankSlot::GrainCount(uint16_t sound) const {
  // Record fields sit at fixed byte offsets: grain count 0, key 8, stem 12, instance count 76,
  // cycle position 80 and volume factor 84.
  return static_cast<int32_t>(U32(Record(sound)));
}
uint32_t SoundBankSlot::Key(uint16_t sound) const { return U32(Record(sound) + 8); }
void SoundBankSlot::Stem(uint16_t sound, char* out, size_t size) const {
  const uint8_t* stem = Record(sound) + 12;
  size_t n = 0;
  // Stops at a zero byte, at 63 characters or when only the terminator still fits, so the output
  // is terminated for any size above 0.
  while (n < 63 && stem[n] && n + 1 < size) {
    out[n] = static_cast<char>(stem[n]);
    ++n;
  }
  if (size) out[n] = 0;
}
int32_t SoundBankSlot::InstanceCount(uint16_t sound) const {
  return static_cast<int32_t>(U32(Record(sound) + 76));
}
void SoundBankSlot::AddInstance(uint16_t sound, int32_t delta) {
  // The count is written into the loaded image itself, so it starts over from the file's value
  // after a reload. Adding unsigned keeps an overflow defined.
  PutI32(Record(sound) + 76, static_cast<int32_t>(static_cast<uint32_t>(InstanceCount(sound)) +
                                                  static_cast<uint32_t>(delta)));
}
int8_t SoundBankSlot::CyclePosition(uint16_t sound) const {
  return static_cast<int8_t>(Record(sound)[80]);
}
void SoundBankSlot::SetCyclePosition(uint16_t sound, int8_t value) {
  Record(sound)[80] = static_cast<uint8_t>(value);
}
float SoundBankSlot::VolumeFactor(uint16_t sound) const {
  const uint32_t bits = U32(Record(sound) + 84);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

GrainType* SoundBankSlot::Grain(uint16_t sound, int32_t index) const {
  if (sound >= m_grains.size() || index < 0 || static_cast<size_t>(index) >= m_grains[sound].size())
    return nullptr;
  return std::launder(reinterpret_cast<GrainType*>(
      const_cast<unsigned char*>(m_grains[sound][static_cast<size_t>(index)].bytes)));
}

// ---- loading ----

void SoundBankSlot::Reset(int32_t bankIndex) {
  // Reset only forgets the wave and sound bank ids; Release is what destroys them, so a slot with
  // live banks must be released first. m_state and m_inUse are left as they are.
  FreeGrains();
  delete[] m_image;
  m_image = nullptr;
  m_imageSize = 0;
  m_waveBankId = m_soundBankId = -1;
  m_records = nullptr;
  m_soundCount = 0;
  m_overlapped = plat::OverlappedRead{};
  m_reading = 0;
  m_bankIndex = bankIndex;
}

void SoundBankSlot::FreeGrains() {
  // The vector stores plain bytes and knows nothing of the objects built in them, so each
  // destructor is called by hand.
  for (auto& sound : m_grains)
    for (size_t i = 0; i < sound.size(); ++i)
      std::launder(reinterpret_cast<GrainType*>(sound[i].bytes))->~GrainType();
  m_grains.clear();
}

bool SoundBankSlot::Load(int32_t bankIndex, bool overlapped) {
  Reset(bankIndex);
  if (overlapped) {
    // Set before the request, because Release ignores a slot not in use. True is returned even if
    // the request fails at once; the outcome is in m_state.
    m_inUse = 1;
    Request(0);
    return true;
  }
  SoundBankInfoRef info;
  if (!InfoOf(bankIndex, &info)) return false;
  char path[256];
  BankPath(info.name, path, sizeof path);
  FileHandle file = FileOpen(path, "rb");
  if (!file) return false;
  FileSeek(file, 0, kFileSeekEnd);
  const int64_t size = FileTell(file);
  FileSeek(file, 0, kFileSeekStart);
  if (size <= 0 || size > kMaxBankFileBytes) {
    if (size > 0)
      plat::Log("sound bank '%s' is too large (%lld bytes); not loaded", path,
                static_cast<long long>(size));
    FileClose(file);
    return false;
  }
  m_image = NewBytes(static_cast<size_t>(size), TagValue(MemoryTagName::kAudio));
  const uint32_t got = m_image ? FileRead(file, m_image, static_cast<uint32_t>(size)) : 0;
  if (got == 0) {
    FileClose(file);
    Reset(bankIndex);
    return false;
  }
  // A short read is accepted at this point: the bytes really read become the image size, and
  // ParseImage refuses the file if its parts do not fit.
  m_imageSize = got;
  // Needed before parsing, since a refusal logs this path.
  std::snprintf(m_path, sizeof m_path, "%s", path);
  if (!ParseImage()) {
    FileClose(file);
    Reset(bankIndex);
    return false;
  }
  m_inUse = 1;
  m_state = kSlotReady;
  FileClose(file);
  if (info.flags) *info.flags |= kBankInfoLoaded;
  return true;
}

void SoundBankSlot::Request(int32_t what) {
  // 3 gives the bank up and 0 starts loading; other values do nothing. While a read is running the
  // buffer is still being written to, so the slot is only marked and StepRead releases it once the
  // read has ended.
  if (what == 3) {
    if (m_state == kSlotReading)
      m_state = kSlotCancelRequested;
    else
      Release();
    return;
  }
  if (what != 0) return;
  SoundBankInfoRef info;
  if (!InfoOf(m_bankIndex, &info) || !info.cachedHandle || !info.cachedSize) {
    m_state = kSlotFailed;
    return;
  }
  char path[256];
  BankPath(info.name, path, sizeof path);
  m_fileHandle = *info.cachedHandle;
  // -1 means not opened yet. The handle goes into the bank information, so a later load of the
  // same bank reuses it.
  if (m_fileHandle == -1) {
    const char* full = FileMakeMediaPath(path);
    m_fileHandle = full ? plat::OpenOverlappedFile(full) : -1;
    *info.cachedHandle = m_fileHandle;
  }
  std::snprintf(m_path, sizeof m_path, "%s", path);
  if (*info.cachedSize == -1) {
    const int64_t size = FileGetSize(path);
    *info.cachedSize = size < 0 || size > kMaxBankFileBytes ? -1 : static_cast<int32_t>(size);
  }
  if (m_fileHandle == -1 || *info.cachedSize == -1) {
    m_state = kSlotFailed;
    return;
  }
  // Rounds up to whole sectors, as that is what the read asks for: if a sector were 2048 bytes, a
  // 5000-byte file would take 3 sectors and a 6144-byte buffer.
  m_sectorCount = static_cast<int32_t>(
      (static_cast<uint32_t>(*info.cachedSize) + kBankSectorSize - 1) / kBankSectorSize);
  m_readOffset = 0;
  m_imageSize = static_cast<uint32_t>(m_sectorCount) * kBankSectorSize;
  m_image = NewBytes(m_imageSize, TagValue(MemoryTagName::kAudio));
  m_reading = 1;
  m_overlapped = plat::OverlappedRead{};
  m_overlapped.offset = 0;
  m_state = m_image ? kSlotReadToStart : kSlotFailed;
}

// Advances the read by at most one state per call and does not wait; in the other states it does
// nothing.
void SoundBankSlot::StepRead() {
  switch (m_state) {
    case kSlotReadToStart:
      if (!plat::StartOverlappedRead(m_fileHandle, m_image, m_imageSize, &m_overlapped)) {
        plat::Log("sound bank '%s' cannot be read; not loaded", m_path);
        m_fileHandle = -1;
        m_state = kSlotFailed;
        return;
      }
      m_state = kSlotReading;
      return;
    case kSlotReading: {
      if (!m_image || !plat::GetOverlappedResult(&m_overlapped)) return;
      // Replaces the rounded-up buffer size with the bytes received, so the padding is not taken
      // for file content.
      m_imageSize = m_overlapped.bytesRead;
      const bool parsed = ParseImage();
      m_fileHandle = -1;  // it stays open in the bank information
      if (!parsed) {
        m_state = kSlotFailed;
        return;
      }
      SoundBankInfoRef info;
      if (InfoOf(m_bankIndex, &info) && info.flags)
        *info.flags |= kBankInfoLoaded | kBankInfoLoadedOverlapped;
      m_state = kSlotReady;
      return;
    }
    case kSlotCancelRequested:
      if (m_overlapped.status != plat::kOverlappedPending) Release();
      return;
    default:
      return;
  }
}

// The file holds a header, the sound records, their scripts, the sound bank at offset s and the
// wave bank right behind it at s + b. The header gives s, b, the wave bank size w and the sound
// count n. On success the image keeps everything but the wave bank.
bool SoundBankSlot::ParseImage() {
  auto refuse = [this](const char* why) {
    plat::Log("sound bank '%s': %s; not loaded", plat::PrintableName(m_path).c_str(), why);
    FreeGrains();
    delete[] m_image;
    m_image = nullptr;
    m_imageSize = 0;
    m_records = nullptr;
    m_soundCount = 0;
    return false;
  };
  if (!m_image || m_imageSize < kSoundBankHeaderSize) return refuse("shorter than its header");
  const uint32_t s = U32(m_image), b = U32(m_image + 4), n = U32(m_image + 12);
  const int32_t w = static_cast<int32_t>(U32(m_image + 8));
  if (w < 0) return refuse("its wave-bank size is negative");
  if (w < 1 || b < 1) return refuse("its sound bank or wave bank is empty");
  // The division bounds n without multiplying, then the records must also end at or before s,
  // which BuildGrains takes as the end of the scripts.
  if (n > (m_imageSize - kSoundBankHeaderSize) / kSoundRecordSize ||
      kSoundBankHeaderSize + uint64_t{n} * kSoundRecordSize > s)
    return refuse("its sound records run past the sound bank's offset");
  // Added in 64 bits because a 32-bit sum could wrap and pass. It also proves that s + b fits the
  // 32-bit size set below.
  if (uint64_t{s} + b + static_cast<uint32_t>(w) > m_imageSize)
    return refuse("its banks run past the end of the file");
  // The wave bank, and the image cut to the records, scripts and sound bank.
  uint8_t* waves = NewBytes(static_cast<size_t>(w), TagValue(MemoryTagName::kAudioBankData));
  uint8_t* cut = NewBytes(uint64_t{s} + b, TagValue(MemoryTagName::kAudio));
  if (!waves || !cut) {
    delete[] waves;
    delete[] cut;
    return refuse("out of memory");
  }
  std::memcpy(waves, m_image + s + b, static_cast<size_t>(w));
  std::memcpy(cut, m_image, uint64_t{s} + b);
  delete[] m_image;
  m_image = cut;
  m_imageSize = s + b;
  // Must follow the swap to the cut image: records and grains have to point into the buffer that
  // stays.
  m_records = m_image + kSoundBankHeaderSize;
  m_soundCount = static_cast<int32_t>(n);
  // Every grain is checked before the banks are made.
  if (!BuildGrains(m_image, s)) {
    // The wave copy has not been handed over yet, so it is freed here; refuse does not know of it.
    delete[] waves;
    return refuse("a grain script holds a grain this game cannot play");
  }
  {
    ScopedMemoryTag tag(MemoryTagName::kAudio);
    m_waveBankId = QMXact_CreateInMemoryWaveBank(waves, static_cast<uint32_t>(w), 0,
                                                 kBankAllocationAttributes);
  }
  if (m_waveBankId == -1) return refuse("the sound engine took no wave bank");
  uint8_t* sounds = NewBytes(b, TagValue(MemoryTagName::kAudioBankData));
  if (sounds) std::memcpy(sounds, m_image + s, b);
  m_soundBankId = sounds ? QMXact_CreateSoundBank(sounds, b, 0, kBankAllocationAttributes) : -1;
  if (m_soundBankId == -1) {
    // refuse frees only the slot's own memory, so the wave bank made just before has to be
    // destroyed here.
    QMXact_DestroyWaveBank(m_waveBankId);
    m_waveBankId = -1;
    return refuse("the sound engine took no sound bank");
  }
  return true;
}

bool SoundBankSlot::BuildGrains(const uint8_t* image, uint32_t scriptsEnd) {
  FreeGrains();
  m_grains.resize(static_cast<size_t>(m_soundCount));
  // Scripts follow the records without gaps, sound after sound: if sound 0 has a 40-byte and an
  // 8-byte grain, sound 1 starts 48 bytes on.
  uint64_t at = kSoundBankHeaderSize + uint64_t(m_soundCount) * kSoundRecordSize;
  for (int32_t i = 0; i < m_soundCount; ++i) {
    const int32_t count = GrainCount(static_cast<uint16_t>(i));
    // No grain is shorter than 8 bytes, so 100 remaining bytes hold at most 12. This stops a huge
    // count before memory is reserved for it. The subtraction cannot wrap, as the position never
    // passes scriptsEnd.
    if (count < 0 || uint64_t(count) * 8 > scriptsEnd - at) {
      FreeGrains();
      return false;
    }
    // Room for all first (no moves later); the vector holds only built grains.
    std::vector<GrainStorage>& grains = m_grains[static_cast<size_t>(i)];
    grains.reserve(static_cast<size_t>(count));
    for (int32_t g = 0; g < count; ++g) {
      // Type 0 has no record size, so a script that runs out of bytes is refused by the next test.
      const int8_t type = at + 8 <= scriptsEnd ? static_cast<int8_t>(image[at]) : 0;
      const uint32_t size = GrainRecordSize(type);
      if (size == 0 || at + size > scriptsEnd ||
          !GrainFieldsValid(type, image + at, m_soundCount)) {
        FreeGrains();
        return false;
      }
      // The record has passed its checks by now, so CreateGrain surely builds an object here;
      // FreeGrains would otherwise destroy something never constructed.
      grains.emplace_back();
      CreateGrain(type, image + at, grains.back().bytes);
      at += size;
    }
  }
  return true;
}

void SoundBankSlot::Release() {
  // Makes a second call harmless. A released slot is left in kSlotFailed, the same state as after
  // a failed load.
  if (!m_inUse) return;
  m_state = kSlotFailed;
  if (m_soundBankId != -1) QMXact_DestroySoundBank(m_soundBankId);
  m_soundBankId = -1;
  m_records = nullptr;
  m_soundCount = 0;
  m_fileHandle = -1;
  if (m_waveBankId != -1) QMXact_DestroyWaveBank(m_waveBankId);
  m_waveBankId = -1;
  // The grain objects point into the image: they go with it.
  FreeGrains();
  delete[] m_image;
  m_image = nullptr;
  m_imageSize = 0;
  m_reading = 0;
  m_inUse = 0;
}

// Halving search that needs the records in ascending key order. A missing key gives kNoSound.
uint16_t SoundBankSlot::FindSound(uint32_t key) const {
  const int32_t n = m_records ? m_soundCount : 0;
  if (n <= 0) return kNoSound;
  int32_t lo = 0, step = n;
  do {
    step /= 2;
    const int32_t mid = lo + step;
    if (mid >= n) break;
    const uint32_t k = Key(static_cast<uint16_t>(mid));
    if (k == key) return static_cast<uint16_t>(mid);
    if (k < key) {
      // Once the step has shrunk to 0 the search still moves on by one. With 5 records and the key
      // at index 4 it probes 2, 3, 3 and then 4; without this it would stop at 3 and miss the last
      // one.
      if (step == 0) step = 1;
      lo += step;
    }
  } while (step != 0 && lo < n);
  return kNoSound;
}
