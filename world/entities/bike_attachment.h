#pragma once
// An entity carrying its own animated-model instance so that a model can be
// attached to a bike; the script layer creates it.
#include <cstdint>

#include "anim/am_manager.h"
#include "world/entities/entity.h"

class CBikeAttachment : public CEntity {
 public:
  int32_t attachmentHandle = 0;  // 0 while not attached
  AM_RenObj model;

  CBikeAttachment();
  ~CBikeAttachment() override;

  void PreRender() override {
    if (rwObject) CEntity::PreRender();
  }
  void Render() override {
    if (rwObject) CEntity::Render();
  }
  void SetupLighting() override {}

  void SetModel(int32_t index);
  void Detach();
};
