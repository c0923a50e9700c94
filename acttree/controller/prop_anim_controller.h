#pragma once
// The action controllers of prop-anims: one controller per prop, and one
// shared action context that each prop binds before its controller steps.
struct ActionContext;

// Fills what the prop conditions ask of an animated prop (the controllers
// themselves are the action-tree provider's answers).
void InstallPropAnimControllerHooks();
// The shared prop context, as last bound.
ActionContext* GetPropActionContext();
