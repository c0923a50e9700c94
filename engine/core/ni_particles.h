#pragma once
// Particles: geometry whose vertices are single particles, each with a
// radius, a size and a rotation, drawn as camera-facing quads. The data
// always changes every frame; a particle is removed in constant time by
// moving the last active one into its place.
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_quaternion.h"

class NiParticlesData : public NiGeometryData {
  NiDeclareRTTI;

 public:
  NiParticlesData();
  ~NiParticlesData() override;
  static NiObject* CreateObject() { return new NiParticlesData; }

  float* GetRadii() const { return m_pfRadii; }
  float* GetSizes() const { return m_pfSizes; }
  NiQuaternion* GetRotations() const { return m_pkRotations; }
  float* GetRotationAngles() const { return m_pfRotationAngles; }
  NiPoint3* GetRotationAxes() const { return m_pkRotationAxes; }
  // Each takes an engine-allocated array of the vertex count (or none) and
  // frees the one it replaces.
  void SetRadii(float* radii);
  void SetSizes(float* sizes);
  void SetRotations(NiQuaternion* rotations);
  void SetRotationAngles(float* angles);
  void SetRotationAxes(NiPoint3* axes);

  // The last active particle moves into slot i; one active particle fewer.
  void RemoveParticle(uint16_t i);
  void SetActiveVertexCount(uint16_t count) override;
  void CalculateNormals() override {}

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  float* m_pfRadii = nullptr;
  float* m_pfSizes = nullptr;
  NiQuaternion* m_pkRotations = nullptr;
  float* m_pfRotationAngles = nullptr;
  NiPoint3* m_pkRotationAxes = nullptr;
};
using NiParticlesDataPtr = NiPointer<NiParticlesData>;

class NiParticles : public NiGeometry {
  NiDeclareRTTI;

 public:
  NiParticles() = default;
  explicit NiParticles(NiParticlesData* data) : NiGeometry(data) {}
  static NiObject* CreateObject() { return new NiParticles; }

  // Particles change every frame, whatever the caller asks.
  void SetDataConsistency(uint16_t consistency) override;
  void RenderImmediate(NiRenderer* renderer) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};
using NiParticlesPtr = NiPointer<NiParticles>;
