#include "acttree/controller/prop_anim_controller.h"

#include <new>

#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "world/entities/prop_anim.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "services/ped_service.h"

namespace {

ActionContext g_propContext;

ActionController* ControllerOf(CPropAnim* prop) { return prop ? prop->controller : nullptr; }

CPropAnim* PropOf(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}

// What the prop conditions ask of an animated prop.
void InstallPropConditionHooks() {
  ConditionPropHooks h = GetConditionPropHooks();
  h.contextProp = [](const ActionContext* c) -> CEntity* { return GetActionContextPropAnim(c); };
  h.facts = [](CEntity* e, ConditionPropFacts* out) {
    CPropAnim* prop = PropOf(e);
    if (!prop) return false;
    out->health = prop->GetHealth();
    out->tagPercentage = prop->tagProgress * 100.0f;
    out->user = svc::Peds().PedOf(prop->usage.user);
    out->modelIndex = prop->modelIndex;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(prop->modelIndex);
    out->modelKey = info ? info->nameKey : 0;
    return true;
  };
  h.flagWord = [](CEntity* e, int32_t index) {
    CPropAnim* prop = PropOf(e);
    return prop && index >= 0 && index < kPropFlagCount ? prop->propFlags[index] : 0;
  };
  h.bindContext = [](CEntity* e) {
    if (CPropAnim* prop = PropOf(e)) prop->BindActionContext();
  };
  h.controller = [](CEntity* e) { return ControllerOf(PropOf(e)); };
  SetConditionPropHooks(h);
}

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
  InstallPropConditionHooks();
}
