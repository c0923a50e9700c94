#include "acttree/controller/prop_anim_controller.h"

#include <new>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"

namespace {

ActionContext g_propContext;

ActionController* ControllerOf(CPropAnim* prop) { return prop ? prop->controller : nullptr; }

}  // namespace

ActionContext* GetPropActionContext() { return &g_propContext; }

void InstallPropAnimControllerHooks() {
  PropAnimControllerHooks h;
  h.createController = [](CPropAnim*) -> ActionController* {
    return new (std::nothrow) ActionController;
  };
  h.destroyController = [](CPropAnim*, ActionController* c) {
    if (g_propContext.Controller == c) g_propContext = ActionContext{};
    delete c;
  };
  h.bindContext = [](CPropAnim* prop) -> ActionContext* {
    ActionController* c = ControllerOf(prop);
    if (!c) return nullptr;
    g_propContext = ActionContext{};
    g_propContext.Object = prop;
    g_propContext.Model = &prop->model;
    g_propContext.ActionState = &prop->lastHit;
    g_propContext.SetRootNode(prop->bank);
    c->BindContext(&g_propContext);
    return &g_propContext;
  };
  h.playNode = [](CPropAnim* prop, ActionNode* node) {
    if (ActionController* c = ControllerOf(prop); c && node) c->PlayNode(node);
  };
  h.stopController = [](CPropAnim* prop) {
    if (ActionController* c = ControllerOf(prop)) c->Stop();
  };
  h.stepController = [](CPropAnim* prop, float seconds) {
    if (ActionController* c = ControllerOf(prop)) {
      c->Update(seconds);
      // The hit timers age as a ped's do, so a hit reads as new for one
      // step only.
      for (float* t : {&prop->lastHit.HitTime, &prop->lastHit.SecondHitTime})
        if (*t != -1.0f) *t += seconds;
      c->StartDueTracks(seconds, false);
    }
  };
  h.chooseChild = [](CPropAnim* prop, ActionNode* bank) -> ActionNode* {
    ActionController* c = ControllerOf(prop);
    return c && c->Context && bank ? bank->SelectPlayable(c->Context) : nullptr;
  };
  h.bankAtPath = [](const char* path) { return FindActionNode(path, nullptr); };
  h.currentNode = [](const CPropAnim* prop) -> ActionNode* {
    return prop && prop->controller ? prop->controller->CurrentNode : nullptr;
  };
  h.isPlaying = [](const CPropAnim* prop, const char* name) {
    const ActionController* c = prop ? prop->controller : nullptr;
    return c && c->IsPlayingName(name, true, true);
  };
  SetPropAnimControllerHooks(h);
}

void InstallObjectPropHooks() {
  ObjectPropHooks h;
  h.notifyUsableProp = [](CEntity* entity, const char* path) {
    if (!entity || !entity->IsPropAnim()) return;
    auto* prop = static_cast<CPropAnim*>(entity);
    // The path is relative to the prop's own tree.
    if (ActionNode* node = FindActionNode(path, prop->bank)) prop->PlayActionNode(node);
  };
  SetObjectPropHooks(h);
}
