/*
 * Builds the template clump of a car or bike and makes instances with extras and colours from it.
 * SetClump needs the class, wheel model and wheel scale filled in first: it records dummy
 * positions, moves extras out of the clump, merges each body part onto one frame and hangs wheels
 * on the wheel frames. CreateInstance then clones the clump and adds back up to two extras, picked
 * by weather and extrasRule or forced through g_VehicleExtras. LoadVehicleColours fills the shared
 * colour table and the pairs of the vehicles it lists, from which the colour choosers pick and
 * SetVehicleColour paints.
 */
#include "world/models/vehicle_model_info.h"
#include "services/world_service.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/file_buffer.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/animation_service.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"

VehicleExtrasChoice g_VehicleExtras;
uint8_t CVehicleModelInfo::ms_colourTable[kColourTableSize][4] = {};

namespace {

// Bits combined in a table row's flags: door_rf_dummy's 0x5052 is kFrontDoor, kDoorPart, kRight,
// kDoor and kBodyPart.
enum : uint32_t {
  kNoId = 0x1,
  kBodyPart = 0x2,
  kWheel = 0x4,
  kPosition = 0x8,
  kDoor = 0x10,
  kLeft = 0x20,
  kRight = 0x40,
  kFront = 0x80,
  kRear = 0x100,
  kExtra = 0x200,
  kGroup = 0x400,
  kWindscreen = 0x800,
  kDoorPart = 0x1000,
  kRearDoor = 0x2000,
  kFrontDoor = 0x4000,
};

// In a kPosition row the id is an index into dummyPositions, in a part or wheel row a frame id, so
// the numbers overlap: ped_frontseat and wheel_rm_dummy are both 2. The null name ends the loops
// in SetClump.
const FrameIdRecord kCarComponents[] = {
    {"wheel_rf_dummy", 1, 0x44},
    {"wheel_rm_dummy", 2, 0x44},
    {"wheel_rb_dummy", 3, 0x44},
    {"wheel_lf_dummy", 4, 0x24},
    {"wheel_lm_dummy", 5, 0x24},
    {"wheel_lb_dummy", 6, 0x24},
    {"bump_front_dummy", 7, 0x82},
    {"bonnet_dummy", 17, 0x2},
    {"wing_rf_dummy", 9, 0x2},
    {"wing_rr_dummy", 10, 0x42},
    {"door_rf_dummy", 11, 0x5052},
    {"door_rr_dummy", 12, 0x3152},
    {"wing_lf_dummy", 13, 0x2},
    {"wing_lr_dummy", 14, 0x22},
    {"door_lf_dummy", 15, 0x5032},
    {"door_lr_dummy", 16, 0x3132},
    {"boot_dummy", 18, 0x102},
    {"bump_rear_dummy", 8, 0x102},
    {"windscreen_dummy", 19, 0xc82},
    {"ped_frontseat", 2, 0x9},
    {"ped_backseat", 3, 0x9},
    {"headlights", 0, 0x9},
    {"taillights", 1, 0x9},
    {"enter_exit", 4, 0x9},
    {"exhaust", 6, 0x9},
    {"Siren_blue", 7, 0x9},
    {"Siren_red", 8, 0x9},
    {"Siren_sound", 9, 0x9},
    {"extra1", 0, 0x601},
    {"extra2", 0, 0x601},
    {"extra3", 0, 0x601},
    {"extra4", 0, 0x601},
    {"extra5", 0, 0x601},
    {"extra6", 0, 0x601},
    {nullptr, 0, 0},
};

// No bike row carries kBodyPart, kWheel or kDoor, so the second pass of SetClump changes nothing
// for a bike.
const FrameIdRecord kBikeComponents[] = {
    {"chassis_dummy", 1, 0x0}, {"forks_front", 2, 0x0},   {"forks_rear", 3, 0x0},
    {"wheel_front", 4, 0x0},   {"wheel_rear", 5, 0x0},    {"mudguard", 6, 0x0},
    {"handlebars", 7, 0x0},    {"ped_frontseat", 2, 0x9}, {"ped_backseat", 3, 0x9},
    {"headlights", 0, 0x9},    {"taillights", 1, 0x9},    {"exhaust", 6, 0x9},
    {"Siren_blue", 7, 0x9},    {"Siren_red", 8, 0x9},     {"Siren_sound", 9, 0x9},
    {"extra1", 0, 0x601},      {"extra2", 0, 0x601},      {"extra3", 0, 0x601},
    {"extra4", 0, 0x601},      {"extra5", 0, 0x601},      {"extra6", 0, 0x601},
    {nullptr, 0, 0},
};

// Wheel numbers 0-3 to component ids.
constexpr int32_t kWheelIds[4] = {4, 6, 1, 3};

// Front, rear, left and right exclude one another in the result, and rear counts only without a
// side. So door_rr_dummy, 0x3152, gives 256 + 8 + 512 = 776 with no rear bit, while
// windscreen_dummy, 0xc82, gives 128 + 16 + 64 = 208.
uint32_t RenderFlagsFor(uint32_t flags) {
  uint32_t r = 0;
  if (flags & kWindscreen) r |= 128;
  if (flags & kDoorPart) r |= 256;
  if (flags & kFront)
    r |= 16;
  else if ((flags & kRear) && !(flags & (kLeft | kRight)))
    r |= 32;
  else if (flags & kLeft)
    r |= 4;
  else if (flags & kRight)
    r |= 8;
  if (flags & kRearDoor)
    r |= 512;
  else if (flags & kFrontDoor)
    r |= 1024;
  if (flags & kGroup) r |= 64;
  return r;
}

// Walks up the parent links; top counts as part of its own subtree, and a null frame is in none.
bool InSubtree(const RwTransformFrame* frame, const RwTransformFrame* top) {
  for (const RwTransformFrame* f = frame; f; f = f->parent)
    if (f == top) return true;
  return false;
}

void ApplyRenderFlags(RwClumpModel* clump, const RwTransformFrame* frame, uint32_t flags) {
  for (RwMeshInstance* atomic : clump->atomics)
    if (atomic->frame == frame) atomic->flags |= flags;
}

// Atomics hanging in a subtree that is about to go are destroyed with it,
// so none is left pointing at a deleted frame.
void DestroyAtomicsIn(RwClumpModel* clump, const RwTransformFrame* top) {
  // The walk runs over a copy of the list, so it holds even if destroying an atomic alters the
  // clump's own list.
  const std::vector<RwMeshInstance*> atomics = clump->atomics;
  for (RwMeshInstance* atomic : atomics)
    if (InSubtree(atomic->frame, top)) RwMeshInstance::Destroy(atomic);
}

int32_t WeatherType() { return svc::Gameplay().WeatherType(); }

// Nibble R(0, n) of a rule half, counted from the low end among the three.
int32_t PickNibble(uint32_t half) {
  int32_t n = 0;
  // A nibble of 15 marks an unused place. For 0xF42 two are used, so the pick is place 0 or 1 and
  // the result 2 or 4; the pick counts places from the low end, and landing on a 15 gives -1.
  for (int i = 0; i < 3; ++i)
    if (((half >> (4 * i)) & 0xF) != 15) ++n;
  if (n == 0) return -1;
  int32_t pick = RandomInRange(0, n);
  if (pick < 0) pick = 0;
  if (pick > 2) pick = 2;
  const int32_t value = static_cast<int32_t>((half >> (4 * pick)) & 0xF);
  return value == 15 ? -1 : value;
}
}  // namespace

// Each parent scales the point, then rotates it as a row vector, then adds its translation. A
// frame at (1, 0, 0) under an unrotated parent with scale 2 and translation (0, 0, 5) ends at (2,
// 0, 5). The frame's own rotation and scale play no part.
CVector CVehicleModelInfo::PositionBelowRoot(const RwTransformFrame* frame,
                                             const RwTransformFrame* root) {
  CVector p = frame->transform.translation;
  for (const RwTransformFrame* f = frame->parent; f && f != root; f = f->parent) {
    const RwTransform& t = f->transform;
    const float x = p.x * t.scale, y = p.y * t.scale, z = p.z * t.scale;
    p = CVector(
        x * t.rotation[0][0] + y * t.rotation[1][0] + z * t.rotation[2][0] + t.translation.x,
        x * t.rotation[0][1] + y * t.rotation[1][1] + z * t.rotation[2][1] + t.translation.y,
        x * t.rotation[0][2] + y * t.rotation[1][2] + z * t.rotation[2][2] + t.translation.z);
  }
  return p;
}

// The upper bound b is excluded, and b - 1 comes back only when the draw equals kCRandMax. Callers
// rule out an empty range first, because with a == b the top draw would give a - 1. The product is
// taken in 64 bits so a wide range cannot overflow it.
int32_t RandomInRange(int32_t a, int32_t b) {
  return a +
         static_cast<int32_t>(static_cast<int64_t>(plat::CRand()) * (b - a - 1) / plat::kCRandMax);
}

CVehicleModelInfo::~CVehicleModelInfo() { DestroyExtras(); }

void CVehicleModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  // Cleared before the load, so a vehicle whose description fails to load has no seat socket left
  // from an earlier name.
  seatSocket = -1;
  if (!LoadDescription("models\\vehicles\\", name)) return;
  static const HashID kSeat = ComputeNameHash("Seat");
  seatSocket = svc::Animation().ModelSocketIndex(amModel, kSeat);
}

void CVehicleModelInfo::SetAnimGroup(const char* name) {
  // A missing name or "null" in any letter case leaves the current group as it is.
  if (!name || strcasecmp(name, "null") == 0) return;
  animGroup = svc::World().FindAnimGroup(name);
}

// SetClump took these atomics out of the clump, so destroying the clump does not reach them and
// they must be freed here.
void CVehicleModelInfo::DestroyExtras() {
  for (int i = 0; i < extraCount && i < kMaxExtras; ++i) {
    RwMeshInstance::Destroy(extras[i]);
    extras[i] = nullptr;
  }
  extraCount = 0;
}

void CVehicleModelInfo::DeleteRwObject() {
  DestroyExtras();
  CClumpModelInfo::DeleteRwObject();
}

// Colour pairs, current colours and the clump are not touched; only the extras are freed, before
// their count is lost.
void CVehicleModelInfo::ResetFields() {
  DestroyExtras();
  vehicleClass = -1;
  ambientType = -1;
  wheelScale = 1.0f;
  wheelModel = -1;
  handlingIndex = 0;
  doorCount = 0;
  ambientLimit = 0;
  for (CVector& p : dummyPositions) p = CVector();
  extrasRule = 0;
  bikeValue = 999.99f;
  animGroup = -1;
  seatSocket = -1;
}

// The skin argument is ignored and the base class is told not to bind one. vehicleClass picks the
// name table, and wheelModel and wheelScale are read in the second pass, so all three must be set
// before this call.
void CVehicleModelInfo::SetClump(RwClumpModel* c, bool) {
  CClumpModelInfo::SetClump(c, false);
  if (!clump) return;
  RwTransformFrame* root = RwBaseObject::GetFrame(clump);
  if (!root) return;
  for (RwMeshInstance* atomic : clump->atomics) {
    const uint32_t frameFlags = atomic->frame ? atomic->frame->flags : 0;
    if (frameFlags & (0x4 | 0x8))
      atomic->renderCallback =
          (frameFlags & 0x10) ? kVehicleRenderCallbackFlagged : kVehicleRenderCallbackPlain;
    // The two forms are marked on the atomic now, because the second pass moves atomics to the
    // part's frame and their own frame's flags can no longer be read through them. Bit 0x2 wins
    // over 0x1, and the damaged form starts hidden.
    if (frameFlags & 0x2) {
      RwMeshInstance::SetVisible(atomic, false);
      atomic->flags |= kAtomicDamaged;
    } else if (frameFlags & 0x1) {
      atomic->flags |= kAtomicIntact;
    }
  }
  // Any class other than 1, the unset -1 included, takes the car table.
  const FrameIdRecord* table = vehicleClass == 1 ? kBikeComponents : kCarComponents;
  SetFrameIds(table);

  // First pass: positions and extras, found by name.
  for (const FrameIdRecord* record = table; record->name; ++record) {
    if (!(record->flags & (kPosition | kExtra))) continue;
    RwTransformFrame* frame = FindFrameByName(root, ComputeNameHash(record->name));
    if (!frame || frame == root) continue;
    if (record->flags & kDoor) ++doorCount;
    if (record->flags & kPosition) {
      // The id comes from the table and is checked against the array's ten places before the
      // write.
      if (record->id >= 0 && record->id < kDummyCount)
        dummyPositions[record->id] = PositionBelowRoot(frame, root);
      continue;
    }
    if (extraCount >= kMaxExtras) {
      plat::Log("model %08x: more than %d extras; \"%s\" stays in the clump", nameKey, kMaxExtras,
                record->name);
      continue;
    }
    RwMeshInstance* kept = nullptr;
    // A copy, since RemoveAtomic changes the clump's list during the walk.
    const std::vector<RwMeshInstance*> atomics = clump->atomics;
    for (RwMeshInstance* atomic : atomics) {
      if (!InSubtree(atomic->frame, frame)) continue;
      // Only the first atomic directly on the extra's frame is kept. It leaves the clump at once,
      // so DestroyAtomicsIn below does not find it.
      if (!kept && atomic->frame == frame) {
        kept = atomic;
        RwClumpModel::RemoveAtomic(clump, atomic);
      }
    }
    // With no atomic on the frame itself there is no extra to keep, and the frame stays in the
    // clump.
    if (!kept) continue;
    // Other atomics under the extra's frame would be left on a frame the
    // clump no longer holds.
    DestroyAtomicsIn(clump, frame);
    // The frame leaves the clump's hierarchy and passes to the kept atomic, which from here on
    // owns it.
    RwTransformFrame::RemoveChild(frame);
    kept->ownsFrame = 1;
    kept->flags |= RenderFlagsFor(record->flags);
    // Extras are numbered in the order found, not by name: a model with only extra2 and extra4 has
    // them as 0 and 1.
    extras[extraCount++] = kept;
  }

  // Second pass: doors, body parts and wheels, found by id.
  for (const FrameIdRecord* record = table; record->name; ++record) {
    if (record->flags & (kPosition | kExtra)) continue;
    RwTransformFrame* frame = GetFrameFromId(clump, record->id);
    if (!frame || frame == root) continue;
    if (record->flags & kDoor) ++doorCount;
    if (record->flags & kBodyPart) {
      // Atomics on deeper frames move up to the part's frame first, so that deleting the child
      // frames below leaves none of them on a deleted frame.
      for (RwMeshInstance* atomic : clump->atomics)
        if (atomic->frame != frame && InSubtree(atomic->frame, frame))
          RwBaseObject::AttachToFrame(atomic, frame);
      // RemoveChild shortens the list that the loop tests, so the child must be detached before it
      // is destroyed.
      while (!frame->children.empty()) {
        RwTransformFrame* child = frame->children.back();
        RwTransformFrame::RemoveChild(child);
        RwTransformFrame::DestroyHierarchy(child);
      }
      RwTransformFrame::MarkDirty(frame);
      RwMeshInstance* intact = nullptr;
      RwMeshInstance* damaged = nullptr;
      for (RwMeshInstance* atomic : clump->atomics) {
        if (atomic->frame != frame) continue;
        if (atomic->flags & kAtomicDamaged)
          damaged = atomic;
        else if (atomic->flags & kAtomicIntact)
          intact = atomic;
      }
      // Both forms of a part are drawn through the same callback, whichever frame each came from.
      if (intact && damaged) damaged->renderCallback = intact->renderCallback;
      ApplyRenderFlags(clump, frame, RenderFlagsFor(record->flags));
    }
    if (record->flags & kWheel) {
      CBaseModelInfo* wheel = wheelModel >= 0 ? CModelInfo::GetModelInfo(wheelModel) : nullptr;
      RwBaseObject* instance = wheel ? wheel->CreateInstance() : nullptr;
      // Without a usable wheel atomic the wheel frame is removed with all that hangs on it, so
      // GetWheelPosition later finds no frame for that wheel.
      if (!instance || instance->type != RwObjectType::Atomic) {
        if (wheel && instance)
          plat::Log("model %08x: wheel model %d is not an atomic", nameKey, wheelModel);
        if (instance) RwClumpModel::Destroy(static_cast<RwClumpModel*>(instance));
        DestroyAtomicsIn(clump, frame);
        RwTransformFrame::RemoveChild(frame);
        RwTransformFrame::DestroyHierarchy(frame);
        continue;
      }
      auto* atomic = static_cast<RwMeshInstance*>(instance);
      // A cloned wheel arrives on a frame of its own. That frame is remembered, the atomic moved
      // to the wheel frame, and only then the old one destroyed.
      RwTransformFrame* own = atomic->ownsFrame ? atomic->frame : nullptr;
      RwBaseObject::AttachToFrame(atomic, frame);
      if (own) RwTransformFrame::DestroyHierarchy(own);
      // The wheel frame belongs to the clump's hierarchy, so the atomic must not own it as well.
      atomic->ownsFrame = 0;
      RwClumpModel::AddAtomic(clump, atomic);
      atomic->renderCallback = kVehicleRenderCallbackWheel;
      RwTransformFrame::Scale(frame, CVector(wheelScale, wheelScale, wheelScale),
                              rwCOMBINEPOSTCONCAT);
    }
  }
  currentPrimary = 255;
  currentSecondary = 255;
}

// Wheels 0 to 3 are left front, left rear, right front and right rear by the car table's ids; the
// middle wheels have no number here. The position is relative to the frame's parent, and out is
// written only on success.
bool CVehicleModelInfo::GetWheelPosition(int32_t wheel, CVector* out) const {
  if (wheel < 0 || wheel > 3 || !out) return false;
  const RwTransformFrame* frame = GetFrameFromId(clump, kWheelIds[wheel]);
  if (!frame) return false;
  *out = frame->transform.translation;
  return true;
}

// Each half of extrasRule holds three extra numbers in its low 12 bits and a kind in its top 4;
// kind 2 applies in weather type 2. With 0x0FFF2F10 in that weather the first half names extras 0
// and 1, and one of them is chosen here. Otherwise the choice falls among the extras the model
// really has.
int32_t CVehicleModelInfo::ChooseFirstExtra() const {
  const bool wet = WeatherType() == 2;
  const uint32_t firstKind = (extrasRule >> 12) & 0xF, secondKind = extrasRule >> 28;
  if (firstKind == 2 && wet) return PickNibble(extrasRule & 0xFFF);
  if (RandomInRange(0, 3) >= 2) return -1;
  // The extras this model has, less those a rainy half names while it rains.
  int32_t available[kMaxExtras];
  int32_t length = 0;
  for (int32_t i = 0; i < extraCount && i < kMaxExtras; ++i) {
    bool named = false;
    // In dry weather nothing is left out. In the wet a first half of kind 2 has already returned
    // above, so only the second half can name extras here.
    for (int half = 0; half < 2 && wet; ++half) {
      const uint32_t kind = half ? secondKind : firstKind;
      const uint32_t bits = half ? (extrasRule >> 16) & 0xFFF : extrasRule & 0xFFF;
      if (kind != 2) continue;
      for (int n = 0; n < 3; ++n)
        if (static_cast<int32_t>((bits >> (4 * n)) & 0xF) == i) named = true;
    }
    if (!named) available[length++] = i;
  }
  if (length == 0) return -1;
  int32_t pick = RandomInRange(0, length);
  if (pick < 0) pick = 0;
  if (pick >= length) pick = length - 1;
  return available[pick];
}

// Gives an extra only in weather type 2, and only if one half of the rule has kind 2. With
// 0x0FFF2F10 and four extras the first half's 0 and 1 are left out and the choice is between 2 and
// 3.
int32_t CVehicleModelInfo::ChooseSecondExtra() const {
  const bool wet = WeatherType() == 2;
  const uint32_t firstKind = (extrasRule >> 12) & 0xF, secondKind = extrasRule >> 28;
  if (secondKind == 2 && wet) return PickNibble((extrasRule >> 16) & 0xFFF);
  if (!(firstKind == 2 && wet)) return -1;
  if (RandomInRange(0, 3) >= 2) return -1;
  int32_t available[kMaxExtras];
  int32_t length = 0;
  for (int32_t i = 0; i < extraCount && i < kMaxExtras; ++i) {
    bool named = false;
    for (int n = 0; n < 3; ++n)
      if (static_cast<int32_t>((extrasRule >> (4 * n)) & 0xF) == i) named = true;
    if (secondKind == 2)
      for (int n = 0; n < 3; ++n)
        if (static_cast<int32_t>((extrasRule >> (16 + 4 * n)) & 0xF) == i) named = true;
    if (!named) available[length++] = i;
  }
  if (length == 0) return -1;
  int32_t pick = RandomInRange(0, length);
  if (pick < 0) pick = 0;
  if (pick >= length) pick = length - 1;
  return available[pick];
}

RwBaseObject* CVehicleModelInfo::CreateInstance() {
  RwBaseObject* instance = CClumpModelInfo::CreateInstance();
  g_VehicleExtras.lastExtra1 = 255;
  g_VehicleExtras.lastExtra2 = 255;
  // A model without extras returns before the forced choices are read, so they stay set for the
  // next instance that has extras.
  if (!instance || extraCount == 0) return instance;
  auto* copy = static_cast<RwClumpModel*>(instance);
  // Hangs a clone of one extra under the copy's root frame and returns its number, or 255 if the
  // number is out of range or cloning fails. The extra itself stays with the model for later
  // instances.
  auto attach = [&](int32_t number) -> uint8_t {
    if (number < 0 || number >= extraCount || !extras[number]) return 255;
    RwMeshInstance* atomic = CloneOnOwnFrame(extras[number]);
    if (!atomic) return 255;
    RwTransformFrame::AddChild(RwBaseObject::GetFrame(copy), atomic->frame);
    // Once under the root the frame belongs to the copy's hierarchy, so the atomic gives up
    // ownership.
    atomic->ownsFrame = 0;
    RwClumpModel::AddAtomic(copy, atomic);
    return static_cast<uint8_t>(number);
  };
  // A forced choice serves one instance and is then set back to -2. A forced -1 is not the same as
  // none: it skips the random choice and attaches nothing.
  int32_t first = g_VehicleExtras.forcedExtra1;
  if (first != -2)
    g_VehicleExtras.forcedExtra1 = -2;
  else
    first = ChooseFirstExtra();
  g_VehicleExtras.lastExtra1 = attach(first);
  int32_t second = g_VehicleExtras.forcedExtra2;
  if (second != -2)
    g_VehicleExtras.forcedExtra2 = -2;
  else
    second = ChooseSecondExtra();
  g_VehicleExtras.lastExtra2 = attach(second);
  return instance;
}

// --- Colours -------------------------------------------------------------------------

void CVehicleModelInfo::LoadVehicleColours() {
  // Cleared before the file is opened, so a failed load leaves zeros and not the colours of an
  // earlier load.
  std::memset(ms_colourTable, 0, sizeof ms_colourTable);
  CFileBuffer file;
  if (!file.LoadFile("Config\\Dat\\CARCOLS.DAT")) {
    plat::Log("CARCOLS.DAT: not read; vehicles keep colour 0");
    return;
  }
  enum { kNone, kColours, kCars } section = kNone;
  int32_t colourCount = 0;
  char line[1024];
  while (file.ReadLine(line, sizeof line)) {
    char* p = line;
    while (*p && *p != '\n' && static_cast<unsigned char>(*p) < '!') ++p;
    // Cuts the line at its newline and turns commas and carriage returns into spaces, so sscanf
    // can read the numbers as plain blank-separated fields.
    for (char* q = p; *q; ++q) {
      if (*q == '\n') {
        *q = '\0';
        break;
      }
      if (*q == '\r' || *q == ',') *q = ' ';
    }
    if (*p == '\0' || *p == '#') continue;
    if (section == kNone) {
      if (std::strncmp(p, "col", 3) == 0)
        section = kColours;
      else if (std::strncmp(p, "car", 3) == 0)
        section = kCars;
      continue;
    }
    // Only the first three letters are compared, so within a section any line that starts with
    // "end" closes it.
    if (std::strncmp(p, "end", 3) == 0) {
      section = kNone;
      continue;
    }
    if (section == kColours) {
      int r = 0, g = 0, b = 0;
      if (colourCount >= kColourTableSize) {
        plat::Log("CARCOLS.DAT: more than %d colours; the rest ignored", kColourTableSize);
        continue;
      }
      // Numbers missing from the line stay 0, and each value is cut to its low 8 bits when stored.
      std::sscanf(p, "%d %d %d", &r, &g, &b);
      uint8_t* entry = ms_colourTable[colourCount++];
      entry[0] = static_cast<uint8_t>(r);
      entry[1] = static_cast<uint8_t>(g);
      entry[2] = static_cast<uint8_t>(b);
      entry[3] = 255;
      continue;
    }
    char name[64] = {};
    int n[16] = {};
    const int fields = std::sscanf(p, "%63s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", name,
                                   &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                                   &n[9], &n[10], &n[11], &n[12], &n[13], &n[14], &n[15]);
    if (fields < 1) continue;
    CBaseModelInfo* model = CModelInfo::GetModelInfoByName(name);
    if (!model || model->kind != kModelInfoVehicle) continue;
    auto* vehicle = static_cast<CVehicleModelInfo*>(model);
    // An odd last number is dropped: a name and five numbers give fields 6 and two pairs. At most
    // 16 numbers are read, so there are never more than the eight pairs the arrays hold.
    const int pairs = (fields - 1) / 2;
    vehicle->colourPairCount = static_cast<uint8_t>(pairs);
    for (int i = 0; i < pairs; ++i) {
      vehicle->primaryColours[i] = static_cast<uint8_t>(n[2 * i]);
      vehicle->secondaryColours[i] = static_cast<uint8_t>(n[2 * i + 1]);
    }
  }
}

// Steps through the pairs in turn. lastColourPair starts at 0 and is advanced before use, so three
// pairs come out as 1, 2, 0. A model without pairs gets colour 0 for both, and either output may
// be null.
void CVehicleModelInfo::ChooseVehicleColour(uint8_t* primary, uint8_t* secondary) {
  uint8_t p = 0, s = 0;
  if (colourPairCount > 0 && colourPairCount <= kMaxColourPairs) {
    lastColourPair = static_cast<uint8_t>((lastColourPair + 1) % colourPairCount);
    p = primaryColours[lastColourPair];
    s = secondaryColours[lastColourPair];
    int32_t playerModel = -1;
    uint8_t playerPrimary = 0, playerSecondary = 0;
    // If the player already drives this model in the chosen colours, one more step is taken. That
    // needs at least two pairs, or the step would return to the same one.
    if (colourPairCount >= 2 &&
        svc::Peds().PlayerVehicle(playerModel, playerPrimary, playerSecondary) &&
        CModelInfo::GetModelInfo(playerModel) == this && playerPrimary == p &&
        playerSecondary == s) {
      lastColourPair = static_cast<uint8_t>((lastColourPair + 1) % colourPairCount);
      p = primaryColours[lastColourPair];
      s = secondaryColours[lastColourPair];
    }
  }
  if (primary) *primary = p;
  if (secondary) *secondary = s;
}

// Draws again, at most eight times, while both colours equal the last ones passed through here.
// The final colours are remembered even if they still repeat, so the limit only bounds the loop.
void CVehicleModelInfo::AvoidRepeatColours(uint8_t* primary, uint8_t* secondary) {
  if (!primary || !secondary) return;
  if (colourPairCount >= 2 && colourPairCount <= kMaxColourPairs) {
    for (int tries = 0;
         tries < 8 && *primary == lastAmbientPrimary && *secondary == lastAmbientSecondary;
         ++tries) {
      const int32_t index = (colourPairCount - 1) * plat::CRand() / plat::kCRandMax;
      *primary = primaryColours[index];
      *secondary = secondaryColours[index];
    }
  }
  lastAmbientPrimary = *primary;
  lastAmbientSecondary = *secondary;
}

void CVehicleModelInfo::SetVehicleColour(uint8_t primary, uint8_t secondary, void* nodeList) {
  if (!nodeList) return;
  // Any uint8_t is a valid index, since the table has 256 entries.
  svc::Vehicles().ApplyPaint(nodeList, ms_colourTable[primary], ms_colourTable[secondary]);
  currentPrimary = primary;
  currentSecondary = secondary;
}

// Drops pending forced extras and clears the colour table; the pairs held by each model stay.
void ResetVehicleModelInfoState() {
  g_VehicleExtras = VehicleExtrasChoice{};
  std::memset(CVehicleModelInfo::ms_colourTable, 0, sizeof CVehicleModelInfo::ms_colourTable);
}
