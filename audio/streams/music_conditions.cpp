// The 31 conditions of interactive music's state types and the debouncer
// they share.
#include <cstring>

#include "app/core/frame_timer.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/world.h"

namespace {

constexpr int32_t kCloseWindowMs = 5000;

int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

CEntity* Player() { return CWorld::FindPlayerPed(); }
// False without a player, so the bike conditions need no null check of their own.
bool OnBike() {
  CEntity* p = Player();
  return p && svc::Peds().RiddenVehicleClass(p) == 1;
}
// A negative code stands for a name the world doesn't know; testing it first keeps such a name
// from matching a negative current area.
bool InArea(const char* name) {
  const int32_t code = svc::World().AreaCodeFromName(name);
  return code >= 0 && svc::World().CurrentArea() == code;
}
bool Daytime() { return svc::Gameplay().IsDaytime(); }

const MusicSituation& Survey(InteractiveMusic& m) { return m.situation; }
int32_t Attackers(InteractiveMusic& m) { return MusicNibble(Survey(m).totals[2], false); }
int32_t CloseAttackers(InteractiveMusic& m) { return MusicNibble(Survey(m).totals[3], false); }
// Sums the low half of byte 0 for the listed factions, which must lie within 0-12. This is a
// different byte from the one Attackers reads in the totals.
int32_t FactionAttackers(InteractiveMusic& m, std::initializer_list<int> factions) {
  int32_t n = 0;
  for (int f : factions) n += MusicNibble(Survey(m).faction[f][0], false);
  return n;
}
// Faction 12 is in neither this list nor the next, so Attackers can be above zero while both sums
// are zero.
int32_t Pupils(InteractiveMusic& m) { return FactionAttackers(m, {1, 2, 3, 4, 5, 6, 11}); }
int32_t Authority(InteractiveMusic& m) { return FactionAttackers(m, {0, 7, 8, 9, 10}); }
// Reads the raw input of the last evaluation, not the debounced answer. Chase states evaluated
// earlier in the same pass therefore already count.
bool ChaseOn(InteractiveMusic& m) {
  for (const MusicState& s : m.Config().states)
    if (s.type >= 10 && s.type <= 16 && s.lastRaw) return true;
  return false;
}
// Attackers that stayed away for five seconds end the chases.
bool AttackersStayedAway(InteractiveMusic& m) {
  // Needs attackers that still exist but aren't close. Last close at 20,000 ms, this turns true at
  // 25,001, not at 25,000.
  return CloseAttackers(m) == 0 && Attackers(m) > 0 && Now() - Survey(m).lastClose > kCloseWindowMs;
}

// ---- the conditions ----

bool Never(InteractiveMusic& m, MusicState& s) { return m.EvaluateCondition(s, false, 0.0f); }
// The raw inputs of this and BikeNight exclude each other, but each has its own debounce, so both
// may answer true for a while around the change of day.
bool BikeDay(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, OnBike() && Daytime(), 0.0f);
}
bool BikeNight(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, OnBike() && !Daytime(), 0.0f);
}
bool BikeTrack(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, OnBike() && InArea("BMXTrack"), 0.0f);
}
bool Carnival(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(
      s, InArea("MainMap") && svc::World().PlayerInsideNamedTrigger("AMB_CARNIVAL_AREA"), 0.0f);
}
bool MinigameCategory2(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, svc::Minigames().CurrentMinigameCategory() == 2, 0.0f);
}
bool HouseOfMirrors(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, InArea("HouseOfMirrors"), 0.0f);
}
bool MissionNight(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, !Daytime() && svc::Story().RunningMissionNameHas("_G"), 0.0f);
}
bool MissionDay(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, Daytime() && svc::Story().RunningMissionNameHas("_G"), 0.0f);
}
// -1 means no race, and Update resets it to that when music is disallowed. Values 0-4 belong here
// and 5-7 to GoKartLate.
bool GoKartEarly(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, m.goKartRace >= 0 && m.goKartRace <= 4, 0.0f);
}
bool GoKartLate(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, m.goKartRace >= 5 && m.goKartRace <= 7, 0.0f);
}

// Valid for types 10-16 alone, without a check: type 10 gives faction 11 and type 12 gives faction
// 2.
int32_t ChaseFaction(int32_t type) {
  static const int32_t kFactions[7] = {11, 5, 2, 1, 4, 6, 3};
  return kFactions[type - 10];
}
// A chase goes on while any attacker is left, but starts only when no chase is on. It starts from
// attackers of its own faction, or, for type 10, from attackers when no pupil faction has one.
bool FactionChase(InteractiveMusic& m, MusicState& s) {
  bool raw = false;
  const int32_t a = Attackers(m);
  if (Player() && !AttackersStayedAway(m)) {
    const bool on = ChaseOn(m);
    const bool candidate =
        (s.lastRaw && a > 0) || (Pupils(m) == 0 && a > 0 && !on && s.type == 10) ||
        (MusicNibble(Survey(m).faction[ChaseFaction(s.type)][2], false) > 0 && !on);
    // Strictly fewer: with three attackers, two of authority let the chase run and three end it,
    // leaving the field to AuthorityChase.
    raw = candidate && Authority(m) < a;
  }
  return m.EvaluateCondition(s, raw, 0.0f);
}

bool BikeFight(InteractiveMusic& m, MusicState& s) {
  const int32_t a = Attackers(m);
  const int32_t running = MusicNibble(Survey(m).totals[1], true);
  // `a > 0` must come before the division. Three of four running is exactly 0.75 and fails; four
  // of five passes.
  const bool raw = OnBike() && a > 0 && static_cast<float>(running) / a > 0.75f;
  return m.EvaluateCondition(s, raw, running >= 3 ? 1.0f : running == 2 ? 0.4f : 0.0f);
}
bool StealthPed(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, svc::Peds().PlayerListHasStealthPed(), 0.0f);
}
bool StealthProp(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, svc::Peds().PlayerInStealthProp(), 0.0f);
}
bool MinigameKind10(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(s, svc::Minigames().CurrentMinigameSecondKind() == 10, 0.0f);
}
bool Evading(InteractiveMusic& m, MusicState& s) {
  int32_t points = 0;
  svc::Peds().PlayerPunishmentPoints(&points);
  // Night gives the top level whatever the points; by day 200 points give the middle one.
  const float x = !Daytime() ? 1.0f : points >= 200 ? 0.4f : 0.0f;
  return m.EvaluateCondition(s, svc::Peds().PlayerEvading(), x);
}

bool AuthorityChase(InteractiveMusic& m, MusicState& s) {
  // Switches off, at every evaluation, the volume scaling that Update does for continuous states,
  // whatever the file says.
  s.continuous = 0;
  bool raw = false;
  if (Player() && (Attackers(m) > 0 || s.lastRaw) && !AttackersStayedAway(m))
    raw = Authority(m) > 0 || (s.lastRaw && ChaseOn(m) && !m.reevaluate);
  // The intensity is chosen when the chase starts and kept while it lasts, so a later change among
  // the attackers doesn't switch level.
  float x = s.intensity;
  if (!s.lastRaw) {
    x = MusicNibble(Survey(m).faction[0][0], false) > 0   ? 1.0f
        : MusicNibble(Survey(m).faction[7][0], false) > 0 ? 0.5f
                                                          : 0.0f;
  }
  return m.EvaluateCondition(s, raw, x);
}

bool FastVehicle(InteractiveMusic& m, MusicState& s) {
  const int32_t h = svc::Gameplay().ClockHour();
  // The ends are exclusive: hours 9, 10, 13 and 14 count, 11 and 15 do not.
  const bool classPeriod = (h >= 9 && h < 11) || (h >= 13 && h < 15);
  const float x = classPeriod ? 1.0f : svc::Peds().PlayerHoldsWeapon() ? 0.4f : 0.0f;
  return m.EvaluateCondition(s, svc::Peds().PlayerInVehicleAboveLevel(), x);
}

bool Scripted(InteractiveMusic& m, MusicState& s) {
  const bool chase = ChaseOn(m);
  // A higher level is asked for only if its first track word is set. PlayScriptedStream zeroes
  // those words and SetScriptedIntensityStream fills them, so a plain scripted stream stays at
  // level 0.
  const float x = s.levels[2].tracks && m.Config().tracks.size() > s.levels[2].firstTrack &&
                          m.Config().tracks[s.levels[2].firstTrack] != 0 && chase
                      ? 1.0f
                  : s.levels[1].tracks && m.Config().tracks.size() > s.levels[1].firstTrack &&
                          m.Config().tracks[s.levels[1].firstTrack] != 0 && (chase || OnBike())
                      ? 0.5f
                      : 0.0f;
  return m.EvaluateCondition(s, m.scriptedStream, x);
}

bool Tired(InteractiveMusic& m, MusicState& s) {
  return m.EvaluateCondition(
      s, !svc::Story().AnyMissionActive() && svc::Peds().PlayerPhysicalState() == 2, 0.0f);
}

bool FreeRoam(InteractiveMusic& m, MusicState& s) {
  static const char* const kQuiet[] = {
      "Janitors_Room",   "Trailer",    "GroceryStore", "BoxingRing", "Fire_Works", "Bike_Shop_Rich",
      "Comic_Shop_Rich", "Rich_Cloth", "Poor_Cloth",   "Barber",     "Hair_Salon", "Souvenir",
      "Freak_Show",      "Poor_Hair",  "iDropS",       "iJockS",     "iPrepS",     "iGrsrS"};
  // Static, so the area codes it looks up are kept between calls.
  static MusicAreaList quiet(kQuiet);
  const bool raw = svc::Minigames().CurrentMinigameKind() < 0 && !quiet.HoldsCurrentArea();
  const float x = OnBike() ? 1.0f : svc::Minigames().DodgeballRunning() ? 0.5f : 0.0f;
  return m.EvaluateCondition(s, raw, x);
}

// Bypasses the debouncer.
bool Holding(InteractiveMusic& m, MusicState& s) {
  const auto& states = m.Config().states;
  // With nothing current this is false, so type 30 can't start from silence.
  if (m.currentState < 0 || m.currentState >= static_cast<int32_t>(states.size())) return false;
  // While another state is current this stays true, ready to take over when that one ends. Once
  // current itself, it lasts until the volume of slot 0 falls below 0.0001.
  if (states[m.currentState].type != 30) return true;
  const cSNDStream* slot = cSNDStreamManager::Get().GetSlot(0);
  (void)s;
  return slot && slot->Volume() >= 0.0001f;
}

// The position is the type number, so an entry can't be moved or removed without shifting the
// rest. Types 10-16 share one function that tells them apart by `s.type`; 17, 24 and 25 are never
// true by their own input.
constexpr MusicCondition kConditions[kMusicTypes] = {
    BikeDay,        BikeNight,      BikeTrack,    Carnival,       MinigameCategory2,
    HouseOfMirrors, MissionNight,   MissionDay,   GoKartEarly,    GoKartLate,
    FactionChase,   FactionChase,   FactionChase, FactionChase,   FactionChase,
    FactionChase,   FactionChase,   Never,        BikeFight,      StealthPed,
    StealthProp,    MinigameKind10, Evading,      AuthorityChase, Never,
    Never,          FastVehicle,    Scripted,     Tired,          FreeRoam,
    Holding,
};

}  // namespace

MusicCondition MusicConditionOf(int32_t type) {
  return type >= 0 && type < kMusicTypes ? kConditions[type] : nullptr;
}

// Turns a raw input into a delayed answer. Raw turns true at 1000 with a delay of 2000: the answer
// stays false until 3000 and is true from then on. If raw drops at 1500, the pending change is
// cancelled and the answer was false throughout.
bool InteractiveMusic::EvaluateCondition(MusicState& s, bool raw, float intensity) {
  // A false input leaves the old intensity, so the level holds while the state runs out its false
  // delay.
  if (raw) s.intensity = intensity;
  // Intensity 0.4 or 0.5 gives level 1; 1.0 gives 3, which is capped to 2. The small addend keeps
  // a product just under a whole number from losing a level.
  const int32_t level = static_cast<int32_t>(s.intensity * 3.0f + 0.0001f);
  s.targetLevel = static_cast<uint8_t>(level < 0 ? 0 : level > 2 ? 2 : level);
  if (forcedType != kMusicTypeNone) {
    // Set for every evaluated state, so once forcing ends a false input counts as a change and
    // goes through the false delay.
    s.lastRaw = 1;
    return s.type == forcedType;
  }
  // A fresh decision must see the world as it is now, so delays are dropped here.
  if (reevaluate || skip > 0) {
    s.lastRaw = raw;
    s.debounce = 0;
    return raw;
  }
  const int32_t now = Now();
  // An unchanged input before the deadline still gets the previous answer.
  if (raw == (s.lastRaw != 0)) return now < s.debounce ? !raw : raw;
  s.lastRaw = raw;
  // Even with a delay of 0 the old answer is given once more; the new one comes at the next
  // evaluation.
  if (now >= s.debounce) {
    s.debounce = now + (raw ? MusicRandomInRange(s.trueDelayMin, s.trueDelayMax)
                            : MusicRandomInRange(s.falseDelayMin, s.falseDelayMax));
    return !raw;
  }
  // The input went back before its delay ran out, so raw equals the answer given all along.
  s.debounce = 0;
  return raw;
}

bool InteractiveMusic::EvaluateState(MusicState& state) {
  const MusicCondition c = MusicConditionOf(state.type);
  // A type outside the table has no condition and counts as false.
  return c && c(*this, state);
}
