// The effect-text reader over arbitrary bytes, with the engine's macros; an
// include of any name answers the same bytes a few times at most. Every
// parameter, annotation, technique and pass the reader answers is read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/effect.h"
#include "platform/log.h"

namespace {

// Answers an include of any name with the input itself, so include handling runs without files. It
// keeps a reference, so the text must outlive the handler.
class SameBytes : public plat::fx::IncludeHandler {
 public:
  explicit SameBytes(const std::string& text) : text_(text) {}
  bool Open(const std::string&, std::string* bytes) override {
    // The count rises on refused opens too. Calls one to four see 0 to 3 and succeed; the fifth
    // sees 4 and fails, which ends a text that includes itself.
    if (opens_++ >= 4) return false;
    *bytes = text_;
    return true;
  }

 private:
  const std::string& text_;
  int opens_ = 0;
};

// Calls each getter whatever the parameter's declared type, ignoring the results, so mismatched
// reads are exercised too. Annotations are parameters themselves, hence the recursion.
void ReadValue(plat::fx::Effect& e, plat::fx::Handle h) {
  plat::fx::ParameterDesc d;
  if (!e.GetParameterDesc(h, &d)) return;
  float f[16];
  bool b;
  int32_t i;
  std::string s;
  uint32_t t;
  e.GetFloat(h, f);
  e.GetBool(h, &b);
  e.GetInt(h, &i);
  e.GetString(h, &s);
  e.GetVector(h, f);
  e.GetMatrix(h, f);
  e.GetMatrixTranspose(h, f);
  e.GetTexture(h, &t);
  // Four vectors of four floats fill the 16 floats of f exactly, as does one matrix.
  e.GetVectorArray(h, f, 4);
  e.GetFloatArray(h, f, 16);
  e.SetMatrix(h, f);
  for (uint32_t a = 0; a < d.annotations; ++a) ReadValue(e, e.GetAnnotation(h, a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const plat::fx::Macro macros[] = {{"ZURIDOZE", "1"},
                                    {"_DX9", "1\n"},
                                    {"ZURIDOZE_USE_D3DX_FALLBACKS", "1\n"},
                                    {nullptr, nullptr}};
  // Made anew for each input, so the limit on opens starts again from zero.
  SameBytes include(text);
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(text, macros, &include, &errors);
  if (!effect) return 0;
  const plat::fx::EffectDesc desc = effect->GetDesc();
  for (uint32_t p = 0; p < desc.parameters; ++p) ReadValue(*effect, effect->GetParameter(p));
  for (uint32_t t = 0; t < desc.techniques; ++t) {
    const plat::fx::Handle h = effect->GetTechnique(t);
    plat::fx::TechniqueDesc td;
    if (!effect->GetTechniqueDesc(h, &td)) continue;
    for (uint32_t p = 0; p < td.passes; ++p) {
      plat::fx::PassDesc pd;
      effect->GetPassDesc(effect->GetPass(h, p), &pd);
    }
    // Pairs every parameter with every technique, including parameters the technique may not use.
    for (uint32_t p = 0; p < desc.parameters; ++p)
      effect->IsParameterUsed(effect->GetParameter(p), h);
  }
  return 0;
}
