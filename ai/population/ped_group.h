#pragma once
// Small sets of peds, at most 10, that act together. The one concrete kind is
// the point-of-interest group: the peds gathered at a point of interest, who
// stand in a ring round its centre facing in. A ped belongs to at most one
// group; its group is found through the groups' member slots.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CPed;
class CPOI;
class CPool;

class CPedGroup {
 public:
  static constexpr int32_t kMaxMembers = 10;

  CPedGroup(int32_t capacity, int32_t second, int32_t faction, int32_t creatorValue);
  // Every member forgets the group.
  virtual ~CPedGroup();
  CPedGroup(const CPedGroup&) = delete;
  CPedGroup& operator=(const CPedGroup&) = delete;

  virtual bool IsFull() const;
  virtual int32_t GetFaction() const;
  virtual bool UpdateMember(CPed* ped) = 0;

  int32_t CountMembers() const;
  // The index-th occupied slot's ped, empty slots skipped.
  CPed* GetMember(int32_t index) const;
  // The ped in that slot, empty or not; null outside the slots in use.
  CPed* GetSlot(int32_t slot) const;
  // Leaves its old group first; nothing when full or already a member.
  void AddMember(CPed* ped);
  void RemoveMember(CPed* ped);
  bool IsMember(const CPed* ped) const;
  int32_t SlotOf(const CPed* ped) const;

  SafeEntityRef members[kMaxMembers];
  uint32_t slotCount = 0;
  int32_t capacity = 0;
  int32_t second = 1;
  int32_t faction = 0;
  int32_t creatorValue = 0;
  CPOI* poi = nullptr;
  uint8_t flag = 0;
  int32_t counter = 0;
  SafeEntityRef speechPartner;
};

class CPOIGroup : public CPedGroup {
 public:
  static constexpr int32_t kPoolSize = 80;
  // One past the last faction.
  static constexpr int32_t kNoFaction = 15;

  CPOIGroup();
  CPOIGroup(const CVector& centre, float startAngle, int32_t capacity, int32_t faction,
            int32_t creatorValue, float ringRadius);
  ~CPOIGroup() override = default;
  // From the pool; null (nothing built) when the pool is full or missing.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  bool IsFull() const override;
  int32_t GetFaction() const override;
  // Walks the member to its stand position and turns it to the centre.
  bool UpdateMember(CPed* ped) override;

  void RemoveAllMembers();
  bool HasMemberOfModel(int32_t model) const;
  void BuildStandPositions(float radius);
  bool GetStandPosition(const CPed* member, CVector& position, CVector& toCentre) const;
  bool GetFreeStandPosition(CVector& position, CVector& toCentre) const;
  void SetStandPosition(const CPed* member, const CVector& position);
  // Whether the member stood in place, facing in, at its last update.
  bool IsInPlace(const CPed* member) const;

  CVector centre;
  float startAngle = 0.0f;
  uint8_t closed = 0;
  CVector standPositions[kMaxMembers];
  int32_t standCount = 0;
  uint8_t inPlace[kMaxMembers] = {};
  // The hang-out conversation its members' tracks keep, and the mark that it breaks up.
  bool talkActive = false;
  int32_t talkEvent = 0x1FF;  // none
  int32_t talkModel = 0;
  uint32_t talkLineMs = 0;
  SafeEntityRef talkSpeaker;
  uint8_t breakingUp = 0;
};

// The group the ped stands in, or null.
CPedGroup* FindPedGroupOf(const CPed* ped);
// The POI groups' pool (made on first use) and its release.
CPool* POIGroupPool();
void ReleasePOIGroups();
int32_t CountPOIGroups();
