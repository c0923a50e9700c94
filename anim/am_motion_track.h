#pragma once
// The locomotion motion track: picks the two directional walk or run
// animations that bracket the ped's heading, plays them in its two layers in
// step through their foot marks, raises the footsteps and scales the speed to
// the ground speed the ped wants.
#include <cstdint>

#include "app/core/name_hash.h"
#include "anim/am_renobj.h"
#include "app/core/vector.h"

struct AM_PedMotion;

// One directional animation: the heading relative to facing it walks in
// (radians, 0..2 pi) and its four sync marks in seconds (0 left foot, 2
// right foot).
struct AM_MotionRecord {
  HashID animationKey = 0;
  float angle = 0.0f;
  float marks[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The phase helpers; times in seconds, phases in [0, 1).
float MapPhaseTwoSegments(float x, float offset, float split, float splitB);
float MapLocomotionTime(float t, float durationA, const float marksA[4], float durationB,
                        const float marksB[4]);
float RampClamped(float x, float x0, float x1, float y0, float y1);
float BlendPhase(float w, float duration, float m0, float m2);
float HeadingAngle(const CVector& heading, const CVector& reference);

class AM_MotionTrack : public AM_AnimTrack {
 public:
  static constexpr int32_t kRecords = 10;
  static constexpr int32_t kPoolCapacity = 240;

  AM_MotionTrack() { ResetMotion(); }

  static TypeId GetTypeId();
  bool IsA(TypeId type) const override { return type == GetTypeId() || AM_AnimTrack::IsA(type); }
  void Release() override;
  AM_AnimTrack* Clone() const override;
  bool Update(float dt) override;
  bool SamplePose(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                  float rootRotation[4]) override {
    return SampleLayers(instance, pose, rootMotion, rootRotation);
  }
  bool IsMotionTrack() const override { return true; }

  // The pool: made once, never freed. Null when empty.
  static AM_MotionTrack* Alloc();
  static int32_t FreeCount();

  void TurnHeading(float dt);
  // Copies up to ten records in the order given; empty slots stay null.
  void SetRecords(const AM_MotionRecord* records, int32_t count);
  void SetRecord(int32_t slot, const AM_MotionRecord* record);
  const AM_MotionRecord* Record(int32_t slot) const {
    return slot >= 0 && slot < kRecords && present_[slot] ? &records_[slot] : nullptr;
  }
  const AM_MotionRecord* Current() const { return Record(current_); }
  // Layer 0's time, copied at the start of the ped's animation step.
  void RecordFrameStart() {
    frameStartTime = layers[0].time;
    frameStartSet = true;
  }

  // The installing locomotion track's record, copied whole when it starts;
  // its cycle tracks read the channel from it. Null clears it.
  static constexpr int32_t kLocomotionRecordSize = 164;
  void SetLocomotionRecord(const uint8_t* record);
  const uint8_t* LocomotionRecord() const { return hasLocomotion_ ? locomotion_ : nullptr; }
  // The channel the locomotion record names; 0 without one.
  int32_t LocomotionChannel() const;

  AM_PedMotion* ped = nullptr;
  bool started = false;
  float previousTime = -1.0f;
  float frameStartTime = 0.0f;
  bool frameStartSet = false;
  float startPhaseRequest = -1.0f;
  float desiredSpeed = 0.0f;
  CVector heading;
  CVector reference;

 private:
  void ResetMotion();
  AM_Animation* RecordAnimation(const AM_MotionRecord& record) const;
  float NaturalSpeedOf(const AM_Animation* animation);

  uint8_t locomotion_[kLocomotionRecordSize] = {};
  bool hasLocomotion_ = false;
  AM_MotionRecord records_[kRecords];
  bool present_[kRecords] = {};
  int32_t current_ = -1;
  // The ground speed last worked out, and the animation and keys it came
  // from: asked every frame of one animation, it changes only with them.
  const AM_Animation* speedOf_ = nullptr;
  const AM_KeyData* speedKeys_ = nullptr;
  float naturalSpeed_ = 0.0f;
};

// The channel's motion track, or the one queued behind it while the
// current one is under half weight; null when neither is one.
AM_MotionTrack* FindChannelMotionTrack(AM_RenObj* instance, int32_t channel);
// Where each cycle position lies between two sync marks: [mark1, mark2) maps
// to [0, 0.5), the rest of the cycle to [0.5, 1).
float MotionCyclePhase(float t, float length, float mark1, float mark2);
// The phase of the motion track of channel 1, else of channel 0, between its
// current record's marks 0 and 2; false without one playing an animation.
bool LocomotionCyclePhase(AM_RenObj* instance, float* phase);
// Every motion track of the instance records its frame-start time.
void RecordMotionFrameStart(AM_RenObj* instance);
