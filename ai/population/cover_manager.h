#pragma once
// Cover for peds that fight from it: named cover profiles read from
// "Config\\Dat\\PedCover.dat", the cover points mission scripts add, the
// scored random choice of a point for a ped, and the release of points
// whose hold time ran out. Main thread only.
#include <cstdint>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CPed;

// A cover profile as stored: the values' meaning belongs to the cover order
// that reads them.
struct CoverProfile {
  static constexpr int32_t kNameSize = 24;
  static constexpr int32_t kFloatCount = 7;
  static constexpr int32_t kIntCount = 4;
  char name[kNameSize];
  float values[kFloatCount];
  int32_t ints[kIntCount];
  int32_t flag;

  // The defaults a line's missing values keep; the name is empty.
  static CoverProfile Defaults();
};
static_assert(sizeof(CoverProfile) == 72, "a cover profile is 72 bytes");

struct CoverPoint {
  static constexpr int32_t kSinglePoint = 1;
  static constexpr int32_t kWithAimPoint = 2;
  int32_t script = 0;
  int32_t kind = kSinglePoint;
  CVector position;
  CVector aimPoint;
  float heading = 0.0f;  // radians
  CoverProfile params = CoverProfile::Defaults();
  float weight = 1.0f;
  SafeEntityRef user;
  CCountdownTimer holdTimer;
};

// Fills `out` from the file's text: lines of at most 350 characters, control
// characters and commas as blanks, leading blanks skipped, empty and "#"
// lines ignored. The data lines are counted first and at most that many
// profiles are filled.
void ParseCoverProfiles(const char* text, uint32_t size, std::vector<CoverProfile>& out);

class CCoverManager {
 public:
  static constexpr int32_t kMaxCoverPoints = 50;
  static constexpr float kMaxDistance = 20.0f;

  static void Init();
  static void Shutdown();
  static void Update();
  // Exact, case-sensitive; the first in file order.
  static const CoverProfile* FindProfile(const char* name);
  static int32_t ProfileCount();
  // A new point with default values, or null when 50 are held.
  static CoverPoint* AddCoverPoint(int32_t script);
  static void RemoveScriptCover(int32_t script);
  static bool IsCoverPoint(const CoverPoint* point);
  static int32_t CoverPointCount();
  // The held point at the index in the order added; null outside.
  static CoverPoint* CoverPointAt(int32_t index);
  // A point's score for the ped (its weight applied); negative when the
  // point is taken, too far, faces away from the ped's target or is blocked
  // by a neighbour.
  static float ScoreCoverPoint(CPed* ped, const CoverPoint& point);
  static CoverPoint* ChooseCover(CPed* ped);
  // Profiles read, kept past the shutdown for the run summary.
  static int32_t ProfilesRead();
};

// Drops the profiles and every cover point.
void ReleaseCoverData();
