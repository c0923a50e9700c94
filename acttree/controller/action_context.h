#pragma once
// Stands in for the action context until the controller lands: only the
// node whose conditions are being evaluated.
class ActionNode;

struct ActionContext {
  ActionNode* EvaluatedNode = nullptr;
};
