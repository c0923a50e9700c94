/*
 * Maps the story's chapter to a season and brings the models into line when the season changes.
 * SetChapter stores the chapter and season first, then lets SetWinter swap models, then tells
 * world streaming. SetWinter acts only when the winter flag flips, so going from season 3 to
 * season 0 swaps nothing but still reaches world streaming.
 */
#include "gameplay/chapter_info.h"

#include "services/ped_service.h"
#include "world/entities/door_manager.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/world_streaming.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_models.h"

uint8_t CChapterInfo::s_chapter = 0;
int32_t CChapterInfo::s_season = 1;
bool CChapterInfo::s_winter = false;
bool CChapterInfo::s_suppressReload = false;

namespace {
constexpr int32_t kSeasonOfChapter[kChapterCount] = {1, 1, 2, 3, 3, 3, 0};

bool g_switchToWinter = false;
void SwitchPedSeason(int32_t model) {
  CBaseModelInfo* mi = CModelInfo::GetModelInfo(model);
  if (mi && mi->kind == kModelInfoPed)
    static_cast<CPedModelInfo*>(mi)->SwitchSeason(g_switchToWinter ? 1 : 0);
}
}  // namespace

int32_t CChapterInfo::SeasonOfChapter(int32_t chapter) {
  return chapter >= 0 && chapter < kChapterCount ? kSeasonOfChapter[chapter] : 0;
}

void CChapterInfo::SetChapter(int32_t chapter) {
  const uint8_t next = static_cast<uint8_t>(chapter);
  if (!s_suppressReload && next != s_chapter) CLockerStates::Clear();
  const int32_t oldSeason = s_season;
  s_chapter = next;
  s_season = SeasonOfChapter(next);
  // Chapters 3, 4 and 5 share season 3, so a move between them stops here, after the locker states
  // were cleared.
  if (s_season == oldSeason) return;
  // While the reload is suppressed, s_winter keeps its old value although s_season has moved.
  if (!s_suppressReload) SetWinter(s_season == CChapterInfo::kWinter);
  CWorldStreaming::OnChapterChange();
}

void CChapterInfo::SetWinter(bool winter) {
  if (winter == s_winter) return;
  s_winter = winter;
  svc::Peds().DeleteAmbientPeds();
  if (CStreaming::IsInitialised()) {
    for (int32_t model = 0; model < kStreamModelCount; ++model) {
      const CStreamingInfo* info = CStreaming::GetInfo(model);
      if (!info || !(info->flags & STREAMFLAGS_SEASONAL) || !stream_models::Exists(model)) continue;
      CStreaming::RemoveModel(model);
    }
    CWorldStreaming::RemoveUnusedModelsInLoadedList();
    CStreaming::LoadAllRequestedModels(false);
  }
  // SwitchPedSeason receives only a model number, so the direction must be stored here before the
  // walk starts.
  g_switchToWinter = winter;
  stream_models::ForEachPedModel(SwitchPedSeason);
}

// Sets the winter flag directly, without swapping any model.
void CChapterInfo::ResetState() {
  s_chapter = 0;
  s_season = SeasonOfChapter(0);
  s_winter = false;
  s_suppressReload = false;
}

uint64_t CChapterInfo::HashState(uint64_t h) {
  // Chapter 2 in winter packs to 0x10202 before the mixing.
  h ^= uint64_t(s_chapter) | uint64_t(s_season & 0xFF) << 8 | (s_winter ? 1ull << 16 : 0);
  return h * 0x100000001b3ull;
}
