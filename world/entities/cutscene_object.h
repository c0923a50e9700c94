#pragma once
// An object animated by a cutscene: it follows an engine frame when attached
// to one, otherwise the joint (or root) of its animated model.
#include <cstddef>
#include <cstdint>

#include "anim/am_manager.h"
#include "world/entities/object.h"

class RwTransformFrame;

class CCutsceneObject : public CObject {
 public:
  AM_RenObj model;
  RwTransformFrame* attachedFrame = nullptr;
  uint8_t localTransform = 0;  // follow the frame's own transform, not its world one
  int32_t jointIndex = -1;

  CCutsceneObject();
  ~CCutsceneObject() override;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void SetModelIndex(int32_t index, bool create) override;
  void ProcessControl() override;
  void PreRender() override;
  void Render() override;

 private:
  void FollowFrame();
};
