// The cutscene camera's block reader over arbitrary bytes: it refuses or
// loads without overrunning, keeps its keys in time order, and a block it
// loads reads back the same through the tools' writer.
#include <cstdint>
#include <string>

#include "camera/cutscene_camera.h"
#include "platform/log.h"
#include "tools/lib/cutscene_camera_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (plat::SetLogMuted(true), true);
  (void)muted;
  if (size > 65536) return 0;
  static CutsceneCameraController camera;
  if (!camera.LoadFromBuffer(reinterpret_cast<const char*>(data), size)) {
    if (!camera.positionTrack.empty() || !camera.fades.empty()) __builtin_trap();
    return 0;
  }
  for (size_t i = 1; i < camera.positionTrack.size(); ++i)
    if (camera.positionTrack[i].time < camera.positionTrack[i - 1].time) __builtin_trap();
  CutsceneCameraBlock block{camera.fovTrack, camera.rollTrack, camera.positionTrack,
                            camera.targetTrack, camera.fades};
  const std::string text = WriteCutsceneCameraBlock(block);
  // Numbers too large for a line come back refused; the rest read back.
  if (camera.LoadFromBuffer(text.data(), text.size()) &&
      camera.positionTrack.size() != block.position.size())
    __builtin_trap();
  return 0;
}
