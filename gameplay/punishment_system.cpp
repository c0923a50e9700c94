/*
 * Charges peds punishment points for offences and sends authority peds and police vehicles after
 * those who have gathered enough. Points come in two ways: OnStimulus and OnWitness match a
 * reported stimulus to a crime rule, and Update walks the ped pool for lasting states such as
 * trespassing or skipping class. Update also turns each ped's points into a response, which picks
 * the most wanted ped and tops up the responders. Both ways share g_rules and the entity
 * references in Refs, which Reset clears together. Update has to run for queued stimuli to be
 * removed and the rule cache renewed.
 */
#include "gameplay/punishment_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "gameplay/game_clock.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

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
constexpr int32_t kVehicleKindBike = 1;
constexpr int32_t kOrderCruise = 1;
constexpr int32_t kObjectiveAttackPed = 7;
constexpr int32_t kAttackModeChase = 2;
constexpr float kPursuitSpawnDistance = 65.0f;
constexpr float kPursuitSpawnCone = 0.5f;  // the traffic's: in front of the camera
constexpr float kPursuitClearRadius = 10.0f;
constexpr float kPursuitMinFromOffender = 55.0f;

int32_t ModelNamed(const char* name) { return CModelInfo::GetModelIndexByName(name); }

bool VehicleWithin(const CVector& at, float radius) {
  VehicleService& vehicles = svc::Vehicles();
  for (int32_t i = 0, n = vehicles.VehicleSlotCount(); i < n; ++i)
    if (CEntity* v = vehicles.VehicleInSlot(i); v && (v->GetPosition() - at).Magnitude() < radius)
      return true;
  return false;
}

// Everything the rules remember apart from the entity references in Refs. Reset assigns Defaults()
// over it, so a new field needs its start value here or there.
struct State {
  bool disabled = false;
  bool playerOnly = false;
  bool highRisk = false;
  int32_t cursor = 0;
  int32_t classSkips = 0;
  // The scripts' scale on the points; no rule reads it yet.
  float punishmentScale = 1.0f;
  int32_t lastType = kNoPunishmentType;
  // Indexed by level minus one. ResponseForPoints tests them from the top, and SetAlertLevels
  // leaves the first alone.
  int32_t levels[3] = {kDefaultAlertLevels[0], kDefaultAlertLevels[1], kDefaultAlertLevels[2]};
  int32_t areaFaction[kPunishmentAreaCount] = {};
  // The walk's last stop was an authority ped at the cursor.
  bool cursorIsStop = false;
  int32_t ruleCount = 0;
  // The crime rules as the frame's first search read them (the tree does not change within a
  // frame); rules past the cache are read each search.
  static constexpr int32_t kCachedRules = 64;
  bool rulesCached = false;
  int32_t cachedCount = 0;
  bool cachedPresent[kCachedRules] = {};
  PunishmentRuleRecord cached[kCachedRules];
  float pulseAngle = 0.0f;
  // Trigger indices, -1 until looked up (-2: looked up, absent).
  int32_t asylumTrigger = -1;
  int32_t schoolTrigger = -1, boysDormTrigger = -1, girlsDormTrigger = -1;
  // The state rules, looked up at the first update after a reset.
  bool stateRulesFound = false;
  bool hasRule[5] = {};
  PunishmentRuleRecord rules[5];
  // Valid only while the reference in Refs still resolves, so read it through MostWanted().
  CPed* mostWanted = nullptr;
  // Inside a witness report the stimulus list is being walked: removals wait for the update.
  bool inReport = false;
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

// The result is the name's place in kCrimeTypes, so reordering that table changes what a kept type
// means. The match is exact, capitals included; null or an unknown name gives -1.
int32_t CPunishmentSystem::FindCrimeType(const char* key) {
  if (!key) return -1;
  for (int32_t i = 0; i < kCrimeTypeCount; ++i)
    if (std::strcmp(kCrimeTypes[i], key) == 0) return i;
  return -1;
}

// The most wanted ped's registration (nulled when the ped goes) and the offenders whose
// stimuli wait to be removed; never destroyed, so no registration outlives the entities'
// own teardown at exit.
struct Refs {
  SafeEntityRef mostWanted;
  static constexpr int32_t kPending = 8;
  SafeEntityRef pending[kPending];
};
Refs& TrackerRefs() {
  static Refs* refs = new Refs;
  return *refs;
}

void CPunishmentSystem::Reset() {
  g_rules = Defaults();
  // The references live apart from the state and have to be emptied one by one; otherwise an
  // offender queued before the reset would still have its stimuli removed after it.
  Refs& r = TrackerRefs();
  r.mostWanted.Set(nullptr);
  for (SafeEntityRef& p : r.pending) p.Set(nullptr);
}

// The first level is taken but not used: levels[0] keeps its default whatever the caller passes.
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
  g_rules.cursorIsStop = false;
}
bool CPunishmentSystem::IsHighRisk() { return g_rules.highRisk; }
int32_t CPunishmentSystem::UpdateCursor() { return g_rules.cursor; }
void CPunishmentSystem::SetClassSkipCount(int32_t count) { g_rules.classSkips = count; }
int32_t CPunishmentSystem::ClassSkipCount() { return g_rules.classSkips; }
void CPunishmentSystem::SetPunishmentScale(float scale) { g_rules.punishmentScale = scale; }
float CPunishmentSystem::PunishmentScale() { return g_rules.punishmentScale; }

// Cuts an amount so that it does not carry the points over the cap: 90 points, amount 20 and cap
// 100 give 10, while 120 points, already over the cap, give 0. The sum is made in 64 bits because
// two large int32 values would overflow.
int32_t CPunishmentSystem::LimitToCap(int32_t points, int32_t amount, int32_t cap) {
  if (cap < points) return 0;
  if (static_cast<int64_t>(points) + amount > cap) return cap - points;
  return amount;
}

// The levels are tried from the highest down and the first that fits decides. The top one is met
// at its exact value, while the lower two must be exceeded: with levels 100, 200 and 300, 100
// points keep the default response, 101 and 200 get the first, 201 the second and 300 the third.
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

// Folds the state into the caller's hash byte by byte, low byte first, in the FNV-1a way. The
// order of the calls is part of the result, so moving one changes the hash.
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
  mix(static_cast<uint32_t>(g_rules.ruleCount));
  mix(static_cast<uint32_t>(std::lround(g_rules.pulseAngle)));
  mix(MostWanted() ? 1u : 0u);
  return hash;
}

// --- Offences, points and the school day ---

namespace {

// Indexes kStateRuleNames, hasRule and rules alike, so the names must stay in this order.
enum StateRuleIndex { kRuleTrespassing, kRuleLate, kRuleSkipping, kRuleCurfew, kRuleMisconduct };
constexpr const char* kStateRuleNames[5] = {"Trespassing", "LateForClass", "SkippingClass",
                                            "Curfew", "Misconduct"};
constexpr int32_t kFactionPlayer = 13;
constexpr int32_t kAreaSchool = 2, kAreaBoysDorm = 14, kAreaStaffRoom = 23, kAreaGirlsDorm = 35,
                  kAreaAsylum = 38;
constexpr int32_t kMinutesPerDay = 1440;

HashID Key(const char* name) { return ComputeNameHash(name); }

// Gives 0 for a negative or unknown model, which KeyList::Has turns down, so a missing model
// matches no list.
HashID ModelKey(int32_t model) {
  const CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  return info ? info->nameKey : 0;
}

bool InWeaponRange(int32_t model) {
  const ModelIndexRange& r = CModelInfo::ms_weaponRange;
  return model >= 0 && r.first >= 0 && model >= r.first && model <= r.last;
}

// A list of names as their keys, computed once.
template <size_t N>
struct KeyList {
  explicit KeyList(const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) keys[i] = Key(names[i]);
  }
  bool Has(HashID key) const {
    if (!key) return false;
    for (HashID k : keys)
      if (k == key) return true;
    return false;
  }
  HashID keys[N] = {};
};

// Points scaled by a factor, truncated towards zero; a factor that is not a number costs nothing.
int32_t Scale(int32_t amount, float factor) {
  // The limits are tested before the cast, because converting a double outside int32 is undefined
  // in C++. 25 points at 1.5 make 37.5 and come out as 37.
  const double v = static_cast<double>(amount) * static_cast<double>(factor);
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool Facts(CPed* ped, SchoolRulePedFacts* out) {
  return ped && svc::Peds().SchoolRuleFacts(ped, out);
}

bool IsDaytime() { return CGameClock::IsTimeInRange(7, 0, 19, 0); }
int32_t NowMinutes() { return CGameClock::GetHours() * 60 + CGameClock::GetMinutes(); }

void FindStateRules() {
  if (g_rules.stateRulesFound) return;
  g_rules.stateRulesFound = true;
  for (int32_t i = 0; i < 5; ++i)
    g_rules.hasRule[i] =
        svc::ActionTrees().NamedPunishmentRule(kStateRuleNames[i], g_rules.rules[i]);
}

const PunishmentRuleRecord* StateRule(int32_t which) {
  return g_rules.hasRule[which] ? &g_rules.rules[which] : nullptr;
}

void RemoveOffenderStimuli(CEntity* offender) {
  if (!offender) return;
  // Outside a report the stimuli go at once. Inside one the offender is queued for the next Update
  // that runs the rules, since removing entries would upset the list being walked.
  if (!g_rules.inReport) {
    svc::AI().RemoveStimuliOf(offender);
    return;
  }
  Refs& r = TrackerRefs();
  // The whole queue is searched before a gap is used; otherwise an offender further along could be
  // queued twice.
  for (SafeEntityRef& p : r.pending)
    if (p.Get() == offender) return;
  for (SafeEntityRef& p : r.pending)
    if (!p.Get()) {
      p.Set(offender);
      return;
    }
  plat::Log("school rules: more than %d offenders' stimuli wait for removal; one dropped",
            Refs::kPending);
}

void RemovePendingStimuli() {
  for (SafeEntityRef& p : TrackerRefs().pending)
    if (CEntity* e = p.Get()) {
      p.Set(nullptr);
      svc::AI().RemoveStimuliOf(e);
    }
}

}  // namespace

bool CPunishmentSystem::IsPunishableFaction(int32_t f) {
  return (f >= 1 && f <= 6) || f == 11 || f == kFactionPlayer;
}

bool CPunishmentSystem::IsAuthorityFaction(int32_t f) {
  return f == kFactionPrefect || f == kFactionCop || f == kFactionTeacher;
}

// Tells whether a ped fits a rule's victim filter. 1 and 2 split the punishable factions by sex, 3
// takes factions 9 and 10, 5 goes by the stats key, and 6 wants a punishable ped with no stats
// record of its own. An unknown filter fits nobody, which leaves such a rule to vehicle targets
// alone.
bool CPunishmentSystem::PassesVictimFilter(int32_t filter, const SchoolRulePedFacts& p) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      return !p.female && IsPunishableFaction(p.faction);
    case 2:
      return p.female && IsPunishableFaction(p.faction);
    case 3:
      return p.faction == 9 || p.faction == 10;
    case 4:
      return IsAuthorityFaction(p.faction);
    case 5: {
      static const HashID male = Key("STAT_CV_MALE_OLD"), female = Key("STAT_CV_FEMALE_OLD");
      return p.statsKey && (p.statsKey == male || p.statsKey == female);
    }
    case 6:
      return IsPunishableFaction(p.faction) && !p.ownStatsRecord;
    default:
      return false;
  }
}

int32_t CPunishmentSystem::CrimeRuleCount() { return g_rules.ruleCount; }

// Walks the rules in tree order and takes the first that fits, so a narrow rule has to stand
// before a broad one. A vehicle target fits without a filter; a target ped is put to the victim
// filter, and with neither the source ped is. out is written only on a match.
bool CPunishmentSystem::FindCrimeRule(const SchoolStimulusFacts& st, PunishmentRuleRecord* out) {
  static const char* const kNames[] = {"Dog_Pitbull", "Dog_Pitbull2", "Dog_Pitbull3", "Rat_Ped"};
  static const KeyList<4> kUnpunishedTargets(kNames);
  ActionTreeService& trees = svc::ActionTrees();
  if (!g_rules.rulesCached) {
    g_rules.rulesCached = true;
    g_rules.cachedCount = trees.PunishmentRuleCount();
    for (int32_t i = 0; i < g_rules.cachedCount && i < State::kCachedRules; ++i)
      g_rules.cachedPresent[i] = trees.PunishmentRule(i, g_rules.cached[i]);
  }
  const int32_t count = g_rules.cachedCount;
  g_rules.ruleCount = count;
  SchoolRulePedFacts target, source;
  // -1 is unread, 0 a failed read and 1 facts in hand, so each ped is asked for at most once per
  // search, however many rules are tried.
  int8_t hasTarget = -1, hasSource = -1;  // read on first need
  for (int32_t i = 0; i < count; ++i) {
    PunishmentRuleRecord read;
    const PunishmentRuleRecord* r = nullptr;
    if (i < State::kCachedRules)
      r = g_rules.cachedPresent[i] ? &g_rules.cached[i] : nullptr;
    else if (trees.PunishmentRule(i, read))
      r = &read;
    // Mode, stimulus type and witnessed flag must all agree: in high-risk mode only the rules
    // marked for it count, and the ordinary ones are passed over.
    if (!r || (r->highRisk != 0) != g_rules.highRisk || r->stimulusType != st.type ||
        (r->witnessed != 0) != st.witnessed)
      continue;
    bool match = false;
    if (st.targetIsVehicle) {
      match = true;
    } else if (st.targetPed) {
      if (hasTarget < 0) hasTarget = Facts(st.targetPed, &target) ? 1 : 0;
      match = hasTarget && !kUnpunishedTargets.Has(target.modelKey) &&
              PassesVictimFilter(r->victimFilter, target);
    } else {
      if (hasSource < 0) hasSource = Facts(st.sourcePed, &source) ? 1 : 0;
      match = hasSource && PassesVictimFilter(r->victimFilter, source);
    }
    if (match) {
      if (out) *out = *r;
      return true;
    }
  }
  return false;
}

// Cuts the amount to what the rule's cap leaves, adds it and returns it; with no rule there is no
// cap. With 95 points and a cap of 100, a charge of 20 adds 5.
int32_t CPunishmentSystem::ApplyPoints(CPed* ped, int32_t amount, const PunishmentRuleRecord* rule,
                                       bool show, bool weaponViolence) {
  SchoolRulePedFacts p;
  if (!Facts(ped, &p)) return 0;
  if (rule) {
    if (p.points > rule->cap)
      amount = 0;
    else if (static_cast<int64_t>(p.points) + amount > rule->cap)
      amount = rule->cap - p.points;
  }
  if (show && p.faction == kFactionPlayer) {
    if (weaponViolence)
      svc::Hud().ShowPunishmentMessage("CRIME_WEAPONVIOLENCE", amount, true);
    else if (rule)
      svc::Hud().ShowPunishmentMessage(rule->textKey, amount, true);
  }
  if (amount > 0) svc::Peds().AddPunishmentPoints(ped, amount);
  return amount;
}

// Turns one report into points: find the offender, match a rule, adjust the points for weapon and
// victim, then charge within the rule's cap. The stimulus is marked punished only if points were
// really added.
void CPunishmentSystem::OnStimulus(CStimulus* stimulus) {
  if (g_rules.disabled || !stimulus) return;
  SchoolStimulusFacts st;
  if (!svc::AI().SchoolStimulus(stimulus, &st)) return;
  CPed* offender = st.sourcePed;
  // Besides a ped acting on itself, this drops a report with neither a source nor a target ped,
  // both being null. A driver is thus charged only when a ped was the target.
  if (offender == st.targetPed) return;
  SchoolRulePedFacts of;
  if (offender) {
    if (!Facts(offender, &of) || IsAuthorityFaction(of.faction)) return;
  } else {
    if (!st.sourceIsVehicle || !st.sourceDriver) return;
    offender = st.sourceDriver;
    if (!Facts(offender, &of)) return;
  }
  PunishmentRuleRecord rule;
  if (!FindCrimeRule(st, &rule)) return;
  int32_t amount = rule.points;
  bool weaponViolence = false;
  const int32_t level2 = g_rules.levels[1];
  SchoolRulePedFacts victim;
  if (st.targetPed && Facts(st.targetPed, &victim)) {
    int32_t weapon = of.modelIndex;
    int32_t hitKind = 0;
    if (InWeaponRange(victim.lastHitWeapon)) {
      weapon = victim.lastHitWeapon;
      hitKind = victim.lastHitKind;
    }
    float punishment = 1.0f, carry = 0.0f;
    svc::ActionTrees().ObjectPunishmentFactors(weapon, &punishment, &carry);
    if (st.type == 4) {
      // Scaled first and limited after: 50 points at a factor of 1.5 make 75, and where a limit
      // below applies, an offender with 180 points and a second level of 200 is left with 20 of
      // them.
      amount = Scale(amount, punishment);
      if (victim.vehicleKind == 0) amount = 0;
      static const HashID runOver = Key("bikerunover");
      // A hit of this kind within the last 500 ms can bring the offender up to the second level
      // but not past it, however much the rule charges.
      if (victim.lastHitAction == runOver &&
          CFrameTimer::m_gameTimeMs - victim.lastDamageTime < 500u)
        amount = LimitToCap(of.points, amount, level2);
      static const HashID extinguisher = Key("fireexting");
      if (ModelKey(weapon) == extinguisher && hitKind != 1)
        amount = LimitToCap(of.points, amount, level2);
    } else if (st.type == 60) {
      amount = Scale(amount, punishment);
    }
    if (InWeaponRange(weapon)) {
      // A factor above 1 selects the weapon violence message and sets no limit here. With a weaker
      // weapon, a female victim or one passing filter 6 limits the charge to the second level.
      if (punishment > 1.0f)
        weaponViolence = true;
      else if (victim.female || PassesVictimFilter(6, victim))
        amount = LimitToCap(of.points, amount, level2);
    }
  } else if (st.type == 0) {
    // With no victim to judge by, a type 0 report goes by the weapon in hand and its carry factor.
    // Empty hands, or a weapon without factors, make the amount 0, and the test before ApplyPoints
    // then ends the report.
    float punishment = 1.0f, carry = 0.0f;
    if (InWeaponRange(of.heldWeapon) &&
        svc::ActionTrees().ObjectPunishmentFactors(of.heldWeapon, &punishment, &carry))
      amount = Scale(amount, carry);
    else
      amount = 0;
  }
  if (of.snowballsFree && (st.type == 61 || st.type == 72)) amount = 0;
  static const char* const kHarmless[] = {"SnowWall",     "snowball",    "SnowMND",    "SnowBlob",
                                          "DPE_GnomeA",   "DPE_GnomeB",  "DPE_GnomeC", "DPE_GnomeD",
                                          "DPE_GnomeE",   "DPE_GnomeF",  "FlowerGift", "flowerbund",
                                          "DPE_FlowersA", "DPE_FlowersB"};
  static const KeyList<14> kHarmlessTargets(kHarmless);
  if (kHarmlessTargets.Has(ModelKey(st.targetModel))) {
    // The offender's stimuli are gone with it; nothing more may read this one.
    RemoveOffenderStimuli(of.entity);
    return;
  }
  if (of.held || amount == 0) return;
  if (ApplyPoints(offender, amount, &rule, true, weaponViolence) > 0)
    svc::AI().MarkStimulusPunished(stimulus);
}

// Takes up a report for a witness, unless it is already punished or the source ped has reached the
// rule's cap. A report without a source ped stops here, drivers included, as there are no facts to
// read.
void CPunishmentSystem::OnWitness(CStimulus* stimulus) {
  if (g_rules.disabled || !stimulus) return;
  SchoolStimulusFacts st;
  if (!svc::AI().SchoolStimulus(stimulus, &st) || st.punished) return;
  SchoolRulePedFacts source;
  PunishmentRuleRecord rule;
  if (!Facts(st.sourcePed, &source) || !FindCrimeRule(st, &rule) || source.points >= rule.cap)
    return;
  g_rules.inReport = true;
  OnStimulus(stimulus);
  g_rules.inReport = false;
}

// Works out how far into the next class the clock is, as a share of its length with the last five
// minutes left off. For a class from 540 to 600 the end is 595 and the span 55; at 550, 45 minutes
// are left, lateness is 1 - 45/55, about 0.18, and minutesOut gets 10. At 530 lateness is negative
// and minutesOut is not written. Update's walk counts only a value above 0 as missing class.
float CPunishmentSystem::ClassLateness(const SchoolDayFacts& d, int32_t now, int32_t* minutesOut) {
  const int32_t enabling = CGameClock::s_enablingMission;
  if (enabling != -1) {
    uint16_t passes = 0;
    uint32_t flags = 0;
    if (svc::Story().MissionStatus(enabling, &passes, &flags) && passes == 0) return 0.0f;
  }
  // A repeatable class mission gives no lateness. Without an available one, the primary slot has
  // to hold the mission right after the enabling one; with no enabling mission (-1) that is
  // mission 0.
  if (d.classMissionAvailable >= 0) {
    if (d.classMissionRepeatable) return 0.0f;
  } else if (d.primarySlotMission != enabling + 1) {
    return 0.0f;
  }
  if (d.nextClassPeriod < 0 || d.classMissionRunning || !d.inNextClassPeriod ||
      d.nextClassType != 1)
    return 0.0f;
  const int32_t start = d.startMinutes;
  const int32_t end = d.endMinutes - 5;
  int32_t span = end - start;
  // A class that runs over midnight: 1430 to 20 gives an end of 15 and a span of -1415, which
  // becomes 25 with a day added.
  if (span < 0) span += kMinutesPerDay;
  int32_t left = end - now;
  // Past the end, the time left runs to the next day's end, which makes lateness strongly
  // negative: at 598, with the end at 595, 1437 minutes are left.
  if (now > end) left += kMinutesPerDay;
  float lateness = 0.0f;
  if (span > 0) lateness = 1.0f - static_cast<float>(left) / static_cast<float>(span);
  if (left < span && minutesOut) *minutesOut = span - left;
  return lateness;
}

float CPunishmentSystem::GetClassLateness(int32_t* minutesOut) {
  SchoolDayFacts d;
  if (!svc::Story().SchoolDay(&d)) return 0.0f;
  return ClassLateness(d, NowMinutes(), minutesOut);
}

bool CPunishmentSystem::IsTrespassing(CPed* ped, const SchoolRulePedFacts& p, int32_t area,
                                      bool daytime) {
  if (!IsPunishableFaction(p.faction) || !p.rulesApply) return false;
  if (p.female && area == kAreaBoysDorm) return true;
  if (!p.female && area == kAreaGirlsDorm) return true;
  if (area == kAreaSchool && !daytime) return true;
  if (area == kAreaAsylum || area == kAreaStaffRoom) return true;
  const CVector at(p.position[0], p.position[1], p.position[2]);
  return svc::AI().InRestrictedZone(ped, at);
}

bool CPunishmentSystem::IsTrespassing(CPed* ped) {
  SchoolRulePedFacts p;
  return Facts(ped, &p) && IsTrespassing(ped, p, svc::World().CurrentArea(), IsDaytime());
}

CPed* CPunishmentSystem::MostWanted() {
  return TrackerRefs().mostWanted.Get() ? g_rules.mostWanted : nullptr;
}

float CPunishmentSystem::PulseAngle() { return g_rules.pulseAngle; }

// Keeps one ped as the most wanted. The player takes the place whatever the points and then keeps
// it; between others, more points win and a tie leaves the holder. Falling points do not clear it:
// the holder stays until replaced, gone or reset.
void CPunishmentSystem::ConsiderMostWanted(CPed* ped) {
  SchoolRulePedFacts p;
  if (!Facts(ped, &p) || !p.rulesApply || p.scenario) return;
  CPed* current = MostWanted();
  SchoolRulePedFacts c;
  const bool hasCurrent = Facts(current, &c);
  if (hasCurrent && c.isPlayer) return;
  if (p.isPlayer || !hasCurrent || p.points > c.points) {
    TrackerRefs().mostWanted.Set(p.entity);
    g_rules.mostWanted = TrackerRefs().mostWanted.Get() ? ped : nullptr;
  }
}

void CPunishmentSystem::DispatchVehicle(CEntity* vehicle) {
  CEntity* target = TrackerRefs().mostWanted.Get();
  VehicleService& vehicles = svc::Vehicles();
  // Sent after nobody, a car would chase nothing: left on its rounds.
  if (!vehicle || !target) return;
  CPed* driver = svc::Peds().PedOf(vehicles.Driver(vehicle));
  if (!driver) return;
  if (vehicles.VehicleClass(vehicle) == kVehicleKindBike)
    svc::AI().QueueAttackPedObjective(driver, target, kAttackModeChase, true);
  vehicles.DispatchPursuit(vehicle, target);
}

// Places one police vehicle with its driver on a road by the player and sends it after the most
// wanted ped. The checks of the spot all come before the driver is made, so a refused spot costs
// no ped. Without a most wanted ped there is nobody to chase and nothing is placed.
bool CPunishmentSystem::SpawnPursuitVehicle(int32_t model) {
  CEntity* target = TrackerRefs().mostWanted.Get();
  if (!target || model < 0) return false;
  CVector player;
  if (!svc::Peds().PlayerPosition(player)) return false;
  CVector view(0.0f, 1.0f, 0.0f);
  float vx = 0.0f, vy = 0.0f;
  if (svc::Camera().ViewDirection(vx, vy)) view = CVector(vx, vy, 0.0f);
  AIService& ai = svc::AI();
  int32_t a = -1, b = -1;
  CVector at;
  float fraction = 0.0f;
  if (!ai.FindTrafficSpawnPoint(player, view, kPursuitSpawnDistance, kPursuitSpawnCone, a, b, at,
                                fraction))
    return false;
  RoadNodeFacts na, nb;
  if (!ai.RoadNodeRecord(a, na) || !ai.RoadNodeRecord(b, nb) ||
      std::min(na.density, nb.density) == 0)
    return false;
  float ground = 0.0f;
  if (!svc::World().GroundHeightBelow(CVector(at.x, at.y, at.z + 2.0f),
                                      kWorldListBuildings | kWorldListObjects, &ground))
    return false;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  // The origin is lifted by the depth of the collision box below it: ground at 10 and a lowest
  // point of -0.6 give 10.6, with the underside resting on the ground.
  at.z = ground - (info && info->colModel ? info->colModel->boundingMin.z : 0.0f);
  if (VehicleWithin(at, kPursuitClearRadius)) return false;
  const CVector wanted = target->GetPosition();
  if (CVector2D(at.x - wanted.x, at.y - wanted.y).Magnitude() < kPursuitMinFromOffender)
    return false;
  const bool bike = CModelInfo::IsBikeModel(model);
  CPed* driver = ai.CreateTrafficDriver(kFactionCop, ModelNamed(bike ? "TO_Cop" : "TO_Cop2"));
  if (!driver) return false;
  CEntity* vehicle = svc::Vehicles().CreatePursuitVehicle(model, driver, a, b, at, fraction);
  if (!vehicle) return false;
  DispatchVehicle(vehicle);
  return true;
}

namespace {

// What one update shares between the peds it walks.
struct Frame {
  float lateness = 0.0f;
  bool nearStart = false;
  float pulse = 0.0f;
  int32_t area = 0;
  bool daytime = true;
  bool curfew = false;
  int32_t periodType = 0;
};

// Charges a lasting state on each walk, up to the cap given, and sets the punishment timer five
// seconds ahead, which is what lets UpdateResponse make responders. The timer is renewed even when
// the cap leaves nothing to add, as long as the points were not over the rule's own cap.
void ChargeState(CPed* ped, const SchoolRulePedFacts& p, const PunishmentRuleRecord& rule,
                 int32_t amount, int32_t cap, float pulse, float pulseNeeded) {
  amount = CPunishmentSystem::LimitToCap(p.points, amount, cap);
  if (amount > 0) svc::Peds().AddPunishmentPoints(ped, amount);
  if (p.points <= rule.cap) svc::Peds().SetPunishmentTimer(ped, CFrameTimer::m_gameTimeMs + 5000u);
  // The pulse is the absolute sine of an angle moving 2 degrees per Update, so a threshold of 0.99
  // lets the message through for 9 Updates in 90, those from 82 to 98 degrees.
  if (p.isPlayer && pulse >= pulseNeeded)
    svc::Hud().ShowPunishmentMessage(rule.textKey, amount, false);
}

// False when the walk must end this frame (the orderly's asylum has no trigger).
bool EvaluatePed(CPed* ped, const SchoolRulePedFacts& p, Frame& f) {
  bool trespass = CPunishmentSystem::IsTrespassing(ped, p, f.area, f.daytime);
  const bool applies = CPunishmentSystem::IsPunishableFaction(p.faction) && p.rulesApply;
  bool skipping = applies && f.lateness > 0.0f;
  bool curfew = applies && f.curfew && f.area != kAreaBoysDorm;
  if (!p.isPlayer && p.followsPlayer) skipping = false;
  if (p.isPlayer) {
    static const HashID ninja[3] = {Key("Ninja_BLK"), Key("Ninja_WHT"), Key("Ninja_RED")};
    static const HashID orderly = Key("Orderly");
    PedService& peds = svc::Peds();
    if (peds.PlayerWearingOutfit(ninja[0]) || peds.PlayerWearingOutfit(ninja[1]) ||
        peds.PlayerWearingOutfit(ninja[2]) || p.inStealthProp) {
      trespass = skipping = curfew = false;
    } else if (peds.PlayerWearingOutfit(orderly)) {
      if (g_rules.asylumTrigger == -1)
        g_rules.asylumTrigger = svc::World().FindTrigger("TINDUST_ASYLUM");
      if (g_rules.asylumTrigger < 0) {
        g_rules.asylumTrigger = -1;
        return false;
      }
      const CVector at(p.position[0], p.position[1], p.position[2]);
      // The orderly's outfit excuses its wearer only in the asylum area or inside its trigger;
      // elsewhere the states found above stand.
      if (f.area == kAreaAsylum || svc::World().TriggerContains(g_rules.asylumTrigger, at, 0.0f))
        trespass = skipping = curfew = false;
    }
  }
  SchoolRulePedStates s;
  s.trespassing = trespass;
  // A state the ped was not in before sets the pulse to full, so that the player's message shows
  // at once instead of waiting for the next peak.
  if (trespass && !p.trespassing) f.pulse = 1.0f;
  if (skipping) {
    // In the first 30 minutes the ped is late and keeps its earlier skipping flag; from minute 31
    // it is skipping. Ten minutes in counts as late, forty as truant.
    s.late = f.nearStart;
    s.skipping = f.nearStart ? p.skipping : true;
    if (!f.nearStart && !p.skipping) f.pulse = 1.0f;
  }
  s.curfew = curfew;
  if (curfew && !p.curfew) f.pulse = 1.0f;

  // Charge the first state that holds.
  const PunishmentRuleRecord* rule = nullptr;
  if (s.trespassing) {
    if (!(rule = StateRule(kRuleTrespassing))) {
      s.trespassing = false;
    } else {
      int32_t amount = rule->points, cap = rule->cap;
      // At night in the school the amount and the limit both become the curfew rule's cap, so one
      // charge lifts the ped straight to it: 50 points and a cap of 200 add 150.
      if (const PunishmentRuleRecord* c = StateRule(kRuleCurfew);
          c && !f.daytime && f.area == kAreaSchool)
        amount = cap = c->cap;
      ChargeState(ped, p, *rule, amount, cap, f.pulse, 0.99f);
    }
  } else if (s.late) {
    // Being late is only recorded; no points go with it. The flag is dropped when the trees have
    // no such rule.
    if (!StateRule(kRuleLate)) s.late = false;
  } else if (s.skipping) {
    if (!(rule = StateRule(kRuleSkipping)))
      s.skipping = false;
    else
      ChargeState(ped, p, *rule, rule->points, rule->cap, f.pulse, 0.98f);
  } else if (s.curfew) {
    if (!(rule = StateRule(kRuleCurfew)))
      s.curfew = false;
    else
      ChargeState(ped, p, *rule, rule->points, rule->cap, f.pulse, 0.98f);
  } else if (p.misconduct && f.area == kAreaSchool) {
    if ((rule = StateRule(kRuleMisconduct))) {
      const int32_t amount = p.points > rule->cap ? 0 : rule->points;
      // ApplyPoints is told not to show a message, as the line below shows the player one with the
      // amount really charged.
      const int32_t charged = CPunishmentSystem::ApplyPoints(ped, amount, rule, false, false);
      if (p.isPlayer) svc::Hud().ShowPunishmentMessage(rule->textKey, charged, false);
    }
  }
  svc::Peds().SetSchoolRuleStates(ped, s);
  return true;
}

// An authority ped in high-risk mode charges every nearby ped it sees.
void AuthorityWatch(CPed* authority) {
  if (!g_rules.highRisk) return;
  constexpr int32_t kMaxNearby = 16;
  CPed* nearby[kMaxNearby] = {};
  int32_t count = 0;
  if (!svc::Peds().NearbyPeds(authority, nearby, kMaxNearby, &count)) return;
  for (int32_t i = 0; i < count && i < kMaxNearby; ++i) {
    SchoolRulePedFacts o;
    // A flat charge of the second level with no cap, given again each time the walk stops at an
    // authority ped that sees this one.
    if (Facts(nearby[i], &o) && svc::AI().CanSee(authority, o.entity))
      svc::Peds().AddPunishmentPoints(nearby[i], g_rules.levels[1]);
  }
}

int32_t LookUpTrigger(int32_t& slot, const char* name) {
  if (slot < 0) slot = svc::World().FindTrigger(name);
  return slot;
}

// The pursuit of one offender: the most wanted choice, then authority peds of the area's
// punishing faction made round the player while its punishment timer runs.
CPed* AuthorityDriver(CEntity* vehicle) {
  CPed* driver = svc::Peds().PedOf(svc::Vehicles().Driver(vehicle));
  SchoolRulePedFacts d;
  return Facts(driver, &d) && CPunishmentSystem::IsAuthorityFaction(d.faction) ? driver : nullptr;
}

// A bike's driver that has an order, and not an attack, is free to be sent.
bool DriverFreeToChase(CPed* driver) {
  int32_t kind = -1;
  CEntity* on = nullptr;
  return svc::AI().CurrentObjective(driver, &kind, &on) && kind != kObjectiveAttackPed;
}

// Police cars and bikes after the most wanted offender: those out on their own rounds are sent,
// and the missing ones are placed on the road once their model is in.
void PursueInVehicles(const SchoolRulePedFacts& p, int32_t wanted) {
  const int32_t car = ModelNamed("policecar");
  const int32_t bike = ModelNamed("bikecop");
  const int32_t model = p.vehicleKind >= 0 ? bike : car;
  VehicleService& vehicles = svc::Vehicles();
  int32_t count = 0;
  for (int32_t i = 0, n = vehicles.VehicleSlotCount(); i < n; ++i) {
    CEntity* v = vehicles.VehicleInSlot(i);
    if (!v) continue;
    const int32_t m = v->modelIndex;
    if (m < 0 || (m != car && m != bike)) continue;
    // Counted whether or not anyone drives it, so a parked police car also takes a place in the
    // wanted number.
    ++count;
    if (CPed* driver = AuthorityDriver(v)) {
      const bool free =
          m == car ? vehicles.AutopilotOrder(v) == kOrderCruise : DriverFreeToChase(driver);
      if (free) CPunishmentSystem::DispatchVehicle(v);
    }
  }
  if (model < 0) return;
  if (!CStreaming::HasModelLoaded(model)) {
    CStreaming::RequestModel(model, 0);
    return;
  }
  // A failed placing is counted too, which bounds the loop; the next Update counts the vehicles
  // afresh.
  for (; count < wanted; ++count) CPunishmentSystem::SpawnPursuitVehicle(model);
}

void UpdateResponse(CPed* ped, const Frame& f) {
  // Most peds have too few points for any response: their points alone say so,
  // without the rest of their facts. A provider that cannot tell the points
  // alone gives them through the facts below.
  if (int32_t points = 0; svc::Peds().PunishmentPoints(ped, &points) &&
                          !CPunishmentSystem::ResponseForPoints(points).pursue)
    return;
  SchoolRulePedFacts p;
  if (!Facts(ped, &p)) return;
  const PunishmentResponse r = CPunishmentSystem::ResponseForPoints(p.points);
  if (!r.pursue) return;
  // Comes before the area and faction tests, so an offender can be most wanted even where no
  // responders are sent.
  if (r.mostWanted) CPunishmentSystem::ConsiderMostWanted(ped);
  int32_t faction = CPunishmentSystem::AreaPedType(f.area);
  if (faction >= kNoPunishmentFaction) return;
  if (g_rules.playerOnly && p.faction != kFactionPlayer) return;
  const bool topLevel = p.points >= g_rules.levels[2];
  int32_t responders = r.responders;
  WorldService& world = svc::World();
  if (f.area == 0) {
    if (LookUpTrigger(g_rules.schoolTrigger, "AMB_SCHOOL_AREA") < 0 ||
        LookUpTrigger(g_rules.boysDormTrigger, "PUN_BDORM") < 0 ||
        LookUpTrigger(g_rules.girlsDormTrigger, "PUN_GDORM") < 0)
      return;
    const CVector at(p.position[0], p.position[1], p.position[2]);
    if (world.TriggerContains(g_rules.schoolTrigger, at, 0.0f)) {
      // In the school grounds prefects take the place of the area's faction, which also keeps the
      // police vehicles out in the test below. During period type 3, responders are held back
      // below the top level.
      faction = kFactionPrefect;
      if (f.periodType == 3 && !topLevel) responders = 0;
    }
  } else if (f.area == kAreaSchool) {
    if ((f.periodType == 2 || f.periodType == 3) && !topLevel) responders = 0;
  } else if (f.area == kAreaBoysDorm || f.area == 20) {
    return;
  }
  if (r.vehicles > 0 && f.area == 0 && faction != kFactionPrefect) PursueInVehicles(p, r.vehicles);
  // Vehicles do not wait for the timer, but responders on foot are made only while it is running.
  if (CFrameTimer::m_gameTimeMs > p.punishmentTimer) return;
  CVector player;
  if (!svc::Peds().PlayerPosition(player)) return;
  AIService& ai = svc::AI();
  // Tops up to the number wanted: with one ped of the faction present and two wanted, one more is
  // made.
  for (int32_t existing = ai.FactionPedCount(faction); existing < responders; ++existing) {
    CVector at;
    if (!ai.ResponderSpawnPoint(player, at)) return;
    // The spot can lie in the school grounds even if the offender does not; the responder made
    // there is then a prefect.
    int32_t made = faction;
    if (g_rules.schoolTrigger >= 0 && world.TriggerContains(g_rules.schoolTrigger, at, 0.0f))
      made = kFactionPrefect;
    float ground = 0.0f;
    const CVector probe(at.x, at.y, at.z + 1.0f);
    at.z = svc::Peds().PedGroundHeight(probe, ground) ? ground + 0.01f : at.z + 0.35f;
    if (!ai.CreateResponder(made, at)) return;
  }
}

}  // namespace

// One frame of the rules: remove queued stimuli, gather the day's facts, answer each ped's points,
// then walk the pool for states. The responses run before the walk, so points charged in the walk
// are answered from the next Update on.
void CPunishmentSystem::Update() {
  // No truancy or misconduct is tracked while a minigame lives.
  if (g_rules.disabled || svc::Minigames().SchoolRulesSuspended()) return;
  RemovePendingStimuli();
  FindStateRules();
  g_rules.rulesCached = false;
  Frame f;
  SchoolDayFacts day;
  int32_t minutes = 0;
  if (svc::Story().SchoolDay(&day)) {
    f.lateness = ClassLateness(day, NowMinutes(), &minutes);
    f.curfew = day.curfew;
    f.periodType = day.currentPeriodType;
  }
  g_rules.pulseAngle += 2.0f;
  f.pulse = std::fabs(std::sin(g_rules.pulseAngle * (3.1415927f / 180.0f)));
  f.nearStart = minutes >= 1 && minutes <= 30;
  f.area = svc::World().CurrentArea();
  f.daytime = IsDaytime();

  PedService& peds = svc::Peds();
  const int32_t n = peds.PedSlotCount();
  for (int32_t i = n - 1; i >= 0; --i)
    if (CPed* ped = peds.PedInSlot(i)) UpdateResponse(ped, f);
  if (n <= 0) return;

  // The state walk: from below the cursor down and round, once over the pool; it stops at the
  // first authority ped, and the next frame's walk ends when it comes back there.
  if (g_rules.cursor >= n) g_rules.cursor = 0;
  // Starting one below the cursor puts the cursor's own slot last. With 10 slots and cursor 5 the
  // order is 4 to 0, then 9 to 5; an authority ped in slot 2 ends it after 4 and 3, and the next
  // walk starts at 1.
  int32_t i = g_rules.cursor - 1;
  for (int32_t visited = 0; visited < n; ++visited, --i) {
    if (i < 0) i = n - 1;
    if (i == g_rules.cursor && g_rules.cursorIsStop) return;
    CPed* ped = peds.PedInSlot(i);
    SchoolRulePedFacts p;
    if (!Facts(ped, &p)) continue;
    if (IsAuthorityFaction(p.faction)) {
      AuthorityWatch(ped);
      g_rules.cursor = i;
      g_rules.cursorIsStop = true;
      return;
    }
    // The cursor is not moved here, so the next Update starts from the same place.
    if (!EvaluatePed(ped, p, f)) return;
  }
}

void ResetPunishmentSystemState() { CPunishmentSystem::Reset(); }
