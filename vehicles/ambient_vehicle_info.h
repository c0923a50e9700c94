#pragma once
// How much ambient traffic a place asks for: a target total and one count per traffic set
// ("CAR", "BIKE", "POLICECAR"), four of them an area (one per school period type), read from
// the vehicle population file for the 64 areas and from a trigger's "AMBIENTVEHICLEDATA" block.
// The triggers' groups come from a fixed pool of 11.
#include <cstdint>

#include "app/core/text_archive.h"
#include "world/models/model_number_lists.h"

constexpr int32_t kTrafficSetCount = 3;
constexpr int32_t kAmbientPeriodCount = 4;
constexpr int32_t kAmbientAreaCount = 64;
constexpr int32_t kAreaAmbientVehiclePoolSize = 11;
// Area-name tokens of the population file are at most this long.
constexpr uint32_t kVehPopAreaTokenMax = 23;

class CAmbientVehicleInfo : public CObjectNumbersInfo, public IArchivable {
 public:
  int32_t GetCount() const override { return kTrafficSetCount; }
  // The count at the index as 0-255; 0 past the stored counts.
  int32_t GetNumber(uint32_t index) const;
  // One numbers line: the total, then the three counts (their low bytes), blank or comma
  // separated. A line that does not start with a number keeps the total. False (nothing
  // stored) when the line is short of its three counts.
  bool ReadLine(const char* line);
  // {total, CAR, BIKE, POLICECAR}.
  void SetFromArray(const int32_t (&values)[4]);

  void Load(Archive& archive) override;
  void Save(Archive& archive) override;
};

class CAreaAmbientVehicleInfo : public IArchivable {
 public:
  void Load(Archive& archive) override;
  void Save(Archive& archive) override;
  CAmbientVehicleInfo periods[kAmbientPeriodCount];
};

// The triggers' pool: a free slot zero-filled and constructed, or null with one log line when all
// 11 are in use. A record not from the pool is ignored by the release.
CAreaAmbientVehicleInfo* NewAreaAmbientVehicleInfo();
void FreeAreaAmbientVehicleInfo(CAreaAmbientVehicleInfo* info);
int32_t AreaAmbientVehiclePoolInUse();
void ResetAreaAmbientVehiclePool();

// A trigger's block, read from the archive positioned at it: the group from the pool with the
// four periods copied in, or null when the pool is full (the block is still consumed).
CAreaAmbientVehicleInfo* ReadTriggerAmbientVehicleData(Archive& archive);

// Reads the text of "Config\\Dat\\VehPop.dat" into the 64 area groups (area codes by their
// names). Bad lines are refused with one log line each and never written past a record.
void ParseVehPop(const char* text, uint32_t size, CAreaAmbientVehicleInfo (&areas)[64]);
