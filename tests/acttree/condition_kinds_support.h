#pragma once
// Shared by the condition-kind tables: a condition evaluated over a stored
// image (dispatch slot, then the given parameter bytes), a context with a
// controller and an action-state block, and byte helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/registered_kinds.h"
#include "acttree/core/registry.h"

namespace cond_test {

inline uint32_t F(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Little-endian words.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}

struct Scene {
  ActionController controller;
  PedActionState state;
  float parametric = 0.0f;
  ActionContext context;
  Scene() {
    context.Controller = &controller;
    context.ActionState = &state;
    context.Parametric = &parametric;
  }
};

// A stored record of the kind, made through the registry from its
// registered name, as a loaded tree makes it. Kept alive by the caller.
struct Stored {
  std::vector<uint8_t> image;
  std::unique_ptr<Condition> condition;
  Stored(const char* name, std::vector<uint8_t> params) {
    const TrackRegistryEntry* e = gConditionRegistry.Find(ComputeNameHash(name));
    if (!e || !e->PlacementFactory) return;
    image.assign(4, 0);
    image.insert(image.end(), params.begin(), params.end());
    image.resize(e->ObjectSize, 0);
    condition.reset(static_cast<Condition*>(e->PlacementFactory(image.data())));
  }
  bool Evaluate(ActionContext* c) { return condition && condition->Evaluate(c); }
};

inline void EnsureRegistered() {
  if (gConditionRegistry.Count() == 0) RegisterConditionTypes();
}

// One row of a kind table: what it shows, the kind and its parameters, the
// world it is evaluated in, and the answer.
struct KindCase {
  std::string what;
  const char* kind;
  std::vector<uint8_t> params;
  std::function<void(Scene&)> arrange;
  bool expected;
};

inline void RunKindCases(const std::vector<KindCase>& cases, const std::function<void()>& reset) {
  EnsureRegistered();
  for (const KindCase& c : cases) {
    reset();
    Scene scene;
    if (c.arrange) c.arrange(scene);
    Stored s(c.kind, c.params);
    ASSERT_TRUE(s.condition) << c.kind;
    EXPECT_EQ(s.Evaluate(&scene.context), c.expected) << c.kind << ": " << c.what;
  }
}
}  // namespace cond_test
