#pragma once
// A ped's ghosting: one trail record for the ped, one for its weapon and one
// for each of its two accessory slots. A record takes ghosts while it runs,
// one an interval up to its count, and once told to finish lets one go an
// interval until none is left. The renderer keeps no earlier poses, so the
// ghosts are counted, not drawn: the ped is drawn as it stands.
#include <cstdint>

class PedBlurRecord {
 public:
  static constexpr int32_t kMaxJoints = 4;
  // The ped's own record; the weapon's and the accessories'.
  static constexpr int32_t kModePed = 4;
  static constexpr int32_t kModeAttachment = 0;

  // Runs afresh with `value` ghosts asked for, the trail empty.
  void Start(int32_t value, int32_t mode);
  // The interval (seconds), a further float, the ghost count, the first and
  // last ghost's opacity (percent) and the joints the ghosting keeps to (at
  // most four are kept; none for a whole body).
  void SetParams(float interval, float extra, int32_t count, float firstOpacity, float lastOpacity,
                 int32_t jointCount = 0, const int32_t* joints = nullptr);
  void Finish() { finishing = true; }
  // One frame's draw, `seconds` long; only the first draw of a frame counts.
  // True once a finished trail has let its last ghost go.
  bool Draw(uint32_t frame, float seconds);
  // The same settings and start value, for a record made while the trail runs.
  void CopySettings(const PedBlurRecord& from);

  int32_t mode = kModeAttachment;
  int32_t startValue = 0;
  float interval = 0.05f;
  float extra = 0.0f;
  int32_t count = 0;
  float firstOpacity = 0.0f;
  float lastOpacity = 0.0f;
  int32_t jointCount = 0;
  int32_t joints[kMaxJoints] = {};
  bool finishing = false;
  int32_t ghosts = 0;
  float clock = 0.0f;
  uint32_t lastFrame = 0xFFFFFFFFu;
};
