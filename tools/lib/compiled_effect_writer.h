#pragma once
// Compiled effects in the project's own format (platform/effect.h): the
// text preprocessed with the macros, what it declares, and the source.
#include <string>

#include "platform/effect.h"

namespace tools {

// False with the reader's message for text that does not read.
bool WriteCompiledEffect(const std::string& text, const plat::fx::Macro* macros, std::string* out,
                         std::string* errors);

}  // namespace tools
