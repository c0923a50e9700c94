/*
 * Turns the text of HANDLING.CFG into per-vehicle records and computes the engine's pull from
 * them. LoadHandlingData reads the file and LoadHandlingText parses it line by line into a scratch
 * manager, deriving each record as its line is read; the result replaces the live object only when
 * the end line is found. The derived gear table then answers GetDriveAcceleration and
 * GetGearedDriveAcceleration. Speeds and accelerations are in units per step, not the file's
 * units, once a record has been derived.
 */
#include "vehicles/handling_manager.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "vehicles/handling_ids.h"
#include "vehicles/vehicle.h"

#define HANDLING_NAME_ROW(id, name) name,
// A row's index is its handling id, so the lookups below return the row number directly.
const char kHandlingNames[kHandlingIdCount][kHandlingNameSlot] = {
    HANDLING_ID_LIST(HANDLING_NAME_ROW)};
#undef HANDLING_NAME_ROW

HandlingManager gHandlingManager;

namespace {

// Worked out once from 50 steps a second, as the table's units are.
const float kAccelerationScale = 1.0f / (50.0f * 50.0f);
// From kilometres an hour to metres a step: 180 becomes 50 metres a second, then 1.0.
const float kSpeedScale = (1000.0f / 3600.0f) / 50.0f;
// A top speed beyond this (per step) would make the attainable-speed search run for ages or,
// past float precision, for ever.
constexpr float kMaxTopSpeedPerStep = 1000.0f;
// The highest token read is number 33 on a plain line, so 40 leaves room to spare.
constexpr int32_t kMaxTokens = 40;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The pointers lead into the storage given to SplitLine, so they hold only until the next line is
// split.
struct Tokens {
  const char* text[kMaxTokens];
  uint32_t length[kMaxTokens];
  int32_t count = 0;
};

// Splits a line on spaces and tabs; tokens past the table's last are not kept.
void SplitLine(const char* line, uint32_t size, Tokens& out, char (*storage)[64]) {
  // The storage needs kMaxTokens rows, since a token is copied to the row of its own number.
  out.count = 0;
  uint32_t i = 0;
  while (i < size) {
    while (i < size && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= size) break;
    const uint32_t start = i;
    while (i < size && line[i] != ' ' && line[i] != '\t') ++i;
    if (out.count < kMaxTokens) {
      // Numbers are read from a terminated copy; a longer token is cut to the slot.
      uint32_t n = i - start;
      if (n > 63) n = 63;
      std::memcpy(storage[out.count], line + start, n);
      storage[out.count][n] = '\0';
      out.text[out.count] = storage[out.count];
      out.length[out.count] = n;
      ++out.count;
    }
  }
}

float ReadFloat(const char* t) { return std::strtof(t, nullptr); }
// Values beyond 32 bits stick at the limit instead of wrapping: 9999999999 reads as INT32_MAX.
// Text that is no number reads as 0.
int32_t ReadInt(const char* t) {
  const long long v = std::strtoll(t, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
uint32_t ReadHex(const char* t) {
  // The mask keeps 32 bits where unsigned long is wider.
  return static_cast<uint32_t>(std::strtoul(t, nullptr, 16) & 0xFFFFFFFFul);
}

// Copies plain-line tokens 1-33 into the record; fewer tokens leave the rest as they were.
void ReadPlainTokens(const Tokens& tk, HandlingRecord& r) {
  // Token 0 is the handling name, so the values start at 1.
  for (int32_t i = 1; i < tk.count && i <= 33; ++i) {
    const char* t = tk.text[i];
    switch (i) {
      case 1:
        r.mass = ReadFloat(t);
        break;
      case 2:
        r.width = ReadFloat(t);
        break;
      case 3:
        r.length = ReadFloat(t);
        break;
      case 4:
        r.height = ReadFloat(t);
        break;
      case 5:
      case 6:
      case 7:
        r.centreOfMass[i - 5] = ReadFloat(t);
        break;
      case 8:
        r.buoyancyPercentage = static_cast<uint8_t>(ReadInt(t));
        break;
      case 9:
        r.value9 = ReadFloat(t);
        break;
      case 10:
        r.traction = ReadFloat(t);
        break;
      case 11:
        r.traction11 = ReadFloat(t);
        break;
      case 12:
        // PlainLineFits has already refused a negative count or one above kMaxHandlingGears.
        r.gearTable.gearCount = static_cast<uint8_t>(ReadInt(t));
        break;
      case 13:
        r.gearTable.topSpeed = ReadFloat(t);
        break;
      case 14:
        // InitialiseHandlingRecord scales this further: 10 in the file is 4 here and 0.0016 per
        // step after that.
        r.gearTable.acceleration = ReadFloat(t) * 0.4f;
        break;
      case 15:
        r.gearTable.driveType = t[0];
        break;
      case 16:
        r.gearTable.engineType = t[0];
        break;
      case 17:
        r.brakingDeceleration = ReadFloat(t);
        break;
      case 18:
        r.value18 = ReadFloat(t);
        break;
      case 19:
        r.flag19 = ReadInt(t) != 0 ? 1 : 0;
        break;
      case 20:
        r.steeringLock = ReadFloat(t);
        break;
      case 21:
        r.value21 = ReadFloat(t);
        break;
      case 22:
        r.value22 = ReadFloat(t);
        break;
      case 23:
        r.value23 = ReadFloat(t);
        break;
      case 24:
        r.collisionDamageFactor = ReadFloat(t);
        break;
      case 25:
        r.value25 = ReadInt(t);
        break;
      case 26:
        r.wheelTravelUpper = ReadFloat(t);
        break;
      case 27:
        r.wheelTravelLower = ReadFloat(t);
        break;
      case 28:
        r.value28 = ReadFloat(t);
        break;
      case 29:
        r.traction29 = ReadFloat(t);
        break;
      case 30:
        r.flags = ReadHex(t);
        // The low byte goes to the gear table too, where GetGearedDriveAcceleration picks its
        // factor by the two lowest bits.
        r.gearTable.flags = static_cast<uint8_t>(r.flags & 0xFF);
        break;
      case 31:
        r.frontLightType = static_cast<uint8_t>(ReadInt(t));
        break;
      case 32:
        r.rearLightType = static_cast<uint8_t>(ReadInt(t));
        break;
      case 33:
        r.value33 = ReadFloat(t);
        break;
      default:
        break;
    }
  }
}

// Whether a plain line's values can be derived without a hang or a gear table overrun;
// logs the reason once when not.
bool PlainLineFits(const Tokens& tk, int32_t lineNumber) {
  // Token 12 exists only when the count is above 12. A value the line does not have is not
  // checked.
  if (tk.count > 12) {
    const int32_t gears = ReadInt(tk.text[12]);
    if (gears < 0 || gears > kMaxHandlingGears) {
      plat::Log("HANDLING.CFG line %d: %d gears, more than %d; line ignored", lineNumber, gears,
                kMaxHandlingGears);
      return false;
    }
  }
  if (tk.count > 13) {
    const float top = ReadFloat(tk.text[13]) * kSpeedScale;
    // Written as a negated comparison so that a NaN, which strtof can return, is refused as well.
    // The limit of 1000 per step is 180000 in the file's units.
    if (!(std::fabs(top) <= kMaxTopSpeedPerStep)) {
      plat::Log("HANDLING.CFG line %d: top speed '%s' is out of range; line ignored", lineNumber,
                plat::PrintableName(tk.text[13]).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

// The object is cleared and copied as raw bytes here and in LoadHandlingText, so it and its
// records must stay plain data: no virtual methods and no members that own memory.
HandlingManager::HandlingManager() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void ResetHandlingManager() {
  std::memset(static_cast<void*>(&gHandlingManager), 0, sizeof(gHandlingManager));
}

void HandlingManager::Initialise() {
  // The load's result is not passed on; after a failure the table keeps what it had.
  LoadHandlingData();
  tyreForceConstant = 0.9f;
}

// Needs the whole name to match, unlike FindIdByPrefix. Null or an unknown name gives
// kHandlingIdCount, which GetRecord answers with null.
int32_t HandlingManager::GetHandlingId(const char* name) {
  if (!name) return kHandlingIdCount;
  for (int32_t id = 0; id < kHandlingIdCount; ++id)
    if (std::strncmp(kHandlingNames[id], name, kHandlingNameSlot) == 0) return id;
  return kHandlingIdCount;
}

int32_t HandlingManager::FindIdByPrefix(const char* token, const char (*table)[kHandlingNameSlot],
                                        int32_t slotSize, int32_t count) {
  (void)slotSize;  // the slots are the table's rows
  for (int32_t i = 0; i < count; ++i) {
    const char* name = table[i];
    // Only the table name's own length is compared, so a token may carry extra characters: "ABCD"
    // matches a row "ABC". The first match wins, so a short name must not stand before a longer
    // one that begins with it, and an empty row would match every token.
    const size_t n = strnlen(name, kHandlingNameSlot);
    if (std::strncmp(token, name, n) == 0) return i;
  }
  return count;
}

// Scales in place, so it must run once on freshly read values; a second run would scale them
// again. The order matters as well: the speed search needs the scaled acceleration and top speed,
// and SetUp needs both final speeds.
void HandlingManager::InitialiseHandlingRecord(HandlingRecord& r) {
  HandlingGearTable& g = r.gearTable;
  g.acceleration *= kAccelerationScale;
  g.topSpeed *= kSpeedScale;
  r.brakingDeceleration *= kAccelerationScale;

  // The turning inertia of a flat box: mass 1200, width 2 and length 4 give 20 * 1200 / 12 = 2000.
  r.turnMass = (r.width * r.width + r.length * r.length) * r.mass / 12.0f;
  // Very light records get five times as much, so 2 becomes 10.
  if (r.turnMass < 10.0f) r.turnMass *= 5.0f;
  r.inverseMass = 1.0f / r.mass;
  // A smaller percentage gives more lift: mass 1000 at 50 percent gives 16, at 25 percent 32.
  r.buoyancy = r.mass * 0.008f * 100.0f / static_cast<float>(r.buoyancyPercentage);
  // A mass of 2000 leaves the factor as it was; half that mass doubles it.
  r.collisionDamageFactor = r.collisionDamageFactor * 2000.0f / r.mass;

  // The top speed drag lets the engine reach: the search stops at the first speed whose drag
  // no longer exceeds a sixth of the acceleration.
  const float k = 0.5f * r.width * r.height / r.mass;
  // This is the acceleration before the drive type divides it further down.
  const float a = g.acceleration / 6.0f;
  float v = g.topSpeed;
  if (std::fabs(v) <= kMaxTopSpeedPerStep) {
    while (v > 0.0f) {
      // The speed drops before the first test, so the result is at least 0.01 under the scaled
      // speed: 1.0 ends at 0.99 or lower. Once v reaches 0 or just under, the loop ends whatever
      // the drag is.
      v -= 0.01f;
      const float drag = v - v / (1.0f + k * v * v);
      // The negated form also ends the search when the drag is NaN.
      if (!(drag > a)) break;
    }
  }
  g.topSpeed = v;

  // Bikes get a fixed reverse speed. Others get 35 percent of the top speed, held to -0.2: a top
  // speed of 0.5 gives -0.175, while 1.0 gives -0.35 and is cut to -0.2.
  if (r.id >= kFirstBikeHandlingId && r.id <= kLastBikeHandlingId) {
    g.reverseTopSpeed = -0.1f;
  } else {
    g.reverseTopSpeed = -0.35f * g.topSpeed;
    if (g.reverseTopSpeed < -0.2f) g.reverseTopSpeed = -0.2f;
  }
  // Must follow the search above, which works with the undivided value.
  g.acceleration *= g.driveType == '4' ? 0.25f : 0.5f;
  g.SetUp();
}

void HandlingManager::InitialiseBikeHandlingRecord(BikeHandlingRecord& record) {
  // Tokens 6, 12 and 13 are angles kept as sines; token 7 an angle kept in radians.
  for (int32_t token : {6, 12, 13})
    record.values[token - 2] = std::sin(record.values[token - 2] * kDegToRad);
  // Values start at token 2, after the marker and the name, hence the offset. The conversions are
  // in place, so they too run once per line read.
  record.values[7 - 2] *= kDegToRad;
}

// Spaces the gears evenly up to topSpeed. With a top speed of 1.0 and 5 gears, gear 1 tops out at
// 0.2 and changes up at 0.19, while gear 2 changes down at 0.084. The gap between those two speeds
// keeps the gear from flicking back and forth.
void HandlingGearTable::SetUp() {
  // Gear 1 measures its step from gears[0].topSpeed, which must be 0 during the loop. That is why
  // the table is cleared first and the reverse gear filled in last.
  std::memset(gears, 0, sizeof(gears));
  const int32_t n = gearCount > kMaxHandlingGears ? kMaxHandlingGears : gearCount;
  const float v = topSpeed;
  for (int32_t i = 1; i <= n; ++i) {
    gears[i].topSpeed = v * static_cast<float>(i) * (1.0f / static_cast<float>(n));
    if (i < n) {
      const float d = gears[i].topSpeed - gears[i - 1].topSpeed;
      gears[i + 1].changeDownSpeed = gears[i - 1].topSpeed + d * 0.42f;
      gears[i].changeUpSpeed = gears[i - 1].topSpeed + d * 0.95f;
    } else {
      // The last gear has no next one, so its change-up speed is just the top speed.
      gears[i].changeUpSpeed = v;
    }
  }
  // Gear 0 is reverse. Its change-up speed and the change-down speed of gear 1 meet at -0.01, just
  // below standstill.
  gears[0].topSpeed = reverseTopSpeed;
  gears[0].changeDownSpeed = reverseTopSpeed;
  gears[0].changeUpSpeed = -0.01f;
  gears[1].changeDownSpeed = -0.01f;
}

HandlingRecord* HandlingManager::GetRecord(int32_t id) {
  // The bound takes in kHandlingIdCount itself, so a failed GetHandlingId can be passed straight
  // in.
  return id >= 0 && id < kHandlingIdCount ? &records[id] : nullptr;
}

BikeHandlingRecord* HandlingManager::GetBikeRecord(int32_t id) {
  if (id < kFirstBikeHandlingId || id > kLastBikeHandlingId) return nullptr;
  // Bike records have their own array, counted from the first bike id.
  return &bikeRecords[id - kFirstBikeHandlingId];
}

const BoatHandlingRecord* HandlingManager::GetBoatRecord(int32_t id) const {
  if (id < kFirstBoatHandlingId || id > kLastBoatHandlingId) return nullptr;
  return &boatRecords[id - kFirstBoatHandlingId];
}

bool HandlingManager::LoadHandlingData() {
  static char buffer[kHandlingFileCapacity];
  char path[64];
  std::snprintf(path, sizeof(path), "Config\\%s", "HANDLING.CFG");
  const int64_t size = FileGetSize(path);
  if (size < 0) {
    plat::Log("HANDLING.CFG: not found; the handling table stays empty");
    return false;
  }
  // A file of exactly the capacity is refused too, so one byte of the buffer stays free.
  if (size >= static_cast<int64_t>(kHandlingFileCapacity)) {
    plat::Log("HANDLING.CFG: %lld bytes, more than the %u it may hold; not loaded",
              static_cast<long long>(size), kHandlingFileCapacity - 1);
    return false;
  }
  const int32_t read = FileLoadWhole(path, buffer, kHandlingFileCapacity, "rb");
  if (read < 0) {
    plat::Log("HANDLING.CFG: cannot be read; the handling table stays empty");
    return false;
  }
  return LoadHandlingText(buffer, static_cast<uint32_t>(read));
}

bool HandlingManager::LoadHandlingText(const char* text, uint32_t size) {
  // Lines go to a copy first: a file without its end line changes nothing.
  static HandlingManager scratch;
  // Starting from the live object means that records the file does not mention, and
  // tyreForceConstant, come through the copy back unchanged.
  std::memcpy(static_cast<void*>(&scratch), static_cast<const void*>(this), sizeof(scratch));
  static char storage[kMaxTokens][64];
  Tokens tk;
  bool ended = false;
  int32_t lineNumber = 0;
  uint32_t pos = 0;
  while (pos < size && text[pos] != '\0') {
    // A line runs to its LF; a CR before the LF is not part of it. LF alone is taken too.
    uint32_t end = pos;
    while (end < size && text[end] != '\n' && text[end] != '\0') ++end;
    const uint32_t next = end < size && text[end] == '\n' ? end + 1 : end;
    uint32_t length = end - pos;
    if (length > 0 && text[pos + length - 1] == '\r') --length;
    const char* line = text + pos;
    // Always moves forward: if the next line began where this one did, parsing would jump to the
    // end instead of looping.
    pos = next == pos ? size : next;
    ++lineNumber;
    // Tested before the skip below, which would take it for an ordinary ';' line. The match is
    // exact, so a trailing space spoils it, and nothing after this line is read.
    if (length == 8 && std::memcmp(line, ";the end", 8) == 0) {
      ended = true;
      break;
    }
    if (length == 0 || line[0] == ';' || line[0] == '$') continue;
    SplitLine(line, length, tk, storage);
    if (tk.count == 0) continue;
    // The marker must be a token of its own, with the name as token 1 and the values from token 2
    // on.
    if (line[0] == '!') {
      if (tk.count < 2) continue;
      const int32_t id =
          FindIdByPrefix(tk.text[1], kHandlingNames, kHandlingNameSlot, kHandlingIdCount);
      BikeHandlingRecord* bike = scratch.GetBikeRecord(id);
      if (!bike) {
        plat::Log("HANDLING.CFG line %d: '%s' is no two-wheeler; line ignored", lineNumber,
                  plat::PrintableName(tk.text[1]).c_str());
        continue;
      }
      bike->id = id;
      // Tokens 2 to 23 fill values 0 to 21.
      for (int32_t i = 2; i < tk.count && i <= 23; ++i) bike->values[i - 2] = ReadFloat(tk.text[i]);
      InitialiseBikeHandlingRecord(*bike);
    } else if (line[0] == '%') {
      if (tk.count < 2) continue;
      int32_t id = FindIdByPrefix(tk.text[1], kHandlingNames, kHandlingNameSlot, kHandlingIdCount);
      // A name that is not a boat's is not refused: the line goes to the first boat record.
      if (id < kFirstBoatHandlingId || id > kLastBoatHandlingId) id = kFirstBoatHandlingId;
      BoatHandlingRecord& boat = scratch.boatRecords[id - kFirstBoatHandlingId];
      boat.id = id;
      for (int32_t i = 2; i < tk.count && i <= 15; ++i) {
        // Tokens 2 to 8 go to slots 0 to 6, token 15 to slot 7, and tokens 9 to 14 to slots 8 to
        // 13.
        const int32_t slot = i <= 8 ? i - 2 : (i == 15 ? 7 : i - 1);
        boat.values[slot] = ReadFloat(tk.text[i]);
      }
    } else {
      const int32_t id =
          FindIdByPrefix(tk.text[0], kHandlingNames, kHandlingNameSlot, kHandlingIdCount);
      if (id >= kHandlingIdCount) {
        plat::Log("HANDLING.CFG line %d: '%s' is not a handling name; line ignored", lineNumber,
                  plat::PrintableName(tk.text[0]).c_str());
        continue;
      }
      // Checked before the record is touched, so a refused line leaves it as it was.
      if (!PlainLineFits(tk, lineNumber)) continue;
      HandlingRecord& r = scratch.records[id];
      // Set before the record is derived, because the bike's reverse speed is chosen by id.
      r.id = id;
      ReadPlainTokens(tk, r);
      InitialiseHandlingRecord(r);
    }
  }
  if (!ended) {
    plat::Log("HANDLING.CFG: no ';the end' line; not loaded");
    return false;
  }
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&scratch), sizeof(scratch));
  return true;
}

// --- Drive acceleration ------------------------------------------------------------------------

namespace {

// The bike race, the one minigame that lets drivers past their top speed, is not built: no
// race runs.
bool InRaceMode() { return false; }

bool DrivenByPlayer(const CVehicle* vehicle) {
  // Seat 0 is the driver's. An empty seat or a null vehicle counts as not driven by the player.
  const CPed* driver = vehicle ? vehicle->GetOccupant(0) : nullptr;
  return driver && driver->IsPlayer();
}

// Steps 1-4: false when the routine answers 0 at once.
bool DriveAllowed(HandlingGearTable& g, float gas, float forwardSpeed, const CVehicle* vehicle,
                  float speedMultiplier, float speedCap, bool race) {
  // Already faster backwards than reverse allows, with the gas still pulling that way.
  if (forwardSpeed < g.reverseTopSpeed && gas < 0.0f) return false;
  if (gas > 0.0f && !race) {
    if (forwardSpeed > g.topSpeed * speedMultiplier) return false;
    // The cap binds the player alone; the scaled top speed above binds every driver.
    if (forwardSpeed > speedCap && DrivenByPlayer(vehicle)) return false;
  }
  // Updated only when drive is allowed; a refused call leaves the earlier speed in place.
  g.currentSpeed = forwardSpeed;
  return true;
}

// Steps 5-10, with the gear factor scaling the pull.
float DriveFrom(const HandlingGearTable& g, float gas, float forwardSpeed, CVehicle* vehicle,
                float slopeFactor, float speedMultiplier, bool race, float gearFactor) {
  float target = g.topSpeed;
  if (vehicle && vehicle->vehicleKind == kVehicleKindCar && race && vehicle->GetOccupant(0) &&
      !DrivenByPlayer(vehicle))
    target = 10.0f * g.topSpeed;
  target *= speedMultiplier;
  // The pull fades evenly as the speed nears the target. With a target of 1.0 and an acceleration
  // of 0.0008, standstill gives 0.0008 and a speed of 0.25 gives 0.0006.
  float f = (target - forwardSpeed) * g.acceleration * gearFactor;
  // Divides only by a target that is not 0.
  if (std::fabs(target) > 0.0f) f /= std::fabs(target);
  const float dt = CFrameTimer::m_timeStep;
  float r = std::fabs(forwardSpeed) < std::fabs(target) || race ? gas * f * dt : 0.0f;
  // Without a vehicle there is no multiplier and no slope to apply.
  if (!vehicle) return r;
  r *= vehicle->accelerationMultiplier;
  const CMatrix& m = vehicle->GetMatrix();
  // How steeply the nose points up; level or downhill gets no help below.
  const float u = m.forward.z;
  if (slopeFactor > 0.0f && u > 0.01f) {
    const float gravity = vehicle->GetGravity();
    // Under gas, or on a bike with a hop request, the full slope share is added to offset gravity
    // on the climb. Rolling forwards with the gas released gets a tenth of it, and braking or
    // reversing gets none.
    if (gas > 0.1f || (vehicle->vehicleKind == kVehicleKindBike && vehicle->HopRequest() > 0.01f))
      return r + gravity * u * slopeFactor * dt;
    if (gas > -0.01f && DotProduct(vehicle->moveSpeed, m.forward) > 0.005f)
      return r + gravity * slopeFactor * 0.1f * u * dt;
  }
  return r;
}

}  // namespace

float HandlingGearTable::GetDriveAcceleration(float gas, float forwardSpeed, CVehicle* vehicle,
                                              float slopeFactor, float speedMultiplier,
                                              float speedCap) {
  const bool race = InRaceMode();
  if (!DriveAllowed(*this, gas, forwardSpeed, vehicle, speedMultiplier, speedCap, race))
    return 0.0f;
  return DriveFrom(*this, gas, forwardSpeed, vehicle, slopeFactor, speedMultiplier, race, 1.0f);
}

// The gear belongs to the caller and is updated in place, so the same variable must be passed on
// each call for changes to carry over.
float HandlingGearTable::GetGearedDriveAcceleration(float gas, uint8_t& gear, float forwardSpeed,
                                                    CVehicle* vehicle, float slopeFactor,
                                                    float speedMultiplier, float speedCap) {
  const bool race = InRaceMode();
  const int32_t n = gearCount > kMaxHandlingGears ? kMaxHandlingGears : gearCount;
  // Comes before the first use of gears[gear], which a gear beyond the table would overrun.
  if (gear > n) gear = static_cast<uint8_t>(n);
  // Each change starts the routine again; a gear moves at most n times each way.
  for (int32_t pass = 0; pass <= 2 * kMaxHandlingGears + 1; ++pass) {
    if (!DriveAllowed(*this, gas, forwardSpeed, vehicle, speedMultiplier, speedCap, race))
      return 0.0f;
    // Leaving reverse takes positive gas, and entering it below takes negative gas, so a vehicle
    // rolling slowly through 0 does not switch by itself.
    if (gear < n && forwardSpeed > gears[gear].changeUpSpeed && (gear != 0 || gas > 0.0f)) {
      ++gear;
      continue;
    }
    if (forwardSpeed < gears[gear].changeDownSpeed && gear != 0 && (gear != 1 || gas < 0.0f)) {
      --gear;
      continue;
    }
    break;
  }
  float factor = 1.0f;
  // A single gear keeps factor 1, which also avoids dividing by n - 1 = 0 below.
  if (n != 1) {
    if (gear == 0) {
      factor = 2.0f;
    } else {
      // Whole-number division, so k is 0 in every forward gear but the last, where it is 1. With 5
      // gears and neither flag set, gears 1 to 4 pull with factor 3 and gear 5 with factor 1.
      const int32_t k = (gear - 1) / (n - 1);
      const float m = static_cast<float>(1 - k);
      if (flags & 1)
        factor = 1.0f + 3.0f * m * m;
      else if (flags & 2)
        factor = 1.0f + 2.5f * m * m;
      else
        factor = 1.0f + 2.0f * m * m;
    }
  }
  return DriveFrom(*this, gas, forwardSpeed, vehicle, slopeFactor, speedMultiplier, race, factor);
}
