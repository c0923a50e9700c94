/*
 * Drives one ped's three action controllers from a single call per frame. The constructor ties
 * each controller to the context of the same index, Bind fills those contexts with the ped, the
 * shared state blocks and the tree roots, and Update advances them in a fixed order. Until Bind
 * has supplied a root, an idle controller has nothing to select from and stays idle.
 */
#include "acttree/controller/ped_controllers.h"

#include "acttree/nodes/action_node.h"

PedActionControllers::PedActionControllers() {
  for (int i = 0; i < 3; ++i) controllers[i].BindContext(&contexts[i]);
}

void PedActionControllers::Bind(CPed* ped, ActionNode* mainRoot, ActionNode* secondRoot,
                                ActionNode* facialRoot) {
  ActionNode* roots[3] = {mainRoot, secondRoot, facialRoot};
  for (int i = 0; i < 3; ++i) {
    contexts[i].Ped = ped;
    contexts[i].ActionState = &actionState;
    contexts[i].LocomotionEvents = &footsteps;
    contexts[i].Parametric = &parametricValue;
    contexts[i].SetRootNode(roots[i]);
  }
}

void PedActionControllers::Reselect(int i) {
  ActionContext& c = contexts[i];
  if (controllers[i].CurrentNode || !c.RootNode) return;
  // The depth starts again from zero because the search begins at the root, not at the node that
  // played last.
  c.TreeDepth = 0;
  controllers[i].PlayNode(c.RootNode->SelectPlayable(&c));
}

void PedActionControllers::MainIdle(const PedTreeUpdateInputs& in) {
  if (controllers[0].CurrentNode) return;
  if (contexts[0].InConversation && in.endConversation) in.endConversation(in.owner);
  Reselect(0);
}

void PedActionControllers::Update(float dt, const PedTreeUpdateInputs& in) {
  if (dt == 0.0f && in.skip) return;

  // The second tree.
  if (in.dead) {
    controllers[1].Stop();
    requests.ClearActionRequests();
  } else if (in.asleep) {
    requests.ClearActionRequests();
  } else {
    Reselect(1);
    controllers[1].Update(dt);
  }

  // The facial tree, only near the camera.
  if (in.facialInRange && contexts[2].RootNode) {
    Reselect(2);
    controllers[2].Update(dt);
  } else if (controllers[2].CurrentNode) {
    controllers[2].Stop();
  }

  if (in.movementStep) in.movementStep(in.owner, dt);

  MainIdle(in);
  controllers[0].Update(dt);

  // -1 marks a time that is not running. Adding 0.03 to it would give -0.97 and lose that mark.
  for (float* t : {&actionState.HitTime, &actionState.SecondHitTime})
    if (*t != -1.0f) *t += dt;
  requests.AgeActionRequests(dt);
  footsteps.AdvanceTimers(dt);

  // A node chosen in this update starts its time-0 tracks in the same frame.
  MainIdle(in);
  controllers[0].StartDueTracks(0.0f, false);
}
