/*
 * Decides where the player goes on after being knocked out, arrested or asleep, and carries out
 * that restart. OnPlayerDown stores a reason and starts a fade; Update waits for the black screen,
 * then RestartPlayer asks ChoosePlacement for a spot and publishes it in g_PlayerMoveRequest for
 * the frame to act on. Mission overrides come before the registered lists, and the lists before
 * the defaults. g_RestartReason and the byte flags of g_GameLogic carry the state between these
 * calls, so their order matters. The zone tests that match points to the player and the table of
 * area names are here too.
 */
#include "app/game_logic.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/loading_screen.h"
#include "camera/camera_manager.h"
#include "peds/ped_services.h"
#include "platform/log.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"

// Marks a free slot as well as a missing camera position. It is compared exactly, so no real point
// may use these coordinates.
const CVector kUnsetPosition = RestartPoint::kUnsetPositionValue();
CGameLogic g_GameLogic;
// Holds a RestartReason value. It is set when the player goes down or a mission fails, and stays
// until RestartPlayer has used it.
uint8_t g_RestartReason = 0;
PlayerMoveRequest g_PlayerMoveRequest;

namespace {}  // namespace

namespace {
// Records and overrides keep degrees while a Placement keeps radians; the conversion happens once,
// as a record or override is taken.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The index is the area code, so the order is fixed: IsExteriorArea and stored area numbers depend
// on it. "Island_3", for example, is code 22.
const char* const kAreaNames[kAreaNameCount] = {
    "MainMap",
    "Everywhere",
    "School_Hallways",
    "X_Caf_Kitchen",
    "Chem_Lab",
    "Principal",
    "Bio_Lab",
    "X_Infirmary",
    "Janitors_Room",
    "Library",
    "X_Bathroom_1st_Floor",
    "X_Bathroom_2nd_Floor",
    "X_Wrestling_Gym",
    "Pool",
    "Boys_Dorm",
    "classroom",
    "Trailer",
    "Art_Room",
    "Auto_Shop",
    "Auditorium",
    "Chem_Plant",
    "X_Nerd_Fortress",
    "Island_3",
    "Staff_Room",
    "X_Attic",
    "X_Funhouse",
    "GroceryStore",
    "BoxingRing",
    "Fire_Works",
    "Bike_Shop_Rich",
    "Comic_Shop_Rich",
    "Test_Area",
    "Prep_House",
    "Rich_Cloth",
    "Poor_Cloth",
    "Girls_Dorm",
    "Tenement",
    "HouseOfMirrors",
    "Asylum",
    "Barber",
    "Observatory",
    "X_IGOKart",
    "TGOKart",
    "JunkYard",
    "iLPstore",
    "Midway",
    "Hair_Salon",
    "X_Underwater",
    "X_GoKart2",
    "X_Gift_Shop",
    "Souvenir",
    "iMGRaceA",
    "iMGRaceB",
    "iMGRaceC",
    "WareHouse",
    "Freak_Show",
    "Poor_Hair",
    "iDropS",
    "X_iNerdS",
    "iJockS",
    "iPrepS",
    "iGrsrS",
    "BMXTrack",
    "X_Library2",
};

// Exact comparison without tolerance: a point is found again only by the very coordinates it was
// added with.
bool Same(const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Guards the index into lists and defaults, which have three entries each; what names the caller
// in the log.
bool ListOk(int32_t list, const char* what) {
  if (list >= 0 && list < 3) return true;
  plat::Log("%s: restart list %d refused", what, list);
  return false;
}

bool AreaOk(int32_t area, const char* what) {
  if (area >= 0) return true;
  plat::Log("%s: area %d refused", what, area);
  return false;
}

// The window includes first and excludes end, and may run past midnight: 22 to 6 accepts 23 and 5
// but refuses 6. With first equal to end the second test accepts every hour.
bool HourInWindow(int32_t hour, int32_t first, int32_t end) {
  if (first < end) return hour >= first && hour < end;
  return hour >= first || hour < end;
}

bool InZone(int32_t zone, const CVector& p) { return IsInZone(zone, p); }

// Indexed by zone number. FindRestartPoint relies on 0 being the carnival and 4 the rich zone.
const char* const kZoneTriggerNames[kZoneCount] = {"ZoneCarnival", "ZoneBusiness", "ZoneIndustrial",
                                                   "ZonePoor",     "ZoneRich",     "ZoneSchool"};

// Writes every field, so a reused slot keeps nothing of its former point. The camera position is
// unset here, which means it has to be set after the point is added.
void FillRecord(RestartPoint& r, const CVector& position, float heading, int32_t area,
                int32_t firstHour, int32_t endHour, const CVector& altPosition, float altHeading,
                int32_t altArea, int32_t interior) {
  r.position = position;
  r.heading = heading;
  r.area = area;
  r.firstHour = firstHour;
  r.endHour = endHour;
  r.altPosition = altPosition;
  r.altHeading = altHeading;
  r.altArea = altArea;
  r.interiorArea = interior;
  r.cameraPosition = kUnsetPosition;
}

CVector PlayerPosition() {
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  FindPlayerCoors(xyz);
  return CVector(xyz[0], xyz[1], xyz[2]);
}

// Without a clock it is noon.
int32_t Hour() {
  int32_t minutes = 0;
  // Whole hours by integer division: 870 minutes give 14.
  return svc::Gameplay().ClockMinutes(&minutes) ? minutes / 60 : 12;
}
bool RestartFlag(int32_t which) { return svc::Peds().PlayerRestartFlag(which); }

// altArea alone decides: anything but -1 makes the alternative spot win over the main one. The
// camera position is shared by both.
void TakeRecord(const RestartPoint& r, CGameLogic::Placement* out) {
  if (r.altArea != -1) {
    out->position = r.altPosition;
    out->heading = r.altHeading * kDegreesToRadians;
    out->area = r.altArea;
  } else {
    out->position = r.position;
    out->heading = r.heading * kDegreesToRadians;
    out->area = r.area;
  }
  out->cameraPosition = r.cameraPosition;
}

// An override has no camera of its own, so any camera position taken earlier is dropped.
void TakeOverride(const RestartOverride& o, CGameLogic::Placement* out) {
  out->position = o.position;
  out->heading = o.heading * kDegreesToRadians;
  out->area = o.area;
  out->cameraPosition = kUnsetPosition;
}
}  // namespace

bool RestartPoint::IsUsed() const { return !Same(position, kUnsetPosition); }

// Empties the points but leaves the mission overrides, the pending reason and minigameMessage
// alone. Clear drops the overrides as well.
void CGameLogic::Init() {
  for (auto& list : lists)
    for (RestartPoint& r : list) r = RestartPoint{};
  for (RestartPoint& r : defaults) r = RestartPoint{};
  spare = RestartPoint{};
  svc::Script().ReleaseRestartCallback();
  wakeUpInBed = 0;
  waiting = 0;
  placeAtGround = 0;
}

void CGameLogic::Clear() {
  arrestOverride = RestartOverride{};
  knockOutOverride = RestartOverride{};
  Init();
}

// Takes the first free slot. Order matters, because FindRestartPoint returns the first match, and
// a slot freed by a removal is filled before later ones. Duplicates are not looked for.
bool CGameLogic::AddInteriorRestartPoint(int32_t list, int32_t interiorArea,
                                         const CVector& position, float heading, int32_t area,
                                         int32_t firstHour, int32_t endHour,
                                         const CVector& altPosition, float altHeading,
                                         int32_t altArea) {
  if (!ListOk(list, "AddRestartPoint") || !AreaOk(area, "AddRestartPoint")) return false;
  // Here -1 is legal, unlike for area: it stands for no alternative spot and for a point not tied
  // to an interior.
  if (altArea < -1 || interiorArea < -1) {
    plat::Log("AddRestartPoint: area %d / %d refused", altArea, interiorArea);
    return false;
  }
  for (RestartPoint& r : lists[list]) {
    if (r.IsUsed()) continue;
    FillRecord(r, position, heading, area, firstHour, endHour, altPosition, altHeading, altArea,
               interiorArea);
    return true;
  }
  return false;
}

// The -1 puts the point into the second pass of FindRestartPoint, where it is matched by zone and
// not by area.
bool CGameLogic::AddRestartPoint(int32_t list, const CVector& position, float heading, int32_t area,
                                 int32_t firstHour, int32_t endHour, const CVector& altPosition,
                                 float altHeading, int32_t altArea) {
  return AddInteriorRestartPoint(list, -1, position, heading, area, firstHour, endHour, altPosition,
                                 altHeading, altArea);
}

// Frees the first match only; a point added twice needs two calls.
void CGameLogic::RemoveRestartPoint(int32_t list, const CVector& position) {
  if (!ListOk(list, "RemoveRestartPoint")) return;
  for (RestartPoint& r : lists[list])
    if (Same(r.position, position)) {
      r = RestartPoint{};
      return;
    }
}

// Unlike the removal this changes each matching point, but skips those tied to an interior.
void CGameLogic::SetRestartPointCameraPos(int32_t list, const CVector& position,
                                          const CVector& camera) {
  if (!ListOk(list, "SetRestartPointCameraPos")) return;
  for (RestartPoint& r : lists[list])
    if (r.interiorArea == -1 && Same(r.position, position)) r.cameraPosition = camera;
}

// There is one default per list and a new one replaces the old. The hours are stored, yet
// ChoosePlacement takes a default at any hour.
bool CGameLogic::SetDefaultPoint(int32_t list, const CVector& position, float heading, int32_t area,
                                 int32_t firstHour, int32_t endHour, const CVector& altPosition,
                                 float altHeading, int32_t altArea) {
  if (!ListOk(list, "SetDefaultPoint") || !AreaOk(area, "SetDefaultPoint")) return false;
  FillRecord(defaults[list], position, heading, area, firstHour, endHour, altPosition, altHeading,
             altArea, -1);
  return true;
}

void CGameLogic::SetDefaultCameraPos(int32_t list, const CVector& camera) {
  if (ListOk(list, "SetDefaultCameraPos")) defaults[list].cameraPosition = camera;
}

// Outranks lists and defaults in ChoosePlacement for its own reason, and stays in force over
// several restarts until it is reset.
bool CGameLogic::SetMissionOverride(bool arrest, const CVector& position, float heading,
                                    int32_t area) {
  if (!AreaOk(area, "MissionOverride")) return false;
  RestartOverride& o = arrest ? arrestOverride : knockOutOverride;
  o.set = 1;
  o.position = position;
  o.heading = heading;
  o.area = area;
  return true;
}

// Only the flags are cleared. The old positions remain but are not read while set is 0.
void CGameLogic::ResetRespawnOverrides() {
  arrestOverride.set = 0;
  knockOutOverride.set = 0;
}

// Makes two passes: first the points tied to the interior the player is in, then the others, which
// must share a zone with the player. The lowest matching slot wins, not the nearest point. A
// player outside all six zones matches nothing in the second pass, which leads the caller to the
// default.
int32_t CGameLogic::FindRestartPoint(int32_t list, int32_t hour, const CVector& player) const {
  if (list < 0 || list >= 3) return -1;
  const RestartPoint* points = lists[list];
  const int32_t area = GetCurrentArea();
  for (int32_t i = 0; i < kRestartPointCount; ++i) {
    const RestartPoint& r = points[i];
    if (r.IsUsed() && r.interiorArea != -1 && r.interiorArea == area &&
        HourInWindow(hour, r.firstHour, r.endHour))
      return i;
  }
  for (int32_t i = 0; i < kRestartPointCount; ++i) {
    const RestartPoint& r = points[i];
    if (!r.IsUsed() || r.interiorArea != -1 || !HourInWindow(hour, r.firstHour, r.endHour))
      continue;
    for (int32_t zone = 0; zone < 6; ++zone) {
      // The rich zone does not count when the point or the player is also in the carnival. A
      // player in both zones therefore is not sent to a point that lies only in the rich zone.
      if (zone == 4 && (InZone(0, r.position) || InZone(0, player))) continue;
      if (InZone(zone, r.position) && InZone(zone, player)) return i;
    }
  }
  return -1;
}

// With a mission active it fails the missions and leaves the restart reason to others; without one
// it sets the reason itself and starts the fade that Update waits for. The result is 0 on each
// path.
int32_t CGameLogic::OnPlayerDown(bool busted, bool previouslyBusted, bool asleep) {
  CMissionSlot* primary = CMissionMgr::GetPrimarySlot();
  CMissionSlot* secondary = CMissionMgr::GetSecondarySlot();
  const bool missionActive = CMissionSlot::IsActive(primary) || CMissionSlot::IsActive(secondary);
  if (!busted && previouslyBusted && !missionActive) {
    svc::Hud().ShowCompletionMessage(asleep ? "SLEEP" : "DEAD", nullptr);
    // Lets Update go on while this message is still showing; other completion messages hold it
    // back.
    minigameMessage = 1;
  }
  if (missionActive) {
    // Both slots are failed before either result is looked at. Joining the two calls with || would
    // skip the primary slot whenever the secondary one fails.
    const bool secondaryFailed =
        CMissionSlot::Fail(secondary, 0, busted, previouslyBusted, 0, busted, nullptr, asleep);
    const bool primaryFailed =
        CMissionSlot::Fail(primary, 0, busted, previouslyBusted, 0, busted, nullptr, asleep);
    if (!svc::Script().CallRestartCallback(busted)) svc::Script().ReleaseRestartCallback();
    // With the slot records of the stand-in there is no slot state to report.
    if (secondaryFailed || primaryFailed) return 0;
    return 0;
  }
  g_RestartReason = busted ? kRestartArrested : kRestartKnockedOut;
  // Holds Update until the fade has reached black, so the world is cleared and the player moved
  // out of sight.
  waiting = 1;
  TheCamera.SetFadeColour(0, 0, 0, 255);
  TheCamera.Fade(1.0f, 1, 0);
  return 0;
}

// When several flags are set, arrest wins over sleep and sleep over a knock-out. None of the four
// reasons makes Update restart on its own; they wait for a RestartPlayer call.
void CGameLogic::SetMissionRestartReason(bool arrested, bool asleep, bool knockedOut) {
  g_RestartReason = arrested     ? kRestartMissionArrested
                    : asleep     ? kRestartMissionKnockOutB
                    : knockedOut ? kRestartMissionKnockOutA
                                 : kRestartStay;
}

// Polled until its conditions hold: no front end, the fade complete, and no foreign completion
// message. The reason is left untouched until then, so nothing is lost by returning early.
void CGameLogic::Update() {
  if (CStreaming::s_frontEndFlag) return;
  if (waiting && TheCamera.GetFadeState() != 1) return;
  if (svc::Hud().CompletionMessageShowing() && !minigameMessage) return;
  const uint8_t reason = g_RestartReason;
  const bool restarting =
      reason == kRestartKnockedOut || reason == kRestartArrested || reason == kRestartSlept;
  if (restarting) {
    svc::Script().CallRestartCallback(reason == kRestartArrested);
    svc::Script().ReleaseRestartCallback();
  }
  // Falls on the first Update that finds no reason left, so the flag outlives the restart that
  // raised it by one step.
  if (wakeUpInBed && reason == kRestartNone) wakeUpInBed = 0;
  if (reason != kRestartNone) {
    const int32_t hour = Hour();
    // Covers 2:00 to 7:59, since 479 minutes still give hour 7; 1:59 and 8:00 leave the clock
    // alone.
    if (hour >= 2 && hour <= 7) svc::Gameplay().SetClockTo8();
    wakeUpInBed = 1;
  }
  if (!restarting) return;
  waiting = 0;
  CWorld::ClearArea(g_PlayerMoveRequest.position, 4000.0f, false);
  CVector unused;
  RestartPlayer(false, &unused);
  TheCamera.Reset();
}

// Starts from the player's present place, so a reason without any matching point leaves the player
// there. It may also set placeAtGround, which RestartPlayer reads and clears, so it is not a pure
// query.
CGameLogic::Placement CGameLogic::ChoosePlacement(uint8_t reason) {
  Placement out;
  out.position = PlayerPosition();
  out.heading = svc::Peds().PlayerHeading();
  out.area = GetCurrentArea();
  out.cameraPosition = kUnsetPosition;
  if (RestartFlag(0) || RestartFlag(1)) {
    TakeRecord(defaults[kRestartKnockOut], &out);
    // Changes the local copy only, and sends the switch to the knock-out case whatever the caller
    // passed, even kRestartStay.
    if (RestartFlag(1)) reason = kRestartKnockedOut;
  }
  const int32_t hour = Hour();
  const CVector player = PlayerPosition();
  switch (reason) {
    case kRestartArrested:
    case kRestartMissionArrested: {
      const int32_t i = FindRestartPoint(kRestartArrest, hour, player);
      if (arrestOverride.set)
        TakeOverride(arrestOverride, &out);
      else if (i >= 0)
        TakeRecord(lists[kRestartArrest][i], &out);
      else if (defaults[kRestartArrest].IsUsed())
        TakeRecord(defaults[kRestartArrest], &out);
      break;
    }
    case kRestartStay:
      break;
    // Sleep has no mission override. After the list and the default come the remembered wake-up
    // spot and last the ground under the player.
    case kRestartSlept: {
      const int32_t i = FindRestartPoint(kRestartAsleep, hour, player);
      CVector wake;
      float wakeHeading = 0.0f;
      if (i >= 0) {
        TakeRecord(lists[kRestartAsleep][i], &out);
      } else if (defaults[kRestartAsleep].IsUsed()) {
        TakeRecord(defaults[kRestartAsleep], &out);
      } else if (!RestartFlag(1) && svc::Peds().RememberedWakeUp(wake, wakeHeading)) {
        out.position = wake;
        out.heading = wakeHeading;
      } else if (!RestartFlag(0) && !RestartFlag(1)) {
        // Tells RestartPlayer to publish no move request; the height worked out below only reaches
        // the caller.
        placeAtGround = 1;
        // Without a ground test the player stays at its own height.
        float ground = player.z;
        svc::Peds().PedGroundHeight(player, ground);
        const float depth = svc::Peds().PlayerDepthBelowOrigin();
        // Ground at 10 and a depth of 0.5 give 11.5; x and y stay the player's.
        out.position.z = ground + 1.0f + depth;
      }
      break;
    }
    case kRestartKnockedOut:
    case kRestartMissionKnockOutA:
    case kRestartMissionKnockOutB: {
      const int32_t i = FindRestartPoint(kRestartKnockOut, hour, player);
      if (knockOutOverride.set)
        TakeOverride(knockOutOverride, &out);
      else if (i >= 0)
        TakeRecord(lists[kRestartKnockOut][i], &out);
      else if (defaults[kRestartKnockOut].IsUsed())
        TakeRecord(defaults[kRestartKnockOut], &out);
      break;
    }
    default:
      break;
  }
  return out;
}

// The placement is chosen first because the streaming purge is centred on it and because the
// reason is cleared further down. The timer stays paused throughout, so a new early return would
// have to unpause it.
int32_t CGameLogic::RestartPlayer(bool forced, CVector* position) {
  CFrameTimer::Pause();
  // A forced restart ignores the pending reason, which is still cleared below.
  const uint8_t reason = forced ? static_cast<uint8_t>(kRestartStay) : g_RestartReason;
  const Placement placement = ChoosePlacement(reason);
  // The scripts read the last respawn's argument with the saved position.
  SetSavedPositionFlag(forced);
  // Streaming and memory tidied round the new spot.
  CStreaming::FlushRequestList();
  CWorldStreaming::DeleteRwObjectsNotNear(placement.position);
  CWorldStreaming::RemoveUnusedModelsInLoadedList();
  ShowLoadingScreen(nullptr, nullptr, nullptr);
  CGame::DrasticTidyUpMemory();
  CControllerSettings::Save();
  CWorldStreaming::DeleteRwObjectsNotInArea(GetCurrentArea());
  StopAllPadVibration();
  svc::Peds().ResetPlayerForRestart(reason, forced);
  // Without this Update would start the same restart again.
  g_RestartReason = kRestartNone;
  if (!placeAtGround) {
    g_PlayerMoveRequest.position = placement.position;
    g_PlayerMoveRequest.heading = placement.heading;
    g_PlayerMoveRequest.cameraPosition = placement.cameraPosition;
    g_PlayerMoveRequest.area = placement.area;
    // Only a request: the player is moved later, by whoever reads the flag and
    // g_PlayerMoveRequest.
    g_nShouldMovePlayerMode = 1;
    SetShouldMovePlayer();
  }
  placeAtGround = 0;
  if (position) *position = placement.position;
  CFrameTimer::Unpause();
  return 0;
}

const char* GetZoneTriggerName(int32_t zone) {
  return zone >= 0 && zone < kZoneCount ? kZoneTriggerNames[zone] : "";
}

Trigger* FindZoneTrigger(const char* name) {
  return name && name[0] ? GetTriggerByIndex(FindTriggerIndexByName(name)) : nullptr;
}

// Looks the trigger up by name on each call and keeps no pointer to it between calls.
bool IsInZone(int32_t zone, const CVector& position) {
  const Trigger* t = FindZoneTrigger(GetZoneTriggerName(zone));
  return t && t->IsPointInside2D(position);
}

namespace {
// The area names by slot of a small open table: one pass over a name picks
// its slot, then one compare confirms. Where two codes share a name the
// lowest holds the slot.
struct AreaNameTable {
  // Must be a power of two, because slots are wrapped with a mask.
  static constexpr uint32_t kSlots = 256;
  // FNV-1a cut to its low bits. The cast keeps the hash the same whether char is signed or not.
  static uint32_t SlotOf(const char* text) {
    uint32_t h = 2166136261u;
    for (const char* p = text; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return h & (kSlots - 1);
  }
  // -1 marks an empty slot; other values are area codes.
  std::array<int8_t, kSlots> codes;
  AreaNameTable() {
    codes.fill(-1);
    for (int32_t i = 0; i < kAreaNameCount; ++i) {
      uint32_t s = SlotOf(kAreaNames[i]);
      // Steps on past slots held by other names and stops at an empty one or at the same name. As
      // codes are added in rising order, a repeated name keeps its lowest code.
      while (codes[s] >= 0 && std::strcmp(kAreaNames[codes[s]], kAreaNames[i]) != 0)
        s = (s + 1) & (kSlots - 1);
      if (codes[s] < 0) codes[s] = static_cast<int8_t>(i);
    }
  }
};
}  // namespace

const char* GetAreaName(int32_t code) {
  if (code < 0 || code >= kAreaNameCount) return "INVALID";
  return kAreaNames[code];
}

int32_t GetAreaCodeFromName(const char* name) {
  if (!name) return -1;
  // The music and the lamps ask by name every frame.
  static_assert(kAreaNameCount < AreaNameTable::kSlots / 2 && kAreaNameCount <= 127);
  // Built on the first call. The table is less than half full, so a search for an unknown name
  // always reaches an empty slot and ends.
  static const AreaNameTable table;
  for (uint32_t s = AreaNameTable::SlotOf(name); table.codes[s] >= 0;
       s = (s + 1) & (AreaNameTable::kSlots - 1))
    if (std::strcmp(kAreaNames[table.codes[s]], name) == 0) return table.codes[s];
  return -1;
}

// The cases are indices into kAreaNames; an unknown code counts as an interior.
bool IsExteriorArea(int32_t code) {
  switch (code) {
    case 0:
    case 1:
    case 22:
    case 31:
    case 42:
    case 43:
      return true;
    default:
      return false;
  }
}

// Differs from Clear in that it leaves the script callback alone, and also resets the message
// flag, the reason and the move request.
void ResetGameLogicState() {
  g_GameLogic.arrestOverride = RestartOverride{};
  g_GameLogic.knockOutOverride = RestartOverride{};
  for (auto& list : g_GameLogic.lists)
    for (RestartPoint& r : list) r = RestartPoint{};
  for (RestartPoint& r : g_GameLogic.defaults) r = RestartPoint{};
  g_GameLogic.spare = RestartPoint{};
  g_GameLogic.wakeUpInBed = g_GameLogic.waiting = g_GameLogic.placeAtGround =
      g_GameLogic.minigameMessage = 0;
  g_RestartReason = 0;
  g_PlayerMoveRequest = PlayerMoveRequest{};
}
