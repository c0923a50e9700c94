#include "acttree/controller/prop_anim_controller.h"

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

void InstallPropAnimControllerHooks() { InstallPropConditionHooks(); }
