#pragma once
// Whether a vehicle floats: nine columns over its collision box measure how high the water
// (the plane z = 0) stands inside it, and their mean gives the upward force and its point.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CVehicle;

class VehicleBuoyancy {
 public:
  CVector position;
  CMatrix matrix;
  float buoyancyConstant = 0.0f;
  CVector boxMin, boxMax;
  float stepsPerAxis = 2.0f;
  CVector step;
  CVector axisFactors;
  float sampleCounter = 1.0f;
  bool foundWater = false;
  float submergedVolume = 0.0f;
  CVector centre;

  // True when part of the box is under water: `point` is then the force's point as an offset
  // from the vehicle's position in world axes, `force` is (0, 0, f). Untouched otherwise.
  bool ProcessBuoyancy(CVehicle* vehicle, float constant, CVector* point, CVector* force);
  // The same for a box and matrix given directly (the vehicle's own are read by the above).
  bool ProcessBox(const CMatrix& m, const CVector& min, const CVector& max, float constant,
                  CVector* point, CVector* force);

  void PrepareForVehicle(const CMatrix& m, const CVector& min, const CVector& max, float constant);
  void SampleGrid();
  // 0 dry, 1 partly, 2 fully under water; `s` becomes the water's model-space height.
  int32_t GetWaterSurfaceAt(const CVector& point, float* s) const;
  void AddSample(const CVector& point);
  bool GetResult(CVector* point, CVector* force) const;
};

// The one calculator every vehicle shares.
extern VehicleBuoyancy gVehicleBuoyancy;
