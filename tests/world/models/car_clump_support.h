#pragma once
// A car clump with the six wheel frames, each holding an atomic, as a car's
// model file would give it.
#include <cstdint>

#include "app/core/vector.h"
#include "render/objects/rw_objects.h"
#include "world/models/vehicle_model_info.h"

inline RwTransformFrame* AddClumpFrame(RwClumpModel* clump, RwTransformFrame* parent,
                                       const char* name, CVector at = {}) {
  RwTransformFrame* frame = RwTransformFrame::Create(name);
  frame->transform.translation = at;
  RwTransformFrame::AddChild(parent ? parent : clump->frame, frame);
  RwClumpModel::CreateAtomic(clump, frame);
  return frame;
}

inline const char* const kCarWheelFrames[] = {"wheel_rf_dummy", "wheel_rm_dummy", "wheel_rb_dummy",
                                              "wheel_lf_dummy", "wheel_lm_dummy", "wheel_lb_dummy"};

// The six wheel frames and a front seat at (0.5, 0.25, 0.75).
inline RwClumpModel* CarClump() {
  RwClumpModel* clump = RwClumpModel::Create("car");
  for (const char* wheel : kCarWheelFrames) AddClumpFrame(clump, nullptr, wheel);
  AddClumpFrame(clump, nullptr, "ped_frontseat", CVector(0.5f, 0.25f, 0.75f));
  return clump;
}

inline int32_t CountWheelAtomics(const RwClumpModel* clump) {
  int32_t wheels = 0;
  for (const RwMeshInstance* atomic : clump->atomics)
    wheels += atomic->renderCallback == kVehicleRenderCallbackWheel;
  return wheels;
}
