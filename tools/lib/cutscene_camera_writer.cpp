/*
 * Prints the camera block as text, one track after another in a fixed order. Each list opens with
 * its count, and the helpers append to one shared string, so the call order is the file order.
 */
#include "tools/lib/cutscene_camera_writer.h"

#include <cstdio>

namespace {

void Count(std::string& out, size_t n) {
  char line[32];
  std::snprintf(line, sizeof line, "%d,\n", static_cast<int>(n));
  out += line;
}

void Numbers(std::string& out, const float* v, int n, bool lastComma) {
  // The largest float prints as 39 digits, a point and six decimals, so 64 characters also leave
  // room for sign, comma and terminator.
  char field[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(field, sizeof field, i + 1 < n || lastComma ? "%f," : "%f",
                  static_cast<double>(v[i]));
    out += field;
  }
  out += '\n';
}

// An empty track still writes its count and its closing ";" line.
void FloatTrack(std::string& out, const std::vector<CutsceneFloatKey>& keys) {
  Count(out, keys.size());
  for (const CutsceneFloatKey& k : keys) {
    const float v[6] = {k.time, k.value, k.incoming, k.outgoing, k.easeTo, k.easeFrom};
    Numbers(out, v, 6, true);
  }
  out += ";\n";
}

void VectorTrack(std::string& out, const std::vector<CutsceneVectorKey>& keys) {
  Count(out, keys.size());
  for (const CutsceneVectorKey& k : keys) {
    const float v[12] = {k.time,       k.value.x,    k.value.y,    k.value.z,
                         k.incoming.x, k.incoming.y, k.incoming.z, k.outgoing.x,
                         k.outgoing.y, k.outgoing.z, k.easeTo,     k.easeFrom};
    Numbers(out, v, 12, true);
  }
  out += ";\n";
}

}  // namespace

std::string WriteCutsceneCameraBlock(const CutsceneCameraBlock& block) {
  std::string out;
  FloatTrack(out, block.fieldOfView);
  FloatTrack(out, block.roll);
  VectorTrack(out, block.position);
  VectorTrack(out, block.target);
  Count(out, block.fades.size());
  for (const CutsceneFadeEvent& f : block.fades) {
    const float v[3] = {f.time, f.kind, f.duration};
    // Unlike key lines, a fade line ends without a comma.
    Numbers(out, v, 3, false);
  }
  if (!block.fades.empty()) out += ";\n";
  return out;
}
