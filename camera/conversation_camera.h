#pragma once
// The conversation camera: it films two participants with named shots. A
// shot places a camera base point and a look-at base point between the two
// (at chosen heights between feet and head, partly following them and partly
// where they stood when the shot began), then turns, offsets and pulls the
// view back. A new shot cuts or blends from the last over a time, and may be
// swapped for the first unblocked shot of its group.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "world/entities/safe_ref.h"

class CEntity;
class LaidOutButes;

constexpr int32_t kCameraSlotConversation = 10;

// A "CinematicShotButes" record's fifteen numbers, read by record offset.
struct CinematicShot {
  static constexpr uint32_t kFirst = 24;
  static constexpr int32_t kCount = 15;
  float v[kCount] = {};
  float operator[](uint32_t offset) const { return v[(offset - kFirst) / 4]; }
  float& operator[](uint32_t offset) { return v[(offset - kFirst) / 4]; }
  static CinematicShot From(const LaidOutButes* record);
  CinematicShot operator+(const CinematicShot& o) const;
  CinematicShot operator*(float k) const;
};

// The framing of one shot: its shot and each participant's live and
// recorded feet, head and facing.
struct ConvShotState {
  CinematicShot shot;
  SafeEntityRef participants[2];
  CVector position[2], head[2], recordedPosition[2], recordedHead[2];
  CVector facing[2], recordedFacing[2];

  bool HasBoth() const { return participants[0].Get() && participants[1].Get(); }
  void UpdateParticipants();
  void Record();
  void ComputeBasePoints(const CinematicShot& s, CVector* cameraBase, CVector* lookAtBase) const;
};

struct ConvCamShotRequest {
  CEntity* participants[2] = {nullptr, nullptr};
  int32_t transitionTime = 0;  // ms; 0 cuts
  uint8_t eased = 1;
  uint8_t driftOnly = 0;
  uint8_t searchClear = 1;
  const LaidOutButes* shot = nullptr;   // none ends the conversation camera
  const LaidOutButes* group = nullptr;  // "CinematicShotGroupButes"
  void Init() { *this = ConvCamShotRequest{}; }
};

class ConvCamCtrl : public CameraController {
 public:
  ConvCamCtrl();
  ~ConvCamCtrl() override;

  void Enter() override { InitFromDefaults(); }
  void InitFromDefaults() override { collide = true; }
  void InitFromCurrentView() override;
  void Process() override;

  bool SetShot(const ConvCamShotRequest& request, bool switchControllers, bool switchOption,
               bool failWhenBlocked);
  CEntity* GetParticipant(int32_t index) const;

  // The camera and look-at point a shot gives from its base points.
  static void CameraFromShot(const CVector& cameraBase, const CVector& lookAtBase,
                             const CinematicShot& s, CVector* camera, CVector* lookAt);
  bool IsShotClear(const CVector& camera, const CVector& lookAt) const;
  const LaidOutButes* FindClearShot(const ConvShotState& state, const LaidOutButes* shot,
                                    bool failWhenBlocked) const;
  void ApplyCollision(CVector* camera, const CVector& wanted) const;
  // The clearance settings: the record a track gave, else the default one.
  const LaidOutButes* Settings() const;
  float SettingsF32(uint32_t offset) const;

  CVector cameraPosition, lookAtPoint;
  const LaidOutButes* driftShot = nullptr;
  CinematicShot offsetShot;
  CinematicShot workingShot;
  const LaidOutButes* currentShot = nullptr;
  ConvShotState previousState, currentState;
  uint32_t transitionStart = 0;
  int32_t transitionTime = 0;
  bool eased = true;
  const LaidOutButes* shotGroup = nullptr;
  bool collide = true;
  int32_t returnController = 1;
  // The "CinematicButes" record a cinematic track set; null: the default.
  const LaidOutButes* settings = nullptr;
};

// The one conversation camera, set while it exists.
extern ConvCamCtrl* theConversationCamera;

// The active controller is the conversation camera, or a blend into it runs.
bool IsConvCamActive();
// "Cinematic"/"ShotGroups"/name and "Cinematic"/"Shots"/name; null for none.
const LaidOutButes* FindShotGroup(const char* name);
const LaidOutButes* FindCinematicShot(const char* name);
// A record's type name is `type`.
bool IsButesOfType(const LaidOutButes* record, const char* type);
