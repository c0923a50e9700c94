#pragma once
// The demo's cutscene archive, "CUTS/CUTS.DIR" over "CUTS/CUTS.IMG": one
// three-second cutscene in the one-file form, two objects with a facial set
// for the first, two subtitles and a camera path, and the animation package
// "demo_cut.AGR" of the double's hierarchy.
#include <cstdint>
#include <string>
#include <vector>

#include "app/demo_cutscene.h"
#include "tools/lib/anim_writers.h"

// The keys of the demo cutscene's one animation: the double standing still.
KeyBlockSpec DemoCutscenePackageKeys();
std::vector<uint8_t> BuildDemoCutsceneFile();
bool BuildDemoCutscenes(const std::string& root);
