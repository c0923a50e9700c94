#pragma once
// The vehicle benchmarks' shared world: the game wired with no ped, vehicle
// or weapon service, the handling table reset and the bumpy terrain placed as
// a building; and the two peers every vehicle step is measured beside (a
// plain Euler floor and Bullet's ray-cast vehicle over the same triangles).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/core/vector.h"
#include "tools/lib/col_file_writer.h"

struct VehicleBenchTerrain {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
};

// Wires the game and starts the pools, models and world; the handling table
// is reset for the caller to fill. The terrain is model `terrainModel`.
const VehicleBenchTerrain& SetUpVehicleBenchWorld(int32_t terrainModel);
// Ends the world, models and pools; the caller has removed its vehicles.
void TearDownVehicleBenchWorld();

// The floor: state.range(0) bodies each fall and are clamped to a flat
// floor, nothing else.
void StepEulerFloor(benchmark::State& state);

// Bullet's chassis and wheels for one vehicle kind; wheels ahead of the
// middle (y > 0) steer.
struct BulletVehicleShape {
  CVector chassisHalfExtents;
  float mass = 0.0f;
  std::vector<CVector> wheels;
  float suspensionRestLength = 0.0f;
  float wheelRadius = 0.0f;
};

// state.range(0) of Bullet's ray-cast vehicles over the terrain, stepped by
// its dynamics world one 1/30 s step a frame. Needs SetUpVehicleBenchWorld
// first; built only where Bullet is (GAME_BENCH_BULLET).
void StepBulletRaycastVehicles(benchmark::State& state, const VehicleBenchTerrain& terrain,
                               const BulletVehicleShape& shape);
