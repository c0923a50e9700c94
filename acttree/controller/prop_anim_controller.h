#pragma once
// The action controllers of prop-anims: one controller per prop, and one
// shared action context that each prop binds before its controller steps.
struct ActionContext;

// Fills the controller part of the prop-anims' hook table (done at start-up
// wherever the controller is linked; tests may call it again).
void InstallPropAnimControllerHooks();
// The shared prop context, as last bound.
ActionContext* GetPropActionContext();
