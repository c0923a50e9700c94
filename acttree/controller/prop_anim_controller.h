#pragma once
// The action controllers of prop-anims: one controller per prop, and one
// shared action context that each prop binds before its controller steps.
struct ActionContext;

// The shared prop context, as last bound.
ActionContext* GetPropActionContext();
