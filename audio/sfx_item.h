#pragma once
// Sound items: every playing sound effect is an SFXItem that owns the script
// player of one sound id and, once a frame, turns distance, direction,
// height, occlusion and category into its cues' volume, direction and pitch.
// Items live in a fixed pool of 48 and are tracked by an SFXQueue of 40
// slots; callers keep SFXItemHandles, which an item clears when it dies.
// Main thread only.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"

class CEntity;
class SFXItem;
class SFXQueue;
class SoundScriptPlayer;

constexpr int kSFXItemPool = 48;
constexpr int kSFXQueueSlots = 40;
constexpr int kHandleWatchPlaces = 4;

// Flags of every playing sound.
constexpr uint32_t kSoundMark0 = 0x1;
constexpr uint32_t kSoundMark1 = 0x2;
constexpr uint32_t kSoundPositionless = 0x4;

class SoundThing {
 public:
  virtual ~SoundThing() = default;
  virtual void Update() {}
  virtual void Notify() {}
  virtual bool Query() const { return false; }
  virtual int32_t GetVolume() const { return 0; }
  virtual void SetVolume(int32_t) {}
  virtual int32_t GetPan() const { return 0; }
  virtual void SetPan(int32_t) {}
  virtual float GetPitch() const { return 0.0f; }
  virtual void SetPitch(float) {}
  virtual void Stop() {}
  void SetMark0(bool on) { SetFlag(kSoundMark0, on); }
  bool GetMark0() const { return (m_flags & kSoundMark0) != 0; }
  void SetMark1(bool on) { SetFlag(kSoundMark1, on); }
  bool GetMark1() const { return (m_flags & kSoundMark1) != 0; }
  void SetPositionless(bool on) { SetFlag(kSoundPositionless, on); }
  bool IsPositionless() const { return (m_flags & kSoundPositionless) != 0; }

 protected:
  int32_t m_volume = 0;
  int32_t m_pan = 0;
  float m_pitch = 1.0f;
  uint32_t m_flags = 0;

 private:
  void SetFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
};

// Play parameters the play operations fill.
constexpr uint32_t kPlayVolumeGiven = 0x01;
constexpr uint32_t kPlayPositionGiven = 0x02;
constexpr uint32_t kPlayOccludedGiven = 0x04;
constexpr uint32_t kPlayDistanceGiven = 0x08;
constexpr uint32_t kPlayPanGiven = 0x10;
struct SFXPlayParams {
  int32_t volume = 0;
  CVector position;
  uint8_t occluded = 0;
  float distance = 0.0f;
  int32_t pan = 0;
  uint32_t flags = 0;
};

// Sets volume, pan and pitch itself: (distance, change, entity, item).
using SFXUpdateCallback = void (*)(float distance, float change, CEntity* entity, SFXItem* item);

// A fade of a factor over time.
struct VolumeFade {
  float from = 1.0f;
  float to = 1.0f;
  uint32_t startMs = 0;  // 0: inactive
  uint32_t durationMs = 0;
  float Value(uint32_t now) const;
};

class SFXItem : public SoundThing {
 public:
  SFXItem();
  ~SFXItem() override;
  void Update() override;
  int32_t GetVolume() const override { return m_volume; }
  void SetVolume(int32_t v) override { m_volume = v; }
  int32_t GetPan() const override { return m_pan; }
  void SetPan(int32_t p) override { m_pan = p; }
  float GetPitch() const override { return m_pitch; }
  void SetPitch(float p) override { m_pitch = p; }
  void Stop() override { m_stopRequested = 1; }

  void SetSoundId(int32_t id) { m_soundId = id; }
  int32_t GetSoundId() const { return m_soundId; }
  void SetSpare(uint32_t v) { m_spare = v; }
  uint32_t GetSpare() const { return m_spare; }
  void SetCurve(int32_t c) { m_curve = c; }
  int32_t GetCurve() const { return m_curve; }
  int32_t GetCategory() const { return m_category; }
  void SetCategory(int32_t c) { m_category = c == 6 ? 4 : c; }
  float GetDistance() const { return m_distance; }
  void SetDistance(float d) { m_distance = d; }
  bool GetDoppler() const { return m_doppler != 0; }
  void SetDoppler(bool on) { m_doppler = on; }
  void SetFollowPosition(const CVector* p) { m_follow = p; }
  const CVector* GetFollowPosition() const { return m_follow; }
  void SetPosition(const CVector& p) { m_position = p; }
  bool GetManual() const { return m_manual != 0; }
  void SetManual(bool on) { m_manual = on; }
  void SetOcclusionTest(bool on) { m_occlusionTest = on; }
  bool GetOcclusionTest() const { return m_occlusionTest != 0; }
  void SetVerticalAttenuation(bool on) { m_vertical = on; }
  bool GetVerticalAttenuation() const { return m_vertical != 0; }
  void SetStopWhenSilent(bool on) { m_stopWhenSilent = on; }
  bool GetStopWhenSilent() const { return m_stopWhenSilent != 0; }
  float GetListenerDistance() const;
  int32_t StepVolume(int32_t distance);
  int32_t StepPan();
  int32_t TargetVolume(float distance);

  bool IsStopRequested() const { return m_stopRequested != 0; }
  bool IsReleased() const { return m_released != 0; }
  bool IsOccluded() const { return m_occluded != 0; }
  // 1 in the open, less behind a wall, fading between the two.
  float GetOcclusionFactor() const;
  // The player this item started, while it still plays for this item: a
  // bank's unload frees it, and the next sound may take it.
  SoundScriptPlayer* Instance() const;
  const CVector& OwnPosition() const { return m_position; }
  int32_t PoolSlot() const;
  void CollectCueIds(std::vector<int32_t>& out) const;
  // Levels for one item's cues: volume at the stored azimuth, else at pan.
  void PanCues(int32_t volume, int32_t pan) const;
  // One pitch, in semitones, for every cue of the item.
  void SetCuesPitch(float pitch) const;

 private:
  friend class SFXQueue;
  void Reset();
  void StartInstance(int32_t volume, int32_t pan);
  bool TestOcclusion();
  void FinishInstance();

  SoundScriptPlayer* m_instance = nullptr;
  uint32_t m_instanceUse = 0;
  int32_t m_soundId = -1;
  uint32_t m_spare = 1;
  CVector m_position;
  const CVector* m_follow = nullptr;
  float m_distance = 0.0f;
  SFXQueue* m_owner = nullptr;
  uint8_t m_occlusionCountdown = 0;
  uint8_t m_panStep = 64;
  uint8_t m_volumeStep = 32;
  VolumeFade m_occlusionFade;
  uint8_t m_occluded = 0;
  int32_t m_curve = 0;
  int32_t m_category = 4;
  uint8_t m_stopRequested = 0;
  uint8_t m_released = 0;
  uint8_t m_manual = 0;
  SFXUpdateCallback m_callback = nullptr;
  CEntity* m_callbackEntity = nullptr;  // a safe reference: cleared when it dies
  uint8_t m_occlusionTest = 1;
  uint8_t m_vertical = 0;
  uint8_t m_stopWhenSilent = 1;
  uint8_t m_spareByte = 1;
  uint8_t m_doppler = 1;
};

class SFXItemHandle {
 public:
  SFXItemHandle() = default;
  ~SFXItemHandle();
  SFXItemHandle(const SFXItemHandle&) = delete;
  SFXItemHandle& operator=(const SFXItemHandle&) = delete;
  static void Set(SFXItemHandle* handle, SFXItem* item);
  SFXItem* Get() const { return m_item; }
  void Clear() { Set(this, nullptr); }

 private:
  friend class SFXItem;
  SFXItem* m_item = nullptr;
};

class SFXQueue {
 public:
  SFXItem* Create2D(int32_t soundId, int32_t volume, int32_t pan, const CVector* follow,
                    SFXUpdateCallback callback, CEntity* entity, int32_t curve, int32_t category);
  SFXItem* Create3D(int32_t soundId, const SFXPlayParams& params, const CVector* follow,
                    SFXUpdateCallback callback, CEntity* entity, int32_t curve, int32_t category);
  void Update();
  void StopAll();
  void Delete(SFXItem* item);
  int32_t Count() const;
  SFXItem* At(int32_t slot) const {
    return slot >= 0 && slot < kSFXQueueSlots ? m_items[slot] : nullptr;
  }

 private:
  int32_t FindFreeSlot();
  SFXItem* Take(int32_t* slot);
  SFXItem* m_items[kSFXQueueSlots] = {};
  int32_t m_count = kSFXQueueSlots;
  int32_t m_hint = -1;
};

// The audio manager's frame seconds, the smoothing time of the items.
void SetSFXFrameSeconds(float seconds);
float GetSFXFrameSeconds();
int32_t SFXItemsInUse();
// Every item deleted (handles cleared), the pool free.
void ResetSFXItems();
