#pragma once
// The pad's left stick as the player's motion intention (a direction
// relative to the camera, shaped near straight ahead, a speed, four held
// direction requests and a keep-heading assist), and the idle state's track
// that clears a ped's requests and gets a stalled ambient car moving.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;
class CEntity;
class CPed;

// What the stick track needs to know of its ped.
struct ControllerPedState {
  float heading = 0.0f;
  bool hasTarget = false;
  bool hasVehicle = false;
  float vehicleHeading = 0.0f;
  bool inVehicle = false;
  bool boardPhysics = false;
  bool onBoardOrHoldingBoard = false;
  bool steerRelative = false;
  bool faceOwnHeading = false;
  bool ambient = false;
};

// A stalled car's autopilot, as the idle track restarts it.
struct IdleAutopilot {
  int32_t* mode = nullptr;
  float* gasPedal = nullptr;
  uint8_t* cruiseSpeedByte = nullptr;
  uint8_t* autopilotState = nullptr;
};

// The entity a controller track steers from pad 0 or 1; null when none.
CEntity* GetPadControlledEntity(int32_t pad);
// Gives pad 0 or 1 to the entity (null: none); other pads are ignored.
void SetPadControlledEntity(int32_t pad, CEntity* entity);
void ResetPadControlledEntities();

// The near-straight-ahead shaping of a stick angle: inside pi/16 a cubic
// towards 0, continuous with the angle at the edge; the angle elsewhere.
float ShapeStickAngle(float a);
// Speed for a stick length: (lo + 0.01) .. (hi - 0.01).
float StickSpeed(float length, bool fullRange);
float WrapStickAngle(float a);

class ControllerTrack : public Track {
 public:
  ControllerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  float F(uint32_t offset) const { return Image().Get<float>(offset); }
  void SetF(uint32_t offset, float v) { Image().Set<float>(offset, v); }
  ActionContext* m_context = nullptr;
  // The stick that last set the direction requests.
  float m_requested[2] = {0.0f, 0.0f};
};

class IdleTrack : public Track {
 public:
  IdleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};
