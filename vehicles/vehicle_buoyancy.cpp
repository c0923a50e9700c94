/*
 * Works out the lift that water gives a box, from the wet depth of columns standing on a grid over
 * it. ProcessBox keeps a fixed order: prepare the box, sum the columns, turn the sum into a
 * fraction, then hand out point and force. The steps pass their values through the object's
 * fields, so one calculation must finish before the next begins.
 */
#include "vehicles/vehicle_buoyancy.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "vehicles/vehicle.h"

VehicleBuoyancy gVehicleBuoyancy;

namespace {

CVector RotateOnly(const CMatrix& m, const CVector& v) {
  return m.right * v.x + m.forward * v.y + m.up * v.z;
}

}  // namespace

bool VehicleBuoyancy::ProcessBuoyancy(CVehicle* vehicle, float constant, CVector* point,
                                      CVector* force) {
  if (!vehicle) return false;
  ColModelBounds bounds;
  vehicle->GetColBounds(bounds);
  return ProcessBox(vehicle->GetMatrix(), bounds.boxMin, bounds.boxMax, constant, point, force);
}

bool VehicleBuoyancy::ProcessBox(const CMatrix& m, const CVector& min, const CVector& max,
                                 float constant, CVector* point, CVector* force) {
  stepsPerAxis = 2.0f;
  PrepareForVehicle(m, min, max, constant);
  SampleGrid();
  const float height = boxMax.z - boxMin.z;
  const float columns = (stepsPerAxis + 1.0f) * (stepsPerAxis + 1.0f);
  // Dry columns add nothing but still count in the divisor: depths summing to 9 in a box 2 high
  // give 9 / (2 * 9) = 0.5. A box without height gives 0 instead of a division by zero.
  submergedVolume = height > 0.0f ? submergedVolume / (height * columns) : 0.0f;
  return GetResult(point, force);
}

void VehicleBuoyancy::PrepareForVehicle(const CMatrix& m, const CVector& min, const CVector& max,
                                        float constant) {
  matrix = m;
  boxMin = min;
  boxMax = max;
  step = (max - min) * (1.0f / stepsPerAxis);
  const float sx = step.x, sy = step.y, sz = step.z;
  // When one step is the longest, the other axes shrink by their ratio to it: steps 1, 4, 2 give
  // 0.25, 1, 0.5.
  if (sz > sx && sz > sy)
    axisFactors = CVector(sx / sz, sy / sz, 1.0f);
  else if (sy > sx && sy > sz)
    axisFactors = CVector(sx / sy, 1.0f, sz / sy);
  else
    axisFactors = CVector(1.0f, sx != 0.0f ? sy / sx : 0.0f, sx != 0.0f ? sz / sx : 0.0f);
  sampleCounter = 1.0f;
  foundWater = false;
  submergedVolume = 0.0f;
  centre = CVector();
  position = m.position;
  buoyancyConstant = constant;
}

void VehicleBuoyancy::SampleGrid() {
  // Three columns per axis by index: an accumulated coordinate could miss the last row while
  // the divisor still counts nine.
  const int32_t n = static_cast<int32_t>(stepsPerAxis) + 1;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const CVector p(boxMin.x + step.x * static_cast<float>(i),
                      boxMin.y + step.y * static_cast<float>(j), 0.0f);
      float s = 0.0f;
      if (GetWaterSurfaceAt(p, &s) == 0) continue;
      AddSample(CVector(p.x, p.y, s));
    }
  }
}

int32_t VehicleBuoyancy::GetWaterSurfaceAt(const CVector& point, float* s) const {
  const float worldHeight = position.z + RotateOnly(matrix, point).z;
  // Water height above the model's z = 0 plane, then clamped to the box: a level vehicle at z =
  // -0.5 gives 0.5, so with a box from -1 to 1 AddSample counts 1.5.
  float h = 0.0f - worldHeight;
  int32_t result = 1;
  if (h > boxMax.z) {
    h = boxMax.z;
    result = 2;
  } else if (h < boxMin.z) {
    h = boxMin.z;
    result = 0;
  }
  *s = h;
  return result;
}

void VehicleBuoyancy::AddSample(const CVector& point) {
  const float h = std::fabs(point.z - boxMin.z);
  submergedVolume += h;
  const CVector c(axisFactors.x * point.x, axisFactors.y * point.y,
                  axisFactors.z * (boxMin.z + point.z) * 0.5f);
  const float w = 1.0f / sampleCounter;
  // Weights 1, 1/2, 1/3 and so on keep a running mean of the depth-weighted points; the first
  // replaces the starting zero.
  centre = centre * (1.0f - w) + c * (h * w);
  sampleCounter += 1.0f;
  foundWater = true;
}

bool VehicleBuoyancy::GetResult(CVector* point, CVector* force) const {
  if (!foundWater) return false;
  if (point) *point = RotateOnly(matrix, centre);
  if (force)
    *force = CVector(0.0f, 0.0f, submergedVolume * buoyancyConstant * CFrameTimer::m_timeStep);
  return true;
}
