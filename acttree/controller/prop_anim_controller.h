#pragma once
// The action controllers of prop-anims: one controller per prop, and one
// shared action context that each prop binds before its controller steps.
struct ActionContext;

// Fills the controller part of the prop-anims' hook table.
void InstallPropAnimControllerHooks();
// The shared prop context, as last bound.
ActionContext* GetPropActionContext();
