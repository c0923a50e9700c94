/*
 * Declares the in-memory form of a hierarchy file. AM_Hierarchy owns the arrays; each animation
 * names its group by index, and the group's reference count decides when its key data may go.
 * Directory entries stay while key data comes and goes, so an entry can exist with a null keyData.
 */
#pragma once
// Hierarchy records (.HXD): the skeleton, its joint weight sets, the
// directory of the animations made for it and the groups (.AGR) that hold
// their key data.
#include <cstdint>

#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"

struct AM_Hierarchy;
struct AM_KeyData;

struct AM_JointWeightSet {
  char name[32] = {};
  // Owned by the hierarchy; null when the file stores no weights for the set.
  float* weights = nullptr;
  uint32_t weightCount = 0;
  float defaultFadeTime = 0.3f;  // until the file gives one
};

// Animation flags.
constexpr uint32_t kAnimSmallKeys = 0x1;
constexpr uint32_t kAnimPackedKeys = 0x2;
constexpr uint32_t kAnimRootMotion = 0x4;
constexpr uint32_t kAnimSeparateTranslations = 0x8;
constexpr uint32_t kAnimMoverJoint = 0x40;
constexpr uint32_t kAnimTurning = 0x80;
constexpr uint32_t kAnimAddRootOffset = 0x100;
// Makes RootJointIndex return 2 instead of 1.
constexpr uint32_t kAnimRootIsJoint2 = 0x200;

struct AM_AnimEvent {
  float time = 0.0f;  // a fraction of the duration
  uint32_t value = 0;
  uint32_t kind = 0;  // 1: with the 8-byte payload
  uint8_t* payload = nullptr;
};

// One directory entry. It can be found by FindAnimation only while keyData is set.
struct AM_Animation {
  AM_KeyData* keyData = nullptr;
  uint8_t* ownBuffer = nullptr;
  AM_Hierarchy* hierarchy = nullptr;
  float duration = 0.0f;
  float defaultFadeTime = 0.0f;
  HashID nameKey = 0;
  uint32_t flags = 0;
  uint32_t dataSize = 0;
  // Index into the hierarchy's groups. Loading does not check it against groupCount, so code using
  // it must.
  uint32_t groupIndex = 0;
  AM_AnimEvent* events = nullptr;
  uint16_t eventCount = 0;
  uint16_t rootTranslationCount = 0;
  uint16_t moverTranslationCount = 0;
  uint16_t rootLastKey = 0;
  uint16_t moverLastKey = 0;
  // Position in the hierarchy's animations array, filled in by loading.
  uint16_t ownIndex = 0xFFFF;
  CVector rootOffset;
};

// Cleared when UnloadGroup drops the data.
constexpr uint16_t kGroupResident = 0x1;
// Shields the group from UnloadGroup and from removal when its count reaches 0.
constexpr uint16_t kGroupKept = 0x2;

struct AM_AnimGroup {
  uint32_t releaseTimer = 0;  // ms
  char name[32] = {};
  uint16_t flags = 0;
  // Stays 0 for files below version 1.11, which do not store it.
  float referenceLength = 0.0f;
  uint16_t refCount = 0;
  uint32_t dataSize = 0;
  uint8_t dataPresent = 0;
  uint8_t* dataBuffer = nullptr;
};

// One IK chain as stored (48 bytes).
struct AM_IKChainRecord {
  // Records are read from the file as raw bytes, so the order and sizes of these fields are the
  // file format.
  char name[32];
  int32_t upperJoint;
  // The limb's end joint is not stored: the solver takes middleJoint + 1.
  int32_t middleJoint;
  float minReach;
  float maxReach;
};
// 32 + 4 * 4 = 48; padding or an added field would break the raw read.
static_assert(sizeof(AM_IKChainRecord) == 48);

constexpr float kMaxHierarchyVersion = 1.12f;
constexpr uint32_t kHierarchyFlagLoaded = 0x1;
constexpr uint32_t kHierarchyFlagKept = 0x2;
constexpr uint32_t kHierarchyFlagRegistered = 0x4;

struct AM_Hierarchy {
  AM_Animation* animations = nullptr;
  uint32_t animationCount = 0;
  AM_JointWeightSet* weightSets = nullptr;
  uint32_t weightSetCount = 0;
  uint32_t stateFlags = 0;
  uint32_t refCount = 0;
  HashID nameKey = 0;
  char path[64] = {};
  // At most kMaxPoseJoints; it is also the length of jointSockets and restTranslations.
  uint32_t jointCount = 0;
  AM_Socket* jointSockets = nullptr;
  uint32_t totalGroupSize = 0;
  uint32_t groupCount = 0;
  AM_AnimGroup* groups = nullptr;
  CVector* restTranslations = nullptr;
  AM_IKChainRecord* chains = nullptr;
  uint32_t chainCount = 0;

  AM_Hierarchy() = default;
  // The destructor frees the arrays, so a copy would free them twice.
  AM_Hierarchy(const AM_Hierarchy&) = delete;
  AM_Hierarchy& operator=(const AM_Hierarchy&) = delete;
  ~AM_Hierarchy() { Release(); }

  // 0; 38 the file cannot be opened; 10 a version above 1.12, or counts the
  // data cannot hold; 6 no memory.
  int Load(const char* resourceName, CDataStream* stream);
  void Reset();
  void Release();

  AM_Animation* FindAnimation(HashID key, const char* name, int32_t* indexOut) const;
  AM_AnimGroup* FindAnimGroup(const char* name, int32_t* indexOut) const;
  int AddGroupRef(uint32_t index);
  int ReleaseGroup(uint32_t index, bool keepResident);
  void SetGroupReleaseTime(uint32_t index, int32_t seconds);
  int UnloadGroup(uint32_t index);
};

int32_t RootJointIndex(const AM_Animation* animation);
inline bool IsRootJoint(const AM_Animation* animation, int32_t joint) {
  return joint == RootJointIndex(animation);
}
void SetAnimationRef(AM_Animation** holder, AM_Animation* animation);
