/*
 * Reads named point lists from world data and keeps them in DATManager's pools. A list stores the
 * slot of its first point, and the order of the rest lives in a link array shared by the lists and
 * indexed by point slot, so appending, walking and freeing go through that array. Look-ups scan
 * the list pool for a name hash and yield a slot. The unload sweeps pick lists by the data tag and
 * owner, or by the IPL byte, and deleting a list gives its points back.
 */
#include "world/region/point_lists.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "platform/log.h"
#include "world/models/model_info.h"
#include "world/region/dat_manager.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"

namespace {
void* PoolNew(CPool* pool) { return pool ? pool->New() : nullptr; }

bool OwnerMatches(int32_t owner, bool force) { return force || owner == CurrentDatOwner(); }

Point* PointAt(int32_t slot) {
  CPool* pool = DATManager::PointPool();
  return pool && slot >= 0 ? static_cast<Point*>(pool->GetAt(slot)) : nullptr;
}

// A negative result ends a walk; a slot outside the link array gives -2.
int32_t NextSlot(int32_t slot) {
  const DatLinkArray& links = DATManager::PointLinks();
  return slot >= 0 && slot < links.Capacity() ? links.next[static_cast<size_t>(slot)] : -2;
}

// Reads the fields in a fixed order and packs them into the point. Fields without a use here are
// still read, with a null target.
void ReadPoint(Archive& a, Point* p, const char* listName) {
  a.ReadVector(&p->position, "POINTPOINT");
  CVector ypr;
  a.ReadVector(&ypr, "POINTYAWPITCHROLL");
  p->heading = ypr.x;
  char label[128] = {};
  a.ReadString(label, sizeof label, "POINTLABEL");
  p->labelKey = label[0] ? ComputeNameHash(label) : 0;
  char pickup[24] = {};
  a.ReadString(pickup, sizeof pickup, "POINTPICKUPNAME");
  p->SetPickupModel(pickup);
  char sfx[256] = {};
  a.ReadString(sfx, sizeof sfx, "POINTSFXID");
  p->flags &= ~Point::kFlagStream;
  p->sound = 0;
  // Three cases: a ".rsm" name is a stream and is stored as its hash, another extension is logged
  // and leaves sound at 0, and a name without a dot is looked up as a bank sound below.
  if (sfx[0]) {
    const char* dot = std::strchr(sfx, '.');
    if (dot && strcasecmp(dot + 1, "rsm") == 0) {
      p->flags |= Point::kFlagStream;
      p->sound = ComputeNameHash(sfx);
    } else if (dot) {
      plat::Log("Warning! A sound emitter \"%s\" has an invalid SFXID: %s\n", listName, sfx);
    }
  }
  char bank[64] = {};
  a.ReadString(bank, sizeof bank, "POINTSOUNDBANKID");
  // A bank sound: its place in the audio manager's sound table and its bank.
  if (sfx[0] && !(p->flags & Point::kFlagStream) && !std::strchr(sfx, '.')) {
    uint32_t index = 0;
    if (svc::Audio().LoadedBankSound(sfx, index)) {
      const uint16_t bankIndex = bank[0] ? svc::Audio().ObjectSoundBank(bank) : 0xFFFF;
      // Index 0x12 in bank 3 packs to 0x00030012; without a bank name the upper half is 0xFFFF.
      p->sound = (index & 0xFFFF) | (uint32_t{bankIndex} << 16);
    }
  }
  float volume = 0.0f;
  a.ReadFloat(&volume, "POINTSFXVOLUME");
  p->volume = PointVolumeFromFloat(volume);
  int32_t v = 0;
  a.ReadInt(&v, "STREAMFADEINTIME");
  // Fade times are stored in units of 128 to fit a byte: 1000 becomes 7, and 32767 is the largest
  // input that fits.
  p->fadeIn = static_cast<uint8_t>(v >> 7);
  v = 0;
  a.ReadInt(&v, "STREAMFADEOUTTIME");
  p->fadeOut = static_cast<uint8_t>(v >> 7);
  v = 0;
  const bool hasSml = a.ReadInt(&v, "POINTSML");
  p->soundKind = hasSml ? PointSoundKindFromSml(v) : 2;
  v = 0;
  a.ReadInt(&v, "STARTHOUR");
  p->startHour = static_cast<uint8_t>(v);
  v = 0;
  a.ReadInt(&v, "ENDHOUR");
  p->endHour = static_cast<uint8_t>(v);
  char weather[16] = {};
  a.ReadString(weather, sizeof weather, "WEATHERMASK");
  p->weatherMask = svc::Gameplay().ParseWeatherMask(weather);
  bool occlusion = false;
  a.ReadBool(&occlusion, "USEOCCLUSION");
  if (occlusion) p->flags |= Point::kFlagOcclusion;
  a.ReadBool(nullptr, "POINTMISSIONSPEC");
  char mission[64] = {};
  a.ReadString(mission, sizeof mission, "MISSIONNAME");
  if (mission[0]) {
    // One leading '!' or '-' is noted as a flag and stripped before the name is compared, so
    // "-NONE" still gives -2.
    const char* name = mission;
    if (*name == '!')
      p->flags |= Point::kFlagMissionBang, ++name;
    else if (*name == '-')
      p->flags |= Point::kFlagMissionDash, ++name;
    if (strcasecmp(name, "NONE") == 0) {
      p->mission = -2;
    } else {
      int32_t index = -1;
      // An unknown mission gets -1000000, which stays distinct from -1 (no name given) and -2
      // (NONE).
      p->mission =
          svc::Story().MissionIndexForData(ComputeNameHash(name), index) ? index : -1000000;
    }
  }
  a.ReadBool(nullptr, "POINTPERMANENT");
  a.ReadInt(nullptr, "POINTTAG");
  a.ReadString(nullptr, 0, "PICKUPBUTES");
}
}  // namespace

uint8_t PointVolumeFromFloat(float v) {
  // Written as a negated test so that a NaN also gives 0. Fractions are cut off: 0.999 gives 99.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 100;
  return static_cast<uint8_t>(v * 100.0f);
}

uint8_t PointSoundKindFromSml(int32_t sml) {
  switch (sml) {
    case 1:
      return 3;
    case 2:
      return 5;
    case 3:
      return 0;
    case 4:
      return 7;
    case -1:
      return 1;
    default:
      return 2;
  }
}

void Point::Reset() {
  position = CVector(0.0f, 0.0f, 0.0f);
  mission = -1;
  labelKey = 0;
  sound = 0;
  pickupButes = nullptr;
  heading = 0.0f;
  pickupModel = 0;
  startHour = endHour = 0;
  soundKind = 2;
  volume = 0;
  weatherMask = 0;
  fadeIn = fadeOut = 0;
  placed = Placed{};
  flags &= ~(kFlagOcclusion | kFlagMissionBang | kFlagMissionDash | kFlagReset);
}

void Point::SetPickupModel(const char* name) {
  pickupModel = 0;
  if (!name || !name[0]) return;
  int32_t index = -1;
  // Index 0 and indices too large for 16 bits leave pickupModel at 0, the same as no pickup.
  if (CModelInfo::GetModelInfoByName(name, &index) && index > 0 && index <= 0xFFFF)
    pickupModel = static_cast<uint16_t>(index);
}

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor.
void* PointList::operator new(size_t) noexcept { return PoolNew(DATManager::PointListPool()); }
void PointList::operator delete(void* p) {
  if (CPool* pool = DATManager::PointListPool(); pool && pool->Contains(p)) pool->Delete(p);
}

PointList::~PointList() { FreePoints(); }

void PointList::FreePoints() {
  DATManager::PointLinks().FreeChain(DATManager::PointPool(), firstPoint);
  cursor = 0xFFFF;
}

Point* PointList::AppendPoint() {
  CPool* pool = DATManager::PointPool();
  DatLinkArray& links = DATManager::PointLinks();
  auto* p = pool ? static_cast<Point*>(pool->New()) : nullptr;
  if (!p) return nullptr;
  // The pool hands out bare storage, so the defaults must be constructed before the slot is
  // linked.
  new (p) Point();
  links.Append(firstPoint, pool->GetIndex(p));
  return p;
}

// Starts a walk. The cursor holds the slot to hand out next: for a chain 5, 9 this returns point 5
// and leaves 9, GetNextPoint returns 9 and leaves 0xFFFE, and the call after that returns null.
// There is one cursor per list, so two walks of the same list disturb each other.
Point* PointList::GetFirstPoint() {
  if (firstPoint == 0xFFFF) return nullptr;
  const int32_t next = NextSlot(firstPoint);
  cursor = next < 0 ? 0xFFFE : static_cast<uint16_t>(next);
  return PointAt(firstPoint);
}

Point* PointList::GetNextPoint() {
  if (firstPoint == 0xFFFF || cursor >= 0xFFFE) return nullptr;
  Point* p = PointAt(cursor);
  const int32_t next = NextSlot(cursor);
  cursor = next < 0 ? 0xFFFE : static_cast<uint16_t>(next);
  return p;
}

int32_t PointList::GetPointCount() const {
  int32_t n = 0;
  // Counts along the links without touching the cursor, so it can be called in the middle of a
  // walk.
  for (int32_t slot = firstPoint == 0xFFFF ? -2 : firstPoint; slot >= 0; slot = NextSlot(slot)) ++n;
  return n;
}

void PointList::Load(Archive& a) {
  // Points from an earlier load go back to the pool before new ones are appended.
  FreePoints();
  datTag = DATManager::GetCurrentTag();
  char name[32] = {};
  a.ReadString(name, sizeof name, "POINTNAME");
  flags = 0;
  if (std::strncmp(name, "SV_", 3) == 0) flags |= kFlagSv;
  if (std::strncmp(name, "DT_", 3) == 0) flags |= kFlagDt;
  nameKey = ComputeNameHash(name);
  int32_t area = 0;
  a.ReadInt(&area, "AREACODE");
  areaCode = static_cast<uint8_t>(area);
  int32_t n = 0;
  a.ReadInt(&n, "NPOINTPOINTS");
  for (int32_t i = 0; i < n; ++i) {
    Point scratch;
    Point* p = AppendPoint();
    // A full pool: the point's lines are read and dropped.
    ReadPoint(a, p ? p : &scratch, name);
  }
}

void PointListManager::LoadPointLists(Archive& a, int32_t count) {
  const int32_t owner = CurrentDatOwner();
  for (int32_t i = 0; i < count; ++i) {
    PointList* list = new PointList(owner);
    // A list that can't be read ends the loading, but the lists before it stay. The pointer is
    // null when the list pool is full, hence the checks.
    if (!a.LoadObject(list, "POINT")) {
      if (list) delete list;
      plat::Log("world data: point list %d of %d missing; the rest is not read", i, count);
      return;
    }
    // A list that ended up without points gives its slot back.
    if (list && list->firstPoint == 0xFFFF) delete list;
  }
}

void PointListManager::UnloadTag(uint8_t tag, bool force) {
  CPool* pool = DATManager::PointListPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i) {
    auto* l = static_cast<PointList*>(pool->GetAt(i));
    // Deleting during the scan is fine because it goes by slot number and not along links.
    if (l && l->datTag == tag && OwnerMatches(l->owner, force)) delete l;
  }
}

void PointListManager::UnloadIpl(uint8_t iplByte) {
  CPool* pool = DATManager::PointListPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i) {
    auto* l = static_cast<PointList*>(pool->GetAt(i));
    if (l && l->iplByte == iplByte) delete l;
  }
}

int32_t PointListManager::GetPoolSize() { return DATManager::kPointListPoolSize; }

// Returns the first match, so of two lists with the same name the one in the lower slot is found;
// -1 means none.
int32_t FindPointListIndexByHash(HashID key) {
  CPool* pool = DATManager::PointListPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i)
    if (auto* l = static_cast<PointList*>(pool->GetAt(i)); l && l->nameKey == key) return i;
  return -1;
}

int32_t FindPointListIndexByName(const char* name) {
  return name ? FindPointListIndexByHash(ComputeNameHash(name)) : -1;
}

PointList* GetPointListByIndex(int32_t slot) {
  CPool* pool = DATManager::PointListPool();
  return pool && slot >= 0 ? static_cast<PointList*>(pool->GetAt(slot)) : nullptr;
}

PointList* GetPointListByName(const char* name) {
  // A failed look-up passes -1 on, which GetPointListByIndex turns into null.
  return GetPointListByIndex(FindPointListIndexByName(name));
}
PointList* GetPointListByHash(HashID key) {
  return GetPointListByIndex(FindPointListIndexByHash(key));
}
