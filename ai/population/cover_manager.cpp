/*
 * Loads named cover profiles from a text file and lends script-made cover points to peds. Init
 * fills the profiles and FindProfile searches them; the points share the same state but go their
 * own way, from AddCoverPoint through ScoreCoverPoint and ChooseCover to Update, which frees a
 * point once its hold time has run out. ChooseCover only returns a point and sets neither its user
 * nor its timer. Shutdown drops the profiles alone, so ReleaseCoverData is needed to drop the
 * points as well.
 */
#include "ai/population/cover_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/core/data_text_lines.h"
#include "app/core/file_mgr.h"
#include "app/core/general_maths.h"
#include "app/core/random_generator.h"
#include "peds/ped.h"
#include "platform/log.h"

namespace {
constexpr uint32_t kCoverFileMaxBytes = 1u << 20;
constexpr float kBlockDistance = 1.0f;
constexpr float kEnemyBlockDistance = 7.5f;
constexpr float kNeighbourScoreMax = 20.0f;

// Points are held by pointer so that one handed out keeps its address while the list grows. It
// dies when its script's cover is removed or all cover data is released.
struct CoverState {
  std::vector<CoverProfile> profiles;
  std::vector<std::unique_ptr<CoverPoint>> points;
};
CoverState g_cover;
int32_t g_profilesRead = 0;

// Past the current word and the blanks after it.
const char* NextWord(const char* p) {
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
  return p;
}

void ParseProfileLine(const char* p, CoverProfile& out) {
  out = CoverProfile::Defaults();
  // The name stops at the first blank; a long one is cut to fit.
  size_t n = 0;
  while (p[n] && p[n] != ' ') ++n;
  const size_t kept = std::min<size_t>(n, CoverProfile::kNameSize - 1);
  std::memcpy(out.name, p, kept);
  out.name[kept] = 0;
  for (float& v : out.values) {
    p = NextWord(p);
    // A word that is absent or does not parse leaves the default in place. At the end of the line
    // NextWord stays put, so the fields after it keep their defaults too.
    if (*p) std::sscanf(p, "%f", &v);
  }
  int32_t* ints[5] = {&out.ints[0], &out.ints[1], &out.ints[2], &out.ints[3], &out.flag};
  for (int32_t* v : ints) {
    p = NextWord(p);
    if (*p) std::sscanf(p, "%d", v);
  }
}

// Full at 0, falling to 0 at `full`.
float Ramp(float x, float full, float max) { return Clamp((full - x) * max / full, 0.0f, max); }

bool IsEnemy(CPed* ped, CPed* other) {
  return !ped->IsFriendly(other) && ped->GetAttitudeToType(other->facts.Faction) == 0;
}
}  // namespace

CoverProfile CoverProfile::Defaults() {
  CoverProfile p{};
  const float values[kFloatCount] = {0.5f, 10.0f, 3.0f, 1.0f, 5.0f, 0.2f, 0.2f};
  const int32_t ints[kIntCount] = {1, 3, 1, 3};
  std::memcpy(p.values, values, sizeof values);
  std::memcpy(p.ints, ints, sizeof ints);
  p.flag = 0;
  return p;
}

void ParseCoverProfiles(const char* text, uint32_t size, std::vector<CoverProfile>& out) {
  out.clear();
  if (!text) return;
  DataTextLine line;
  uint32_t pos = 0;
  size_t count = 0;
  while (NextDataLine(text, size, pos, line)) ++count;
  out.resize(count, CoverProfile::Defaults());
  pos = 0;
  for (size_t i = 0; i < count; ++i) {
    const char* p = NextDataLine(text, size, pos, line);
    if (!p) break;
    ParseProfileLine(p, out[i]);
  }
}

void CCoverManager::Init() {
  g_cover.profiles.clear();
  FileHandle file = FileOpen("Config\\Dat\\PedCover.dat", "rb");
  if (!file) {
    g_profilesRead = 0;
    return;
  }
  std::vector<char> text;
  char chunk[4096];
  for (;;) {
    const uint32_t n = FileRead(file, chunk, sizeof chunk);
    if (n == 0) break;
    // Checked before the chunk is added: a file over 1 MiB gives no profiles at all rather than a
    // list cut off in the middle.
    if (text.size() + n > kCoverFileMaxBytes) {
      plat::Log("cover: PedCover.dat is larger than %u bytes; read as empty", kCoverFileMaxBytes);
      text.clear();
      break;
    }
    text.insert(text.end(), chunk, chunk + n);
  }
  FileClose(file);
  ParseCoverProfiles(text.data(), static_cast<uint32_t>(text.size()), g_cover.profiles);
  g_profilesRead = static_cast<int32_t>(g_cover.profiles.size());
}

void CCoverManager::Shutdown() {
  g_cover.profiles.clear();
  g_cover.profiles.shrink_to_fit();
}

void CCoverManager::Update() {
  // Only a running timer can free a point here; a user set without one is left alone.
  for (auto& p : g_cover.points)
    if (p->holdTimer.running && p->holdTimer.HasExpired()) {
      p->user.Set(nullptr);
      p->holdTimer.Reset();
    }
}

// Stored names are cut to 23 characters, so asking for a longer name finds nothing, even if the
// file spells it that way.
const CoverProfile* CCoverManager::FindProfile(const char* name) {
  if (!name) return nullptr;
  for (const CoverProfile& p : g_cover.profiles)
    if (std::strncmp(p.name, name, CoverProfile::kNameSize) == 0 &&
        std::strlen(name) < static_cast<size_t>(CoverProfile::kNameSize))
      return &p;
  return nullptr;
}

int32_t CCoverManager::ProfileCount() { return static_cast<int32_t>(g_cover.profiles.size()); }
int32_t CCoverManager::ProfilesRead() { return g_profilesRead; }

CoverPoint* CCoverManager::AddCoverPoint(int32_t script) {
  if (static_cast<int32_t>(g_cover.points.size()) >= kMaxCoverPoints) return nullptr;
  g_cover.points.push_back(std::make_unique<CoverPoint>());
  g_cover.points.back()->script = script;
  return g_cover.points.back().get();
}

void CCoverManager::RemoveScriptCover(int32_t script) {
  auto& v = g_cover.points;
  for (auto& p : v)
    if (p->script == script) p->user.Set(nullptr);
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p->script == script; }),
          v.end());
}

// Compares addresses and never reads through the pointer, so it may be asked about a point that
// has since been removed.
bool CCoverManager::IsCoverPoint(const CoverPoint* point) {
  return point && std::any_of(g_cover.points.begin(), g_cover.points.end(),
                              [&](const auto& p) { return p.get() == point; });
}

int32_t CCoverManager::CoverPointCount() { return static_cast<int32_t>(g_cover.points.size()); }
CoverPoint* CCoverManager::CoverPointAt(int32_t index) {
  return index >= 0 && index < CoverPointCount() ? g_cover.points[index].get() : nullptr;
}

float CCoverManager::ScoreCoverPoint(CPed* ped, const CoverPoint& p) {
  if (!ped) return -1.0f;
  if (p.user.Get() && p.user.Get() != ped) return -1.0f;
  const float d = (p.position - ped->GetPosition()).Magnitude();
  if (d > kMaxDistance) return -1.0f;
  // Nearness to the ped is worth 50 at the point itself, 25 at 5 units and nothing from 10 units
  // on, though points up to 20 away stay in the running.
  float score = Clamp((10.0f - d) * 50.0f / 10.0f, 0.0f, 50.0f);
  if (CEntity* target = ped->GetTarget()) {
    const CVector& tp = target->GetPosition();
    const float a = std::fabs(WrapAngle(GetHeadingFromTo(p.aimPoint, tp) - p.heading));
    if (a > kPi / 2.0f) return -1.0f;
    const float t = (tp - p.position).Magnitude();
    if (t > kMaxDistance) return -1.0f;
    // With the target dead ahead and 5 units from the point this adds 50 + 25. Between 45 and 90
    // degrees off the heading the angle adds nothing but does not rule the point out.
    score += Ramp(a, kPi / 4.0f, 50.0f) + Ramp(t, 10.0f, 50.0f);
  }
  for (const SafeEntityRef& ref : ped->nearbyPeds) {
    CEntity* e = ref.Get();
    if (!e || !e->IsPed() || e == ped) continue;
    CPed* n = static_cast<CPed*>(e);
    const CVector& v = n->GetPosition();
    const float toPos = (v - p.position).Magnitude();
    const float toAim = (v - p.aimPoint).Magnitude();
    if (toPos <= kBlockDistance || toAim <= kBlockDistance) return -1.0f;
    if (IsEnemy(ped, n)) {
      if (toPos <= kEnemyBlockDistance || toAim <= kEnemyBlockDistance) return -1.0f;
      // Enemies raise the score the farther off they are and friends the nearer they are: an enemy
      // at 12 units adds 12, a friend at 5 adds 15.
      score += Clamp(toPos, 0.0f, kNeighbourScoreMax);
    } else if (ped->IsFriendly(n)) {
      score += Clamp(kNeighbourScoreMax - toPos, 0.0f, kNeighbourScoreMax);
    }
  }
  return score * p.weight;
}

CoverPoint* CCoverManager::ChooseCover(CPed* ped) {
  if (!ped) return nullptr;
  struct Candidate {
    CoverPoint* point;
    float score;
  };
  Candidate candidates[kMaxCoverPoints];
  int32_t count = 0;
  float total = 0.0f;
  for (auto& held : g_cover.points) {
    const float score = ScoreCoverPoint(ped, *held);
    // A score of exactly 0 is left out too, such as a point 15 units away for a ped with no target
    // and no neighbours.
    if (!(score > 0.0f) || count >= kMaxCoverPoints) continue;
    candidates[count++] = {held.get(), score};
    total += score;
  }
  // One draw against the first total; a point the tether refuses is dropped
  // and the same draw walks what is left.
  const float drawn = RandomFloatInRange(0.0f, total);
  while (count > 0) {
    // With scores 30, 50 and 20 and a draw of 60, the second point is picked (60 - 30 - 50 is
    // below 0). If the tether refuses it, 30 and 20 remain, the draw outlasts both, and pick stays
    // at 0, the first one left.
    float r = drawn;
    int32_t pick = 0;
    for (int32_t i = 0; i < count; ++i) {
      r -= candidates[i].score;
      if (r <= 0.0f) {
        pick = i;
        break;
      }
    }
    CoverPoint* chosen = candidates[pick].point;
    // The last candidate fills the gap, so the list shrinks on each pass and the loop ends even
    // when the tether refuses them all.
    candidates[pick] = candidates[--count];
    if (ped->tether.Contains(chosen->position, 0.0f)) return chosen;
  }
  return nullptr;
}

void ReleaseCoverData() {
  CCoverManager::Shutdown();
  for (auto& p : g_cover.points) p->user.Set(nullptr);
  g_cover.points.clear();
}
