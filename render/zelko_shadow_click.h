#pragma once
// The game's shadow-map click: a generator that asks for it has its map
// drawn with the effect shaders' cull mode turned round.
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shadow_manager.h"

class QmZelkoShadowRenderClick : public NiShadowRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  // Nothing while a minigame hides the world.
  void PerformRendering(uint32_t frameID) override;
};

class QmShadowRenderClickFactory : public NiShadowRenderClickFactory {
 public:
  NiShadowRenderClick* CreateClick() override { return new QmZelkoShadowRenderClick; }
};
