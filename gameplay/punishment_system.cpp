#include "gameplay/punishment_system.h"

#include <cstring>

#include "platform/log.h"

namespace {

// The HUD's punishment messages; data and the HUD address them by index.
constexpr const char* kCrimeTypes[kCrimeTypeCount] = {
    "CRIME_PEDATTACKSTUDENT", "CRIME_PEDATTACKGIRL",
    "CRIME_PEDATTACKADULT",   "CRIME_PEDATTACKAUTHORITY",
    "CRIME_PEDATTACKSMALL",   "CRIME_PROPBROKEN",
    "CRIME_TAUNTAUTHORITY",   "CRIME_INTAUTHORITY",
    "CRIME_INTSTUDENT",       "CRIME_INTGIRLS",
    "CRIME_INTADULTS",        "CRIME_INTSMALL",
    "CRIME_FIREALARM",        "CRIME_DAMAGEVEHICLE",
    "CRIME_TAGGING",          "CRIME_TATTLER",
    "CRIME_LOCKPICKING",      "CRIME_GLASSBROKEN",
    "CRIME_GIRLSDORM",        "CRIME_SKIPPINGCLASS",
    "CRIME_CURFEW",           "CRIME_OUTTOOLATE",
    "CRIME_STEALTH",          "CRIME_FIGHT",
    "CRIME_YELLFORHELP",      "CRIME_PRANK",
    "CRIME_ZELKOING",         "CRIME_ZELKOINGGIRLS",
    "CRIME_ZELKOINGADULTS",   "CRIME_ZELKOINGAUTHORITY",
    "CRIME_ZELKOINGSMALL",    "CRIME_BIKESTOLEN",
    "CRIME_WEAPONCARRIED",    "CRIME_WEAPONFIRED",
    "CRIME_DEMERITADDED",     "CRIME_AUTHORITYKO",
    "CRIME_ESCAPE",           "CRIME_TRESPASSING",
    "CRIME_OBSTRUCTING",      "CRIME_BREAK_AND_ENTER",
    "CRIME_MISCONDUCT",       "CRIME_PEDATTACKELDERLY",
    "CRIME_NOHELMET",         "CRIME_DRESSCODE",
    "CRIME_LATEFORCLASS",     "CRIME_WEAPONVIOLENCE"};

constexpr int32_t kFactionPrefect = 0;
constexpr int32_t kFactionCop = 7;
constexpr int32_t kFactionTeacher = 8;
constexpr int32_t kLastFaction = 14;

struct State {
  bool disabled = false;
  bool playerOnly = false;
  bool highRisk = false;
  int32_t cursor = 0;
  int32_t classSkips = 0;
  int32_t lastType = kNoPunishmentType;
  int32_t levels[3] = {kDefaultAlertLevels[0], kDefaultAlertLevels[1], kDefaultAlertLevels[2]};
  int32_t areaFaction[kPunishmentAreaCount] = {};
};

// The cops in the main map, the prefects in the school's areas, the teachers
// in the girls' dorm; nobody elsewhere.
void DefaultAreaFactions(State& s) {
  for (int32_t a = 0; a < kPunishmentAreaCount; ++a) s.areaFaction[a] = kNoPunishmentFaction;
  s.areaFaction[0] = kFactionCop;
  for (int32_t a = 2; a <= 19; ++a) s.areaFaction[a] = kFactionPrefect;
  s.areaFaction[35] = kFactionTeacher;
}

State Defaults() {
  State s;
  DefaultAreaFactions(s);
  return s;
}
State g_rules = Defaults();

}  // namespace

const char* CPunishmentSystem::CrimeTypeKey(int32_t type) {
  return type >= 0 && type < kCrimeTypeCount ? kCrimeTypes[type] : nullptr;
}

int32_t CPunishmentSystem::FindCrimeType(const char* key) {
  if (!key) return -1;
  for (int32_t i = 0; i < kCrimeTypeCount; ++i)
    if (std::strcmp(kCrimeTypes[i], key) == 0) return i;
  return -1;
}

void CPunishmentSystem::Reset() { g_rules = Defaults(); }

void CPunishmentSystem::SetAlertLevels(int32_t /*level1*/, int32_t level2, int32_t level3) {
  g_rules.levels[1] = level2;
  g_rules.levels[2] = level3;
}

void CPunishmentSystem::ResetAlertLevels() {
  for (int32_t i = 0; i < 3; ++i) g_rules.levels[i] = kDefaultAlertLevels[i];
}

int32_t CPunishmentSystem::AlertLevel(int32_t level) {
  return level >= 1 && level <= 3 ? g_rules.levels[level - 1] : 0;
}

void CPunishmentSystem::SetAreaPedType(int32_t area, int32_t faction) {
  if (area < 0 || area >= kPunishmentAreaCount || faction < 0 || faction > kLastFaction) {
    plat::Log("school rules: area %d, faction %d is outside 0..63, 0..14; refused", area, faction);
    return;
  }
  g_rules.areaFaction[area] = faction;
}

void CPunishmentSystem::ResetAreaPedTypes() { DefaultAreaFactions(g_rules); }

int32_t CPunishmentSystem::AreaPedType(int32_t area) {
  return area >= 0 && area < kPunishmentAreaCount ? g_rules.areaFaction[area]
                                                  : kNoPunishmentFaction;
}

void CPunishmentSystem::SetLastPunishmentType(int32_t type) {
  if (type >= 0 && type < kCrimeTypeCount) g_rules.lastType = type;
}

int32_t CPunishmentSystem::LastPunishmentType() { return g_rules.lastType; }

void CPunishmentSystem::SetDisabled(bool on) { g_rules.disabled = on; }
bool CPunishmentSystem::IsDisabled() { return g_rules.disabled; }
void CPunishmentSystem::SetRespondToPlayerOnly(bool on) { g_rules.playerOnly = on; }
bool CPunishmentSystem::RespondsToPlayerOnly() { return g_rules.playerOnly; }
void CPunishmentSystem::SetHighRisk(bool on) {
  g_rules.highRisk = on;
  g_rules.cursor = 0;
}
bool CPunishmentSystem::IsHighRisk() { return g_rules.highRisk; }
int32_t CPunishmentSystem::UpdateCursor() { return g_rules.cursor; }
void CPunishmentSystem::SetClassSkipCount(int32_t count) { g_rules.classSkips = count; }
int32_t CPunishmentSystem::ClassSkipCount() { return g_rules.classSkips; }

int32_t CPunishmentSystem::LimitToCap(int32_t points, int32_t amount, int32_t cap) {
  if (cap < points) return 0;
  if (static_cast<int64_t>(points) + amount > cap) return cap - points;
  return amount;
}

PunishmentResponse CPunishmentSystem::ResponseForPoints(int32_t points) {
  PunishmentResponse r;
  if (points >= g_rules.levels[2]) {
    r = {true, true, 2, 1};
  } else if (points > g_rules.levels[1]) {
    r = {true, true, 1, 0};
  } else if (points > g_rules.levels[0]) {
    r = {true, false, 0, 0};
  }
  return r;
}

uint64_t CPunishmentSystem::HashState(uint64_t hash) {
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix((g_rules.disabled ? 1u : 0u) | (g_rules.playerOnly ? 2u : 0u) | (g_rules.highRisk ? 4u : 0u));
  mix(static_cast<uint32_t>(g_rules.cursor));
  mix(static_cast<uint32_t>(g_rules.classSkips));
  mix(static_cast<uint32_t>(g_rules.lastType));
  for (int32_t l : g_rules.levels) mix(static_cast<uint32_t>(l));
  for (int32_t f : g_rules.areaFaction) mix(static_cast<uint32_t>(f));
  return hash;
}

void ResetPunishmentSystemState() { CPunishmentSystem::Reset(); }
