/*
 * Turns effect text into one flat byte record and writes it to disk. MakeCompiledEffect expands
 * macros and includes, builds an effect from the result to learn its parameters and techniques,
 * then lays out those tables followed by the expanded text. CompileEffectFile reads the source,
 * calls it, and opens the target only once compilation has succeeded, so a bad source leaves the
 * target alone.
 */
#include "render/effect_compile.h"

#include <memory>
#include <vector>

#include "app/core/file_mgr.h"
#include "engine/core/ni_file.h"
#include "platform/log.h"

namespace {

// Lowest byte first whatever the host's byte order: Put(out, 0x1234, 2) appends 0x34, then 0x12.
void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(static_cast<uint8_t>(v >> (8 * i)));
}
// A two-byte length goes before the characters and no terminator follows, so a reader must take
// the length first.
void PutName(std::string& out, const std::string& name) {
  Put(out, static_cast<uint32_t>(name.size()), 2);
  out += name;
}

}  // namespace

bool MakeCompiledEffect(const std::string& text, const plat::fx::Macro* macros,
                        plat::fx::IncludeHandler* include, std::string* out, std::string* errors) {
  std::string source;
  if (!plat::fx::Preprocess(text, macros, include, &source, errors)) return false;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(source, nullptr, nullptr, errors);
  // Both failure returns come before the first write to *out, so a caller's old contents survive a
  // failure.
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
    Put(o, static_cast<uint32_t>(p.parameterClass), 1);
    Put(o, static_cast<uint32_t>(p.type), 1);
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
  Put(o, static_cast<uint32_t>(source.size()), 4);
  o += source;
  return true;
}

bool CompileEffectFile(const char* sourceName, const char* targetName,
                       plat::fx::IncludeHandler* include, const plat::fx::Macro* defines) {
  if (!sourceName || !targetName) return false;
  std::unique_ptr<NiFile> in(NiFile::Open(sourceName, NiFile::READ_ONLY, 32768));
  if (!in || !in->IsGood()) {
    plat::Log("effects: the effect source '%s' cannot be read", sourceName);
    return false;
  }
  std::vector<char> bytes(kMaxEffectSourceBytes);
  const uint32_t read = in->Read(bytes.data(), kMaxEffectSourceBytes);
  in.reset();
  std::string compiled, errors;
  if (!MakeCompiledEffect(std::string(bytes.data(), read), defines, include, &compiled, &errors)) {
    plat::Log("effects: the effect source '%s' does not read (%s); nothing is compiled", sourceName,
              errors.substr(0, 160).c_str());
    return false;
  }
  FileHandle out = FileOpenReplacing(targetName);
  const bool written = out && FileWrite(out, compiled.data(),
                                        static_cast<uint32_t>(compiled.size())) == compiled.size();
  // A short or failed write is abandoned, never closed. FileClose is reached only after every byte
  // was written, and its own failure still counts as a failed compile.
  if (out && !written) FileAbandon(out);
  if (!written || !FileClose(out)) {
    plat::Log("effects: the compiled effect '%s' cannot be written", targetName);
    return false;
  }
  return true;
}
