#pragma once
// The demo's drive: the player gets into the demo car, drives it down a slab of ground, takes a
// corner, brakes to a stop and gets out.
#include <cstdint>

// Once a frame from the start: as soon as the col store has read the car's collision, streams the
// car's model and makes the car and its slab of ground, out of the world.
void PrepareDemoCar();
void MakeDemoCarAhead(bool withoutCollision);
// The drive row's input, once a frame while the row holds.
void StepDemoCar();

struct DemoDriveSummary {
  bool made = false;           // the car stood in the world
  float metres = 0.0f;         // ground the car covered while driven
  uint32_t status = 0;         // the car's status at the end
  float healthLost = 0.0f;     // of the car's health over the row
  int32_t wheelsOnGround = 0;  // as the player got out
  uint64_t puffs = 0;          // exhaust puffs the vehicles made over the row
  uint64_t lamps = 0;          // lamp coronas the vehicles asked for over the row
};
DemoDriveSummary DemoDriveCounts();
void ResetDemoCarState();
