#pragma once
// The answers the gameplay managers give the rest of the game.
#include "services/gameplay_service.h"

class GameplayProvider : public GameplayService {
 public:
  // The world's placement files ask:
  int32_t FindCollectible(uint32_t objectId, bool& available) override;
  // The falling leaves ask:
  int32_t Season() override;
  // The sound banks' weather table asks:
  int32_t SoundSeason() override;
  // Objects ask:
  void CollectCollectible(int32_t id) override;
  // The clock conditions ask:
  bool TimeInRange(int32_t startHour, int32_t startMin, int32_t endHour, int32_t endMin) override;
  bool ClockMinutes(int32_t* minutes) override;
  // The day-time condition asks:
  bool IsDaytime() override;
  // Whoever counts what the player does, and the statistic conditions, ask:
  void IncrementStat(int32_t stat, float amount) override;
  bool StatInt(int32_t index, int32_t* value) override;
  bool StatFloat(int32_t index, float* value) override;
  // The player and ped commands ask of the item counts:
  bool IsItemModel(int32_t model) override;
  int32_t ItemCount(int32_t model) override;
  // The punishment conditions, the trouble meter and the HUD's offence messages ask of the school
  // rules:
  bool CurrentPunishmentType(int32_t* type) override;
  int32_t TroubleMaximum() override;
  int32_t TroubleLowThreshold() override;
  int32_t TroubleHighThreshold() override;
  void NoteOffenceShown(const char* key) override;
};
