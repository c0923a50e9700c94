#pragma once
// Population records: for one period of the day, the largest number of
// counted ambient peds and a target number of live peds for each of the first
// twelve factions. Four make an area's set (day, class, night, curfew).
#include <cstdint>

#include "app/core/text_archive.h"
#include "world/models/model_number_lists.h"

constexpr int32_t kPopulationFactionCount = 12;
constexpr int32_t kPopulationPeriodCount = 4;
constexpr int32_t kAreaPopulationPoolSize = 70;

class CPopulationInfo : public CObjectNumbersInfo, public IArchivable {
 public:
  int32_t GetCount() const override { return kPopulationFactionCount; }

  // One period row: the total, then twelve counts, blank separated.
  void ParseRow(const char* text);
  // {total, count 0, ..., count 11}; each count cut to 8 bits.
  void SetFromArray(const int32_t (&values)[13]);
  int32_t CountOf(int32_t faction) const;
  // A faction drawn in proportion to the counts; -1 when none.
  int32_t ChooseWeighted() const { return PickWeighted(); }

  void Load(Archive& archive) override;
  void Save(Archive& archive) override;

  int32_t car = 0;
  int32_t bike = 0;
};

class CAreaPopulationInfo : public IArchivable {
 public:
  void Load(Archive& archive) override;
  void Save(Archive& archive) override;
  CPopulationInfo& Period(int32_t p) { return periods[p & 3]; }

  CPopulationInfo periods[kPopulationPeriodCount];
};

// The fixed pool the world's population triggers take their sets from.
CAreaPopulationInfo* NewAreaPopulationInfo();
void FreeAreaPopulationInfo(CAreaPopulationInfo* info);
int32_t AreaPopulationPoolInUse();
void ResetAreaPopulationPool();
// A trigger's "POPULATIONDATA" block into a set of the pool; null (the block
// passed over) when the pool is full.
CAreaPopulationInfo* ReadTriggerPopulationData(Archive& archive);

// The distances and sets of the population file.
struct PedPopSettings {
  // Cull in view, spawn min in view, spawn max in view, cull out of view,
  // spawn min out of view, spawn max out of view.
  float outdoor[6] = {};
  float interior[6] = {};
  float interiorHeightBand = 0.0f;
  int32_t reserved = 0;
  int32_t samplesPerLink = 0;
};

// Reads the text of "Config\\Dat\\PedPop.dat" into the settings and the 64
// area sets (area codes by their names, case-sensitive).
void ParsePedPop(const char* text, uint32_t size, PedPopSettings& settings,
                 CAreaPopulationInfo (&areas)[64]);
