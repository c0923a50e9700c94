#pragma once
// Prop-anim models: animated, breakable or usable world props (doors, gates,
// damageable things) run by an action tree. Besides the clump a record holds
// the prop's Butes, the animations of its twelve damage stages, three
// effects it can spawn, the pickup list it drops from, its animation group,
// a proxy flag, and the action tree and node that run it.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/quaternion.h"
#include "app/core/vector.h"
#include "world/models/clump_model_info.h"

class CEntity;
struct AM_Model;

// The attribute sets a prop model reads. The Butes loader fills them; names
// are null when the record leaves them out.
struct PropEffectButes {
  const char* effect = nullptr;
  const char* socket = nullptr;
  uint8_t trigger = 0;
  // The attribute tables name the effect and socket by key; a name wins.
  HashID effectKey = 0;
  HashID socketKey = 0;
};
struct PropButes {
  int32_t hitPoints = 0;
  int32_t propType = 0;  // 3 and 4 change the draw and fade distances
  PropEffectButes effects[3];
  const char* pickupList = nullptr;
  const char* pickupSocket = nullptr;
  HashID pickupSocketKey = 0;  // used without a pickup socket name
  const char* secondActionNode = nullptr;
  const char* actionTreeFile = nullptr;
  const char* actionNode = nullptr;
  HashID classKey = 0;  // the key of "DOOR", "GATE", "DAMAGEABLE" ...
};
struct PropExtraButes {
  int32_t hitPoints[10] = {};  // damage stages 1-10
};
struct PickupListButes {
  struct Entry {
    const char* model = nullptr;
    float probability = 0.0f;
  };
  Entry entries[7];
};

// A socket of an animated-model description as props read it.
struct PropSocket {
  int32_t kind = 0;
  CQuaternion rotation;
  CVector position;
};

class CPAnimModelInfo : public CClumpModelInfo {
 public:
  static constexpr int32_t kDamageStages = 12;  // IDLE, DAMAGE01-10, DAMAGE_MAX
  static constexpr int32_t kFeetSyncSockets = 5;

  // Each stage's animation in the model's package; 0xFF: none.
  uint8_t damageAnims[kDamageStages] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  char animBaseName[9] = {};
  int16_t effectId1 = -1;
  uint8_t effectTrigger1 = 0;
  int16_t effectId2 = -1;
  uint8_t effectTrigger2 = 0;
  int16_t effectId3 = -1;
  uint8_t effectTrigger3 = 0;
  const PropButes* propButes = nullptr;
  const PropExtraButes* propExtraButes = nullptr;
  const PickupListButes* pickupList = nullptr;
  const PickupListButes* defaultPickupList = nullptr;
  CColModel* doorColModel = nullptr;
  int16_t actionTreeIndex = -1;
  void* actionNode = nullptr;
  int16_t animGroupId = -1;
  uint8_t isProxy = 0;
  // The definition's two flags, stored as they come.
  bool flagA = false;
  bool flagB = false;

  CPAnimModelInfo() : CClumpModelInfo(kModelInfoPAnim) {}

  void SetName(const char* name) override;
  int16_t GetActionTreeIndex() const override { return actionTreeIndex; }

  // The first 8 characters name the stage animations "name\IDLE",
  // "name\DAMAGE01" ... "name\DAMAGE10" and "nameDAMAGE_MAX".
  void SetDamageAnims(const char* name);
  // Only the exact word "null" (or no name) means none.
  void SetPropAnimGroup(const char* name);
  int16_t GetAnimGroupId() const { return animGroupId; }
  void SetDoorColModelKind(int32_t kind);
  void FindPropButes();
  const PropButes* GetPropButes() const { return propButes; }
  // 0 for a stage outside 0-11.
  uint8_t GetDamageAnim(int32_t stage) const;
  int32_t GetStageHitPoints(int32_t stage) const;
  bool IsDoor() const;
  bool IsGate() const;
  bool IsDamageable() const;
  // Proxies are never drawn and start without collision.
  bool IsProxy() const { return isProxy != 0; }
  float GetDrawDistance() const;
  float GetFadeRange() const;
  // `transform` (the entity's) becomes the socket's world transform; false
  // when the socket is absent or of a kind above 1.
  bool GetSocketTransform(HashID socket, CMatrix& transform) const;
  void SpawnPropEffects(CEntity* entity, uint8_t trigger, const CVector& point) const;
  void SpawnDamagePickup(CEntity* entity) const;
  void SetPickupListOverride(const char* name);
  void ResetPickupList() { pickupList = defaultPickupList; }
  void ResolveActionTree();

  static HashID GetFeetSyncSocketKey(int32_t i);
  // Registers the Butes reload callback and fills the shared socket values.
  static void InitPropButes();
  // The tree's index in the streamed action-tree list from a path such as
  // "/Act/Props/Door.act" (backslashes taken): -1 when the tree is unknown
  // or the path has no "/". With a record, its model index goes in the upper
  // 16 bits.
  static int32_t ActionTreeIndexFromPath(const char* path, const CBaseModelInfo* record);
  // The shared node found by LoadDefaultPropActFiles, null before:
  // 0 "/Global/StandardDamage/", 1 "/Global/Door/", then the door's
  // opening, immediate closing, before-and-after-use and not-usable nodes.
  static void* GetSharedActionNode(int32_t i);
};

// Back to before InitPropButes and LoadDefaultPropActFiles.
void ResetPropAnimState();
