#pragma once
// A ped's three controllers with their contexts, its request slots, hit
// record and footstep record, and the fixed order in which one ped update
// runs them: the second (AI) tree, the facial tree, the ped's movement, the
// main tree, then ageing, then the main tree's reselection and time-0 tracks.
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"

class CPed;

// What the ped side tells the update, and the steps it runs for it.
struct PedTreeUpdateInputs {
  bool skip = false;  // the ped system's skip flag
  bool dead = false;
  bool asleep = false;         // this ped, or all peds
  bool facialInRange = false;  // within 8 m of the camera
  void* owner = nullptr;
  void (*movementStep)(void* owner, float dt) = nullptr;
  void (*endConversation)(void* owner) = nullptr;
};

class PedActionControllers {
 public:
  PedActionControllers();
  PedActionControllers(const PedActionControllers&) = delete;
  PedActionControllers& operator=(const PedActionControllers&) = delete;

  // Points the three contexts at the ped and this record's blocks, with the
  // main, second and facial roots (any may be null).
  void Bind(CPed* ped, ActionNode* mainRoot, ActionNode* secondRoot, ActionNode* facialRoot);
  void Update(float dt, const PedTreeUpdateInputs& in);

  ActionController controllers[3];
  ActionContext contexts[3];
  PedActionRequests requests;
  PedActionState actionState;
  PedLocomotionEvents footsteps;
  // The owner's parametric value, shared by its three contexts.
  float parametricValue = 0.0f;

 private:
  // An idle controller plays its root's choice.
  void Reselect(int i);
  void MainIdle(const PedTreeUpdateInputs& in);
};
