#include "tools/lib/compiled_effect_writer.h"

#include <cstdint>

namespace tools {
namespace {

void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char(uint8_t(v >> (8 * i)));
}
void PutName(std::string& out, const std::string& name) {
  Put(out, uint32_t(name.size()), 2);
  out += name;
}

}  // namespace

bool WriteCompiledEffect(const std::string& text, const plat::fx::Macro* macros, std::string* out,
                         std::string* errors) {
  std::string source;
  if (!plat::fx::Preprocess(text, macros, nullptr, &source, errors)) return false;
  auto effect = plat::fx::CreateEffect(source, nullptr, nullptr, errors);
  if (!effect || !out) return false;
  const plat::fx::EffectDesc desc = effect->GetDesc();
  std::string& o = *out;
  o.assign(plat::fx::kCompiledMagic, 4);
  Put(o, plat::fx::kCompiledVersion, 4);
  Put(o, desc.parameters, 4);
  Put(o, desc.techniques, 4);
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    plat::fx::ParameterDesc p;
    effect->GetParameterDesc(effect->GetParameter(i), &p);
    PutName(o, p.name);
    Put(o, uint32_t(p.parameterClass), 1);
    Put(o, uint32_t(p.type), 1);
    Put(o, p.rows, 1);
    Put(o, p.columns, 1);
    Put(o, p.elements, 4);
  }
  for (uint32_t i = 0; i < desc.techniques; ++i) {
    plat::fx::TechniqueDesc t;
    effect->GetTechniqueDesc(effect->GetTechnique(i), &t);
    PutName(o, t.name);
    Put(o, t.passes, 4);
  }
  Put(o, uint32_t(source.size()), 4);
  o += source;
  return true;
}

}  // namespace tools
