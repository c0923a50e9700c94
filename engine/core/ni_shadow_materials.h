#pragma once
// The materials dynamic shadows draw with: one per light kind that writes
// the casters' depth into a shadow map, and the one that blurs variance
// shadow maps.
#include "engine/core/ni_fragment_material.h"

class NiDirectionalShadowWriteMaterial : public NiFragmentMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiDirectionalShadowWriteMaterial();
};

class NiPointShadowWriteMaterial : public NiFragmentMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiPointShadowWriteMaterial();
};

class NiSpotShadowWriteMaterial : public NiFragmentMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiSpotShadowWriteMaterial();
};

class NiVSMBlurMaterial : public NiFragmentMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiVSMBlurMaterial();
};
