#pragma once
// The lip-sync table: the lip files streaming has delivered (one per speech
// event, copied into blocks of their own), the two speech slots' views of
// them, and the two lip playbacks that turn the time since a line started
// into a smoothed mouth opening for a talking ped's face.
#include <cstddef>
#include <cstdint>

class CEntity;

constexpr int32_t kLipSyncEvents = 493;
constexpr int32_t kLipSyncStreamingFirst = 23380;
constexpr int32_t kLipDelayMs = -20;
// The mouth leads the sound by this much.
constexpr int32_t kLipLeadMs = 150;

// One line of a lip file, as stored (24 bytes).
struct LipLineRecord {
  uint16_t line = 0;
  uint16_t unused0 = 0;
  float duration = 0.0f;  // seconds
  uint16_t sampleCount = 0;
  uint16_t sampleOffset = 0;  // into the sample block
  uint32_t audioFirst = 0;
  uint32_t audioSecond = 0;
  uint32_t unused1 = 0;
};
static_assert(sizeof(LipLineRecord) == 24);

constexpr size_t kLipFileHeaderBytes = 4;
constexpr size_t kLipLineRecordBytes = 24;

// Reads a lip file's header and line records; every line's samples must lie
// inside the sample block. `lines` (room for `capacity` records) may be null
// to check only. False, with one log line naming `what`, for a bad file.
bool ParseLipFile(const uint8_t* data, size_t size, uint16_t* lineCount, uint16_t* sampleBytes,
                  LipLineRecord* lines, size_t capacity, const char* what);

// Sample k (0..3) of a packed sample run: four to a byte, first in the high bits.
inline int32_t LipSample(const uint8_t* samples, int32_t k) {
  return (samples[k / 4] >> (6 - 2 * (k % 4))) & 3;
}
// The mouth opening (0..1) a line's samples give `elapsedMs` after it started.
float LipSampleValue(const LipLineRecord& line, const uint8_t* samples, int32_t elapsedMs);

class CLipSyncTable {
 public:
  struct View {
    uint16_t lineCount = 0;
    const LipLineRecord* lines = nullptr;
    const uint8_t* samples = nullptr;
  };
  struct Entry {
    uint16_t lineCount = 0;
    uint16_t sampleBytes = 0;
    LipLineRecord* lines = nullptr;
    uint8_t* samples = nullptr;
  };
  struct Playback {
    const LipLineRecord* line = nullptr;
    uint32_t startMs = 0;
    const uint8_t* samples = nullptr;
    float value = 0.0f;
    float smoothed = 0.0f;
  };

  static void Reset();
  static void Shutdown();
  // Copies the file's lines and samples; false for a bad event, one already
  // registered or a bad file.
  static bool RegisterLipFile(int32_t event, const uint8_t* data, size_t size);
  static bool IsRegistered(int32_t event);

  static bool ShowEvent(int32_t view, int32_t event, bool both);
  static void SwapViews();
  static void CopyView(int32_t view);
  static void ClearView(int32_t view);
  static void ReleaseView(int32_t view);
  static const View* GetView(int32_t view);

  // A negative index searches the whole view.
  static const LipLineRecord* FindLine(int32_t view, int32_t line, int32_t first, int32_t last);
  static bool GetLineAudio(int32_t view, int32_t line, uint32_t* zero, uint32_t* first,
                           uint32_t* second);

  static uint32_t StartLip(int32_t view, int32_t line, CEntity* entity);
  static float GetLipValue(uint32_t handle);
  static void StopLip(uint32_t handle, CEntity* entity);
  static void FreeHandle(uint32_t handle);
  static void Update();

  // Registers the table as the owner of streamed lip files.
  static void RegisterStreamedKind();

  // The highest mouth opening any playback reached since the last reset
  // (the demo's summary).
  static float PeakValue();
  // Lip files taken since the last reset (shutdown keeps the count).
  static int32_t FilesRegistered();
  static uint32_t NextStamp();
  static const Playback* GetPlayback(int32_t index);
  // Registered events, their sample blocks and the playbacks (the state hash).
  static uint64_t Hash(uint64_t h);
};
