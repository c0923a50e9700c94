#pragma once
// The base of every shader object: a name, an implementation number, an
// initialised flag and the drawing-pipeline operations the renderers'
// shaders implement. The base draws nothing: its pipeline steps answer 0 or
// false, and it reads positions only.
#include <cstdint>

#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_shader_declaration.h"

class NiGeometry;
class NiSkinInstance;
class NiPropertyState;
class NiDynamicEffectState;
class NiBound;
class NiTransform;

class NiShader : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  // What every pipeline step is told about the geometry being drawn.
  struct DrawContext {
    NiGeometry* m_pkGeometry = nullptr;
    const NiSkinInstance* m_pkSkin = nullptr;
    const void* m_pvPartition = nullptr;
    void* m_pvBufferData = nullptr;
    const NiPropertyState* m_pkProperties = nullptr;
    const NiDynamicEffectState* m_pkEffects = nullptr;
    const NiTransform* m_pkWorld = nullptr;
    const NiBound* m_pkWorldBound = nullptr;
    uint32_t m_uiPass = 0;
  };

  NiShader() = default;
  explicit NiShader(const NiFixedString& name) : m_kName(name) {}

  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }
  uint32_t GetImplementation() const { return m_uiImplementation; }
  void SetImplementation(uint32_t implementation) { m_uiImplementation = implementation; }

  virtual bool IsInitialized() { return m_bInitialized; }
  virtual bool Initialize() {
    m_bInitialized = true;
    return true;
  }

  // Told once which geometry it will draw, when a material picks it.
  virtual bool SetupGeometry(NiGeometry*) { return true; }
  virtual uint32_t PreProcessPipeline(const DrawContext&) { return 0; }
  virtual uint32_t UpdatePipeline(const DrawContext&) { return 0; }
  virtual uint32_t SetupRenderingPass(const DrawContext&) { return 0; }
  virtual uint32_t SetupTransformations(const DrawContext&) { return 0; }
  virtual uint32_t SetupShaderPrograms(const DrawContext&) { return 0; }
  virtual void* PrepareGeometryForRendering(const DrawContext&) { return nullptr; }
  virtual uint32_t PostRender(const DrawContext&) { return 0; }
  virtual uint32_t PostProcessPipeline(const DrawContext&) { return 0; }
  // The vertex elements the shader reads: positions only here.
  virtual bool GetVertexInputSemantics(NiShaderElementList& list);
  // The number of passes; the base has none.
  virtual uint32_t FirstPass() { return 0; }
  // The passes left after this one; none here.
  virtual uint32_t NextPass() { return 0; }
  virtual bool SetUsesPropertyStates(bool) { return false; }

 private:
  NiFixedString m_kName;
  uint32_t m_uiImplementation = 0;
  bool m_bInitialized = false;
};
using NiShaderPtr = NiPointer<NiShader>;
