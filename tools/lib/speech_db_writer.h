#pragma once
// Writer of the speech database (audio\CONFIG\SpeechDB.bin): the package
// count, then per package its event, line count, the two run-time fields
// (written as zero), its flags and its 4-byte lines. For tests, fuzz seeds
// and the demo tree.
#include <cstdint>
#include <vector>

#include "audio/speech/speech_lib.h"

using Bytes = std::vector<uint8_t>;

Bytes WriteSpeechDatabase(const std::vector<SpeechPackage>& packages);
