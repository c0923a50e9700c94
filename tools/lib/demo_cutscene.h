#pragma once
// The demo's cutscene archive, "CUTS/CUTS.DIR" over "CUTS/CUTS.IMG": one
// three-second cutscene in the one-file form, two objects with a facial set
// for the first, two subtitles and a camera path.
#include <cstdint>
#include <string>
#include <vector>

#include "app/demo_cutscene.h"

std::vector<uint8_t> BuildDemoCutsceneFile();
bool BuildDemoCutscenes(const std::string& root);
