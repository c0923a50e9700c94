#pragma once
// Save blocks on disk: one file per save in the save folder, replaced as a
// whole, so a save cut off at any byte leaves the previous one loadable.
#include <cstdint>
#include <string>

// False (with a log line) when the file could not be replaced; the old file
// then stays as it was.
bool WriteSaveBlockFile(const std::string& fileName, const uint8_t* block);
// False (block untouched) unless the file holds exactly one block.
bool ReadSaveBlockFile(const std::string& fileName, uint8_t* block);
