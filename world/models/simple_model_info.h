#pragma once
// Static geometry and pickups: one atomic, a draw distance and the model
// flags; time models are shown only between two hours.
#include <cstdint>

#include "world/models/base_model_info.h"

class RwMeshInstance;

// A copy of the atomic on a copy of its frame, which the copy owns.
RwMeshInstance* CloneOnOwnFrame(const RwMeshInstance* atomic);

class CSimpleModelInfo : public CBaseModelInfo {
 public:
  RwMeshInstance* atomic = nullptr;  // the template, null while not loaded
  float lodDistance = 0.0f;
  uint32_t flags = 0;
  uint8_t visibilityByte = 0;  // fade level, 0 invisible to 255 fully shown
  // For a big building's model: the detailed model that stands in for it
  // close up, -1 none (no level file names one yet).
  int32_t relatedModel = -1;
  int8_t swayA = 0;
  int8_t swayB = 0;
  int8_t swayPeriod = 0;  // -1: driven by the global strength
  int8_t swayPhaseA = 0;
  int8_t swayPhaseB = 0;
  uint8_t swayFrameCounter = 0;

  CSimpleModelInfo() : CBaseModelInfo(kModelInfoSimple) {}

  void DeleteRwObject() override;
  // The template itself for shared-instance models, else a copy.
  RwBaseObject* CreateInstance() override;
  RwBaseObject* GetRwObject() override;
  virtual void SetAtomic(RwMeshInstance* a);

  // The atomic when the scaled draw distance is beyond `distance`.
  RwMeshInstance* GetAtomicForDistance(float distance) const;
  float GetLodDistance() const;
  void SetLodDistance(float distance) { lodDistance = distance; }
  // The fade level up or down by 16, held to 0..255; the new level.
  uint8_t IncreaseAlpha() {
    visibilityByte = static_cast<uint8_t>(visibilityByte > 239 ? 255 : visibilityByte + 16);
    return visibilityByte;
  }
  uint8_t DecreaseAlpha() {
    visibilityByte = static_cast<uint8_t>(visibilityByte < 16 ? 0 : visibilityByte - 16);
    return visibilityByte;
  }

 protected:
  explicit CSimpleModelInfo(uint8_t kindCode) : CBaseModelInfo(kindCode) {}
};

class CTimeModelInfo : public CSimpleModelInfo {
 public:
  int32_t timeOn = -1;  // game-clock hours; -1 takes the season's default
  int32_t timeOff = -1;
  int32_t otherModel = -1;

  CTimeModelInfo() : CSimpleModelInfo(kModelInfoTime) {}

  int32_t GetTimeOn() const;
  int32_t GetTimeOff() const;
  int32_t GetOtherModel() const { return otherModel; }
  void SetOtherModel(int32_t index) { otherModel = index; }
};
