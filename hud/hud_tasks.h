#pragma once
// The task list (kind 47): one input pages through the missions on offer
// (or the running mission's objectives), another through the side
// activities; the chosen title shows at the top for a second and a half and
// its start blip is highlighted on the radar.
#include <cstdint>

#include "hud/hud_component.h"

class HUDTasks final : public HUDComponent {
 public:
  static constexpr float kShowSeconds = 1.5f;
  static constexpr int kMissionInput = 1;
  static constexpr int kActivityInput = 0;
  // The status flag of a mission that is over for good.
  static constexpr uint8_t kMissionFinishedFlag = 0x40;

  HUDTasks() { HUDTasks::Reset(); }
  void Reset() override;
  void Render() override;

  void SelectMission(int index);
  void SelectActivity(int index);
  void SelectObjective(int index);
  void NextMission();
  void NextActivity();
  void NextObjective();
  void ClearSelection();

  static bool IsSelectableMission(int index);
  static bool IsSelectableActivity(int index);
  // The radar icon of the blip tagged with the mission, -1 for none.
  static int32_t MissionBlipIcon(int index);

  int32_t mode = 0;
  float timer = -1.0f;
  int32_t mission = -1;
  int32_t missionIcon = -1;
  int32_t activity = -1;
  int32_t activityIcon = -1;
  int32_t objective = -1;

 private:
  void ClearHighlight();
  void Select(int index, int newMode);
  bool ObjectiveOpen(int index) const;
};
