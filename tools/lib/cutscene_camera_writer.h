#pragma once
// Writes a cutscene's camera block: the field-of-view, roll, position and
// target tracks and the fade list, each a "%d," count line, its key lines
// and (the fades only when there are any) a ";" line.
#include <string>
#include <vector>

#include "camera/cutscene_camera.h"

struct CutsceneCameraBlock {
  std::vector<CutsceneFloatKey> fieldOfView;
  std::vector<CutsceneFloatKey> roll;
  std::vector<CutsceneVectorKey> position;
  std::vector<CutsceneVectorKey> target;
  std::vector<CutsceneFadeEvent> fades;
};

std::string WriteCutsceneCameraBlock(const CutsceneCameraBlock& block);
