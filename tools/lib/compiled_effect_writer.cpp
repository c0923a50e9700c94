/*
 * Hands the text and macros to MakeCompiledEffect and passes its result and output strings
 * straight back.
 */
#include "tools/lib/compiled_effect_writer.h"

#include "render/effect_compile.h"

namespace tools {

bool WriteCompiledEffect(const std::string& text, const plat::fx::Macro* macros, std::string* out,
                         std::string* errors) {
  return MakeCompiledEffect(text, macros, nullptr, out, errors);
}

}  // namespace tools
