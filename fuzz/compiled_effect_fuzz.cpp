// The compiled-effect reader over arbitrary bytes (the magic is put first so
// most inputs reach past it); an effect it accepts is walked and drawn
// through a state manager that keeps nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/effect.h"
#include "platform/log.h"

namespace {

// Runs arbitrary bytes through the compiled-effect reader and, if an effect can be created, steps
// through its techniques and passes. This class receives the state changes: it discards the values
// and reports success, so no graphics device is needed. The entry point installs it before the
// first technique and removes it after the last.
class NoStates : public plat::fx::StateManager {
 public:
  using R = plat::gpu::Result;
  // The counts are constants because the object lives on the stack; Release must not delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 0; }
  R SetTransform(plat::gpu::Transform, const float*) override { return R::kOk; }
  R SetMaterial(const plat::gpu::Material&) override { return R::kOk; }
  R SetLight(uint32_t, const plat::gpu::Light&) override { return R::kOk; }
  R LightEnable(uint32_t, bool) override { return R::kOk; }
  R SetRenderState(uint32_t, uint32_t) override { return R::kOk; }
  R SetTexture(uint32_t, plat::gpu::Handle) override { return R::kOk; }
  R SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return R::kOk; }
  R SetSamplerState(uint32_t, uint32_t, uint32_t) override { return R::kOk; }
  R SetFVF(uint32_t) override { return R::kOk; }
  R SetVertexShader(plat::gpu::Handle) override { return R::kOk; }
  R SetPixelShader(plat::gpu::Handle) override { return R::kOk; }
  R SetVertexShaderConstantF(uint32_t, const float*, uint32_t) override { return R::kOk; }
  R SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  // The length is given explicitly, so exactly four bytes are copied whatever they contain.
  std::string bytes(plat::fx::kCompiledMagic, 4);
  bytes.append(reinterpret_cast<const char*>(data), size);
  std::string errors;
  plat::fx::CompiledDesc desc;
  // The result is not examined: effect creation below gets the same bytes whether or not this read
  // succeeded.
  plat::fx::ReadCompiled(bytes, &desc, &errors);
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(bytes, nullptr, nullptr, &errors);
  if (!effect) return 0;
  NoStates states;
  effect->SetStateManager(&states);
  for (uint32_t t = 0; t < effect->GetDesc().techniques; ++t) {
    if (!effect->SetTechnique(effect->GetTechnique(t))) continue;
    uint32_t passes = 0;
    // A failed Begin skips the technique without calling End, so End runs only after a Begin that
    // succeeded.
    if (!effect->Begin(&passes, 0)) continue;
    // No device: a pass with programs fails; one without sets its states.
    for (uint32_t p = 0; p < passes && p < 8; ++p)
      if (effect->BeginPass(p)) effect->EndPass();
    effect->End();
  }
  // states is declared after effect and so is destroyed first; detaching it here keeps the effect
  // from holding a dangling pointer during its own destruction.
  effect->SetStateManager(nullptr);
  return 0;
}
