/*
 * Holds population records, with a total, twelve faction counts and two vehicle figures for each
 * of four periods, and reads them from text or a keyed archive. ParsePedPop takes two lines of
 * settings and then blocks of an area name and its rows, which it stores by area code in the
 * caller's array. ReadTriggerPopulationData instead puts its record in a fixed pool shared by the
 * functions here, where it stays taken until it is freed or the pool is reset.
 */
#include "ai/population/population_info.h"

#include <cstdio>
#include <cstring>

#include "app/core/data_text_lines.h"
#include "services/service_slot.h"
#include "services/shell_service.h"

namespace {

// The index is the faction number, so the order must hold: COP is 7 and TOWNPERSON is 9. The
// strings are also the archive keys.
const char* const kFactionKeys[kPopulationFactionCount] = {
    "PREFECT", "NERD", "JOCK",    "DROPOUT",    "GREASER",  "PREPPY",
    "STUDENT", "COP",  "TEACHER", "TOWNPERSON", "SHOPKEEP", "ZELKO"};
const char* const kPeriodSections[kPopulationPeriodCount] = {
    "POPULATION_DAY", "POPULATION_CLASS", "POPULATION_NIGHT", "POPULATION_CURFEW"};

struct AreaPool {
  CAreaPopulationInfo records[kAreaPopulationPoolSize];
  bool used[kAreaPopulationPoolSize] = {};
};
AreaPool g_pool;

}  // namespace

void CPopulationInfo::ParseRow(const char* text) {
  // A later row for the same record replaces it whole.
  weightCount = 0;
  total = 0;
  Parse(text);
}

void CPopulationInfo::SetFromArray(const int32_t (&values)[13]) {
  weightCount = 0;
  SetFromInts(values, 13);
}

int32_t CPopulationInfo::CountOf(int32_t faction) const {
  if (faction < 0 || faction >= kPopulationFactionCount) return 0;
  // A row may hold fewer weights than there are factions; those it lacks count as 0.
  return static_cast<uint32_t>(faction) < weightCount ? weights[faction] : 0;
}

void CPopulationInfo::Load(Archive& a) {
  int32_t values[13] = {};
  a.ReadInt(&values[0], "TOTAL");
  // Slot 0 holds the total, so faction f goes to f + 1: COP, 7, lands in slot 8.
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) a.ReadInt(&values[f + 1], kFactionKeys[f]);
  SetFromArray(values);
  a.ReadInt(&car, "CAR");
  a.ReadInt(&bike, "BIKE");
}

void CPopulationInfo::Save(Archive& a) {
  a.WriteInt(total, "TOTAL");
  // Goes through CountOf, so all twelve keys are written even for a short row.
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) a.WriteInt(CountOf(f), kFactionKeys[f]);
  a.WriteInt(car, "CAR");
  a.WriteInt(bike, "BIKE");
}

void CAreaPopulationInfo::Load(Archive& a) {
  for (int32_t p = 0; p < kPopulationPeriodCount; ++p)
    a.LoadObject(&periods[p], kPeriodSections[p]);
}

void CAreaPopulationInfo::Save(Archive& a) {
  for (int32_t p = 0; p < kPopulationPeriodCount; ++p) a.SaveObject(periods[p], kPeriodSections[p]);
}

CAreaPopulationInfo* NewAreaPopulationInfo() {
  for (int32_t i = 0; i < kAreaPopulationPoolSize; ++i) {
    if (g_pool.used[i]) continue;
    g_pool.used[i] = true;
    // Wiped on taking, because freeing only clears the used mark and leaves the old figures
    // behind.
    g_pool.records[i] = CAreaPopulationInfo();
    return &g_pool.records[i];
  }
  return nullptr;
}

void FreeAreaPopulationInfo(CAreaPopulationInfo* info) {
  if (!info) return;
  // The slot follows from the address, and an index outside the pool frees nothing.
  const auto i = info - g_pool.records;
  if (i >= 0 && i < kAreaPopulationPoolSize) g_pool.used[i] = false;
}

int32_t AreaPopulationPoolInUse() {
  int32_t n = 0;
  for (bool u : g_pool.used) n += u ? 1 : 0;
  return n;
}

void ResetAreaPopulationPool() {
  // Pointers handed out earlier stay pointed at slots that later calls can give to someone else,
  // so their holders must drop them.
  for (bool& u : g_pool.used) u = false;
}

namespace {

int32_t AreaCodeOf(const char* name) {
  DataTextLine word;
  size_t n = 0;
  // Only the first word counts; text after a space on the name line is ignored.
  while (name[n] && name[n] != ' ' && n < kDataLineSize) {
    word[n] = name[n];
    ++n;
  }
  word[n] = 0;
  for (int32_t code = 0; code < 64; ++code) {
    const char* areaName = svc::Shell().AreaName(code);
    if (areaName && std::strcmp(areaName, word) == 0) return code;
  }
  return -1;
}

}  // namespace

void ParsePedPop(const char* text, uint32_t size, PedPopSettings& s,
                 CAreaPopulationInfo (&areas)[64]) {
  if (!text) return;
  DataTextLine line;
  uint32_t pos = 0;
  const char* p = NextDataLine(text, size, pos, line);
  if (!p) return;
  float* o = s.outdoor;
  // A short line sets only the fields it reaches, and the rest keep the values the caller put in.
  std::sscanf(p, "%f %f %f %f %f %f %f %i %i", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
              &s.interiorHeightBand, &s.reserved, &s.samplesPerLink);
  p = NextDataLine(text, size, pos, line);
  if (!p) return;
  float* in = s.interior;
  std::sscanf(p, "%f %f %f %f %f %f", &in[0], &in[1], &in[2], &in[3], &in[4], &in[5]);
  while ((p = NextDataLine(text, size, pos, line)) != nullptr) {
    const int32_t code = AreaCodeOf(p);
    // After an unknown name its rows aren't skipped as a block; each is tried as an area name in
    // turn.
    if (code < 0) continue;
    for (int32_t period = 0; period < kPopulationPeriodCount; ++period) {
      p = NextDataLine(text, size, pos, line);
      if (!p) return;
      areas[code].periods[period].ParseRow(p);
    }
  }
}

CAreaPopulationInfo* ReadTriggerPopulationData(Archive& archive) {
  CAreaPopulationInfo read;
  archive.LoadObject(&read, "POPULATIONDATA");
  // Null when the pool is full, though the section has been read from the archive by then.
  CAreaPopulationInfo* kept = NewAreaPopulationInfo();
  if (kept) *kept = read;
  return kept;
}
