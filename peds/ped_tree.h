#pragma once
// A ped's action-tree record: its three controllers and their contexts (the
// shared part in acttree), the motion intention, the tree banks and the
// names of its trees, how the trees are found and bound to the ped and its
// per-frame update with the speed limit at walls.
//
// The motion intention's move direction, face direction and speed input are
// the request block's IntentionDirection, FaceDirection and IntentionSpeed,
// which the conditions and the locomotion tracks read.
#include <cstdint>

#include "acttree/controller/ped_controllers.h"
#include "app/core/vector.h"

class ActionNode;
class CPed;

// What the tree asks of the world around the ped that the ped record does
// not hold yet.
struct PedTreeWorld {
  bool aiFrozen = false;  // the global AI freeze
  bool frameStepPaused = false;
  bool hasCameraPosition = false;
  CVector cameraPosition;
};

class PedActionTree : public PedActionControllers {
 public:
  static constexpr int32_t kNameSize = 64;
  static constexpr const char* kHitTreePath = "/Global/HitTree/Base/HitTreeBase";
  static constexpr const char* kPlayerFacialPath = "/Global/PlayerFacial";
  static constexpr const char* kNpcFacialPath = "/Global/NPCFacial";

  PedActionTree();

  // Desired speed (0 = stand).
  float& MoveSpeed() { return requests.IntentionSpeed; }
  float* MoveDirection() { return requests.IntentionDirection; }

  // The scripts' switch that rests every ped's task controller.
  static void SetGlobalSleep(bool on);
  static bool GlobalSleep();

  void Bind(CPed* ped);
  void Update(float dt, const PedTreeWorld& world);
  void StopControllers();
  void RestartControllers();
  // Null names keep the fields empty.
  ActionNode* SetMainTree(const char* name, const char* file);
  ActionNode* SetOverrideTree(const char* name, const char* file);
  bool PlayMainNode(const char* name, const char* file);
  bool PlayOverrideNode(const char* name, const char* file);
  void ClearTreeNames();
  bool IsNearCamera(const PedTreeWorld& world) const;
  // The wall speed limit, run between the facial and the main controllers.
  void LimitMoveSpeed(float dt);

  CPed* ped = nullptr;
  int32_t weaponRequest = -1;
  ActionNode* treeBank = nullptr;
  ActionNode* overrideBank = nullptr;
  ActionNode* hitBank = nullptr;
  ActionNode* facialBank = nullptr;
  char treeName[kNameSize] = {};
  char treeFile[kNameSize] = {};
  char overrideName[kNameSize] = {};
  char overrideFile[kNameSize] = {};

 private:
  // The node by path, loading the file when it is given and the node absent.
  static ActionNode* FindOrLoad(const char* name, const char* file);
  bool PlayOn(int controller, ActionNode* node);
  ActionNode* SetTree(int controller, char* nameField, char* fileField, ActionNode*& bank,
                      const char* name, const char* file);
};

// The new speed after the wall limit: `limit` is the ped's threshold (0.485
// for the player, 0.7 for others), `back` the ped's backward direction and
// `wall` the chosen wall normal (null when none).
float LimitSpeedAtWall(float speed, float limit, const CVector& back, const CVector* wall,
                       float dt);
