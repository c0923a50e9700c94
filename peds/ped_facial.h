#pragma once
// The face of a ped that talks: a mouth that follows a lip playback or a
// scripted target, and eye, eyelid and eyebrow states that facial tracks
// set. Each value is a ramp: current moves towards target at its rate.
#include <cstdint>

class CPed;
struct AM_RenObj;

struct CFacialRamp {
  float current = 0.0f;
  float rate = 0.0f;
  float target = 0.0f;
  // current moves by rate × dt and stops at the target.
  void Step(float dt);
  // The rate becomes +speed towards a larger target, else -speed.
  void SetTarget(float value, float speed);
};

constexpr int32_t kFacialEyeIntervalMin = 200;
constexpr int32_t kFacialEyeIntervalMax = 3000;
constexpr int32_t kFacialBlinkIntervalMin = 3000;
constexpr int32_t kFacialBlinkIntervalMax = 5000;
// Mode-setting from the tracks: long enough that no interval is drawn.
constexpr int32_t kFacialTrackInterval = 100000;

struct CFacialEyeLid {
  CFacialRamp lid;
  int32_t mode = 0;  // 0 automatic, 2 held by a track
  float rateDivisor = 1.0f;
  int32_t blinkInterval = 0;
  float speed = 10.0f;
  void SetMode(int32_t newMode, int32_t interval);
};

struct CFacialEye {
  CFacialRamp x, y;
  int32_t mode = 0;
  float speed = 6.0f;
  uint32_t changedAt = 0;
  int32_t interval = 0;
  // The x target +value or -value at random; interval -1 draws one, and
  // mode 0 triples it.
  void SetMode(int32_t newMode, float value, int32_t newInterval);
  void SetLookTarget(float lx, float ly);
  void SetSpeed(float newSpeed);
};

struct CFacialMouth {
  uint32_t lipHandle = 0;
  CFacialRamp opening;
  float speed = 5.0f;
  int32_t mode = 0;  // 0 free, 1 lip-sync, 2 held by a track
  void SetLipHandle(uint32_t handle);
  void SetMode(int32_t newMode) { mode = newMode; }
  void SetSpeed(float newSpeed);
  // The ramp by dt (whole milliseconds); in lip-sync mode the opening is
  // `lipValue`, the playback's.
  void Update(float dt, float lipValue);
};

struct CFacialEyeBrow {
  CPed* ped = nullptr;
  int32_t animations[3] = {-1, -1, -1};  // mad, surprise, confused
  CFacialRamp brow;
  float speed = 1.0f;
  int32_t expression = 0;  // 0..4
  uint32_t expressionStart = 0;
  int32_t expressionDuration = 0;  // ms; 0 none
  void SetExpression(int32_t newExpression, int32_t duration);
  // An expression with a duration ends once it has run.
  void Timeout();
};

class CFacialAnimation {
 public:
  explicit CFacialAnimation(CPed* owner);
  void SetEyeLidTarget(float value) { eyeLid.lid.SetTarget(value, eyeLid.speed); }

  CPed* ped = nullptr;
  CFacialEyeLid eyeLid;
  CFacialEye eye;
  CFacialMouth mouth;
  CFacialEyeBrow eyeBrow;
  // The "Jaw" and "Eyes" joints, found on the first pose; -2 before then.
  int32_t jawJoint = -2;
  int32_t eyesJoint = -2;
};

// Offsets in "PlayerButes": the head look's limits (degrees) and the jaw's and
// eyes joint's turn at a fully open mouth (degrees).
constexpr uint32_t kPlayerButesHeadYawMin = 220;
constexpr uint32_t kPlayerButesHeadYawMax = 224;
constexpr uint32_t kPlayerButesHeadPitchMin = 228;
constexpr uint32_t kPlayerButesHeadPitchMax = 232;
constexpr uint32_t kPlayerButesJawAngle = 240;
constexpr uint32_t kPlayerButesEyesAngle = 244;

// The hierarchy joint of an animated model whose name key is the name's; -1
// when there is none.
int32_t FindJointIndex(const AM_RenObj* model, const char* name);
// One pose of a ped's face: the mouth stepped by `dt` seconds (`lipValue` its
// lip playback's opening), the jaw and eyes joints turned by the opening,
// the eyebrow expression timed out.
void ApplyFacialPose(CFacialAnimation& face, AM_RenObj& model, float dt, float lipValue);
// The pose callback peds register with their animated model: the face, then
// where the head points.
void PedPoseCallback(AM_RenObj* model, void* ped);

// One row of a facial track's table: kind 0 eye (values look x, look y,
// speed), 1 eyelid, 2 eyebrow, 3 mouth (values[0] the value); at the start
// or, `ending`, at the end.
void ApplyFacialTrackRow(CFacialAnimation& face, int32_t kind, int32_t mode, const float* values,
                         bool ending);
