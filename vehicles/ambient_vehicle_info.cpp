/*
 * Holds the wanted traffic numbers and fills them from three sources: lines of the population
 * text, archive blocks and plain arrays. Each record is a total and a list of byte counts that
 * readers append to, so a record is meant to be fresh when it is loaded. Trigger groups live in a
 * static pool and are made and released through the pool functions here, while the area groups
 * belong to the caller of ParseVehPop.
 */
#include "vehicles/ambient_vehicle_info.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/core/data_text_lines.h"
#include "platform/log.h"
#include "services/shell_service.h"
#include "vehicles/vehicle.h"

namespace {

// Indexed by period for both loading and saving, so a changed order would move saved numbers to
// another period.
const char* const kPeriodBlocks[kAmbientPeriodCount] = {
    "AMBIENTVEHICLES_DAY", "AMBIENTVEHICLES_CLASS", "AMBIENTVEHICLES_NIGHT",
    "AMBIENTVEHICLES_CURFEW"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// " %d" at p: true with the value and p past it when a number is there.
bool ReadNumber(const char*& p, int32_t& out) {
  while (*p && IsBlank(*p)) ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  // strtol leaves end at p when it finds no digits; out then keeps its old value, though p has
  // already passed the blanks.
  if (end == p) return false;
  p = end;
  out = static_cast<int32_t>(v);
  return true;
}

// The pool keeps raw storage: its records are constructed on allocation only.
struct AmbientPool {
  // The bytes are an object only while the slot's used flag is set. Plain bytes have an alignment
  // of 1, hence the alignas.
  alignas(CAreaAmbientVehicleInfo) unsigned char bytes[kAreaAmbientVehiclePoolSize]
                                                      [sizeof(CAreaAmbientVehicleInfo)];
  bool used[kAreaAmbientVehiclePoolSize] = {};
  int32_t cursor = 0;
};
AmbientPool g_pool;

CAreaAmbientVehicleInfo* Slot(int32_t i) {
  return std::launder(reinterpret_cast<CAreaAmbientVehicleInfo*>(g_pool.bytes[i]));
}

}  // namespace

// --- Records -------------------------------------------------------------------------------------

int32_t CAmbientVehicleInfo::GetNumber(uint32_t index) const {
  return index < weightCount && index < static_cast<uint32_t>(kObjectNumbersMax) ? weights[index]
                                                                                 : 0;
}

// "10, 3, 2, 1" gives total 10 and counts 3, 2, 1: each count is looked for after the next blank,
// which also passes the commas. The scan restarts at the line's beginning, so the line must not
// begin with a blank: " 10 3 2 1" would store 10, 3, 2. ParseVehPop strips leading blanks first.
bool CAmbientVehicleInfo::ReadLine(const char* line) {
  if (!line) return false;
  int32_t values[1 + kTrafficSetCount] = {};
  const char* p = line;
  const bool hasTotal = ReadNumber(p, values[0]);
  p = line;
  for (int32_t i = 0; i < kTrafficSetCount; ++i) {
    // To the first blank after the current position, then the number after the blanks.
    while (*p && !IsBlank(*p)) ++p;
    if (!ReadNumber(p, values[i + 1])) return false;
  }
  // Tested before anything is stored, so a refused line leaves both the total and the counts
  // untouched.
  if (weightCount + kTrafficSetCount > static_cast<uint32_t>(kObjectNumbersMax)) return false;
  if (hasTotal) total = values[0];
  // Just the low byte is kept: 300 is stored as 44.
  for (int32_t i = 0; i < kTrafficSetCount; ++i)
    weights[weightCount++] = static_cast<uint8_t>(values[i + 1] & 0xff);
  return true;
}

void CAmbientVehicleInfo::SetFromArray(const int32_t (&values)[4]) { SetFromInts(values, 4); }

void CAmbientVehicleInfo::Load(Archive& a) {
  a.ReadInt(&total, "TOTAL");
  for (int32_t i = 0; i < kTrafficSetCount; ++i) {
    // Set to 0 for each set, so one set's count cannot carry over into the next.
    int32_t v = 0;
    a.ReadInt(&v, GetVehicleClassName(i));
    if (weightCount < static_cast<uint32_t>(kObjectNumbersMax))
      weights[weightCount++] = static_cast<uint8_t>(v & 0xff);
  }
}

void CAmbientVehicleInfo::Save(Archive& a) {
  a.WriteInt(total, "TOTAL");
  for (int32_t i = 0; i < kTrafficSetCount; ++i)
    a.WriteInt(GetNumber(static_cast<uint32_t>(i)), GetVehicleClassName(i));
}

void CAreaAmbientVehicleInfo::Load(Archive& a) {
  for (int32_t p = 0; p < kAmbientPeriodCount; ++p) a.LoadObject(&periods[p], kPeriodBlocks[p]);
}

void CAreaAmbientVehicleInfo::Save(Archive& a) {
  for (int32_t p = 0; p < kAmbientPeriodCount; ++p) a.SaveObject(periods[p], kPeriodBlocks[p]);
}

// --- The triggers' pool --------------------------------------------------------------------------

CAreaAmbientVehicleInfo* NewAreaAmbientVehicleInfo() {
  for (int32_t k = 0; k < kAreaAmbientVehiclePoolSize; ++k) {
    // The search wraps round: with the cursor at 9 it tries 9, 10, 0, 1 and so on.
    const int32_t i = (g_pool.cursor + k) % kAreaAmbientVehiclePoolSize;
    if (g_pool.used[i]) continue;
    g_pool.used[i] = true;
    g_pool.cursor = i;
    // The fill has to come before the constructor; afterwards it would wipe the virtual table
    // pointers.
    std::memset(g_pool.bytes[i], 0, sizeof g_pool.bytes[i]);
    return new (g_pool.bytes[i]) CAreaAmbientVehicleInfo();
  }
  plat::Log("ambient vehicles: all %d trigger groups are in use; the trigger's group is refused",
            kAreaAmbientVehiclePoolSize);
  return nullptr;
}

void FreeAreaAmbientVehicleInfo(CAreaAmbientVehicleInfo* info) {
  // The pointer is matched against the slots in use, so null, a foreign record or one already
  // released matches nothing and is left alone.
  for (int32_t i = 0; i < kAreaAmbientVehiclePoolSize; ++i) {
    if (!g_pool.used[i] || Slot(i) != info) continue;
    info->~CAreaAmbientVehicleInfo();
    g_pool.used[i] = false;
    if (i < g_pool.cursor) g_pool.cursor = i;
    return;
  }
}

int32_t AreaAmbientVehiclePoolInUse() {
  int32_t n = 0;
  for (bool u : g_pool.used) n += u ? 1 : 0;
  return n;
}

void ResetAreaAmbientVehiclePool() {
  for (int32_t i = 0; i < kAreaAmbientVehiclePoolSize; ++i)
    if (g_pool.used[i]) FreeAreaAmbientVehicleInfo(Slot(i));
  g_pool.cursor = 0;
}

// The caller owns the returned group and gives it back through FreeAreaAmbientVehicleInfo.
CAreaAmbientVehicleInfo* ReadTriggerAmbientVehicleData(Archive& archive) {
  CAreaAmbientVehicleInfo read;
  archive.LoadObject(&read, "AMBIENTVEHICLEDATA");
  CAreaAmbientVehicleInfo* kept = NewAreaAmbientVehicleInfo();
  if (!kept) return nullptr;
  for (int32_t p = 0; p < kAmbientPeriodCount; ++p) kept->periods[p].CopyFrom(read.periods[p]);
  return kept;
}

// --- The population file -------------------------------------------------------------------------

void ParseVehPop(const char* text, uint32_t size, CAreaAmbientVehicleInfo (&areas)[64]) {
  if (!text) return;
  DataTextLine line;
  uint32_t pos = 0;
  int32_t area = -1;  // -1: a name line is expected next
  int32_t period = 0;
  bool skipping = false;  // a refused block's numbers lines are passed over
  while (NextDataTextLine(text, size, pos, line)) {
    const char* p = line;
    while (IsBlank(*p)) ++p;
    // Blank and comment lines do not advance the period, so they may stand inside an area's block.
    if (!*p || *p == '#') continue;
    if (area < 0) {
      size_t n = 0;
      while (p[n] && !IsBlank(p[n])) ++n;
      if (n > kVehPopAreaTokenMax) {
        plat::Log("VehPop.dat: an area name of %zu characters is refused (at most %u)", n,
                  kVehPopAreaTokenMax);
        continue;
      }
      char name[kVehPopAreaTokenMax + 1];
      std::memcpy(name, p, n);
      name[n] = 0;
      for (int32_t code = 0; code < kAmbientAreaCount && area < 0; ++code) {
        const char* areaName = svc::Shell().AreaName(code);
        if (areaName && std::strcmp(areaName, name) == 0) area = code;
      }
      // After an unknown name the parser still expects a name, so that block's numbers lines are
      // tried as names and dropped too.
      if (area < 0) continue;
      period = 0;
      skipping = areas[area].periods[0].weightCount + kTrafficSetCount >
                 static_cast<uint32_t>(kObjectNumbersMax);
      if (skipping) plat::Log("VehPop.dat: a fifth block for area %s is refused", name);
      continue;
    }
    if (!skipping && !areas[area].periods[period].ReadLine(p))
      plat::Log("VehPop.dat: a numbers line of area %d is short of its three counts; refused",
                area);
    // A refused line still uses up its period; otherwise the lines after it would land one period
    // too early.
    if (++period == kAmbientPeriodCount) {
      area = -1;
      period = 0;
    }
  }
}
