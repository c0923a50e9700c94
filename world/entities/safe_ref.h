#pragma once
// Safe references: pointer slots registered with the entity they point at,
// nulled when that entity is destroyed. Nodes come from one fixed store of
// 1,200; a registration that cannot be recorded nulls its slot, so no holder
// is ever left pointing at a destroyed entity.
#include <cstdint>

class CEntity;

struct SafeRefNode {
  SafeRefNode* next;
  CEntity** slot;
};

constexpr int32_t kSafeRefNodeCount = 1200;

void InitSafeReferences();
int32_t CountFreeSafeReferenceNodes();

// False (logged, the slot nulled) when the store is full.
bool AddEntitySafeReference(CEntity* entity, CEntity** slot);
void RemoveEntitySafeReference(CEntity* entity, CEntity** slot);
// Stores `entity` in `slot` through the protocol; returns what the slot
// holds afterwards (null when the registration failed).
CEntity* SetEntitySafeReference(CEntity** slot, CEntity* entity);
CEntity** SetRegisteredRef(CEntity** slot, CEntity* entity);
// Exchanges what two registered slots hold, each registration following its
// entity: what setting one to the other's value and back does, cheaper.
void SwapEntitySafeReferences(CEntity** x, CEntity** y);
// Unregisters the slot from the entity it holds; the slot keeps its value.
void ReleaseSafeReference(CEntity** slot);
// Stale registrations of every ped, vehicle and object (chain included).
void PurgeAllStaleSafeReferences();

// An owned, registered entity pointer: set through the protocol, released
// when it goes out of scope.
class SafeEntityRef {
 public:
  SafeEntityRef() = default;
  explicit SafeEntityRef(CEntity* e) { Set(e); }
  SafeEntityRef(const SafeEntityRef& o) { Set(o.entity_); }
  SafeEntityRef& operator=(const SafeEntityRef& o) {
    if (this != &o) Set(o.entity_);
    return *this;
  }
  ~SafeEntityRef() { Set(nullptr); }
  void Set(CEntity* e) { SetEntitySafeReference(&entity_, e); }
  CEntity* Get() const { return entity_; }
  CEntity** Slot() { return &entity_; }
  void SwapWith(SafeEntityRef& o) { SwapEntitySafeReferences(&entity_, &o.entity_); }

 private:
  CEntity* entity_ = nullptr;
};

// A resizable array of registered entity slots.
class SafeEntityArray {
 public:
  SafeEntityArray() = default;
  SafeEntityArray(const SafeEntityArray&) = delete;
  SafeEntityArray& operator=(const SafeEntityArray&) = delete;
  ~SafeEntityArray() { Destroy(); }

  void Resize(int32_t newCapacity, bool takeCapacityAsCount);
  void Destroy();
  CEntity* Get(int32_t i) const { return i >= 0 && i < count ? array[i] : nullptr; }
  void Set(int32_t i, CEntity* e) {
    if (i >= 0 && i < capacity) SetEntitySafeReference(&array[i], e);
  }

  CEntity** array = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
