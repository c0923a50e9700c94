// The version number the title screen shows: read once at start-up from the
// two-line version file, kept as a major number (the second line) and a
// minor number (always 200). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the file's first 16 bytes through the file layer; a file that cannot
// be opened changes nothing.
void ReadVersionFile(const char* name);
// The major number the bytes' second line gives (0 without one): lines end
// at LF, CR is ignored, a byte 255 ends the text. False without a second line.
bool ParseVersionBytes(const uint8_t* bytes, size_t size, int32_t* major);
// minor / 1000 + major.
float GetVersionNumber();
void ResetVersionNumber();
