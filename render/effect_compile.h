#pragma once
// Effect sources compiled into the project's compiled effect files: the text
// preprocessed with its macros and includes, what it declares, and the
// source, so a compiled file reads without its includes.
#include <cstdint>
#include <string>

#include "platform/effect.h"

// The compiled bytes of an effect's text; false, with the reader's message,
// for text that does not read.
bool MakeCompiledEffect(const std::string& text, const plat::fx::Macro* macros,
                        plat::fx::IncludeHandler* include, std::string* out, std::string* errors);

// At most this much of a source is read.
inline constexpr uint32_t kMaxEffectSourceBytes = 78848;
// Compiles the data file `sourceName` into `targetName`, written whole or
// not at all. False (one log line) when the source cannot be read or does
// not compile, or the target cannot be written.
bool CompileEffectFile(const char* sourceName, const char* targetName,
                       plat::fx::IncludeHandler* include, const plat::fx::Macro* defines);
