#pragma once
// One mission's description. It is authored as the first track of a mission's
// node in the mission tree; the mission manager copies it into its table and
// everything else reads it from there by mission index. It is never played:
// start, update and end refuse.
#include <cstddef>
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

// Mission kinds the mission code treats specially.
enum MissionKind : int32_t {
  kMissionKindStory = 0,
  kMissionKindClass = 1,
  kMissionKindStoryAlt = 3,
  kMissionKindTutorial = 4,
  kMissionKindConcurrent = 5,
};

class CMissionData : public Track {
 public:
  CMissionData() : Track(sizeof(MissionDataImage)) {}
  // Every field, and the texts through the same tree.
  CMissionData(const CMissionData& other);
  CMissionData& operator=(const CMissionData& other);

  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();
  bool Start(ActionContext*) override { return false; }
  bool Update(float) override { return false; }
  bool End() override { return false; }

  // Texts: null when absent.
  const char* Name() const { return TextField(offsetof(MissionDataImage, name)); }
  const char* Script() const { return TextField(offsetof(MissionDataImage, script)); }
  const char* Title() const { return TextField(offsetof(MissionDataImage, title)); }
  const char* SpareText() const { return TextField(offsetof(MissionDataImage, spareText)); }

  int32_t Kind() const { return Get<int32_t>(offsetof(MissionDataImage, kind)); }
  int32_t EndMinutes() const { return Get<int32_t>(offsetof(MissionDataImage, endMinutes)); }
  int32_t SpareValue() const { return Get<int32_t>(offsetof(MissionDataImage, spareValue)); }
  bool ShowTitle() const { return Flag(offsetof(MissionDataImage, showTitle)); }
  bool Hidden() const { return Flag(offsetof(MissionDataImage, hidden)); }
  bool ForceNight() const { return Flag(offsetof(MissionDataImage, forceNight)); }
  bool Repeatable() const { return Flag(offsetof(MissionDataImage, repeatable)); }
  bool Restartable() const { return Flag(offsetof(MissionDataImage, restartable)); }
  bool StopClock() const { return Flag(offsetof(MissionDataImage, stopClock)); }
  bool NextPeriodAtEnd() const { return Flag(offsetof(MissionDataImage, nextPeriodAtEnd)); }
  bool SetTimeAtEnd() const { return Flag(offsetof(MissionDataImage, setTimeAtEnd)); }
  uint8_t EndHour() const { return Get<uint8_t>(offsetof(MissionDataImage, endHour)); }
  uint8_t EndMinute() const { return Get<uint8_t>(offsetof(MissionDataImage, endMinute)); }
  bool StartsAutomatically() const { return Flag(offsetof(MissionDataImage, startsAutomatically)); }
  bool NoFade() const { return Flag(offsetof(MissionDataImage, noFade)); }
  bool SimpleFade() const { return Flag(offsetof(MissionDataImage, simpleFade)); }
  bool AlliesAllowed() const { return Flag(offsetof(MissionDataImage, alliesAllowed)); }
  bool RadarCategory() const { return Flag(offsetof(MissionDataImage, radarCategory)); }
  bool TextureDictionary() const { return Flag(offsetof(MissionDataImage, textureDictionary)); }
  bool CountsForCompletion() const { return Flag(offsetof(MissionDataImage, countsForCompletion)); }
  bool IsStoryKind() const { return Kind() == kMissionKindStory || Kind() == kMissionKindStoryAlt; }

  // The carried byte: the shell marks the first mission's intro as played here.
  uint8_t IntroPlayed() const { return Get<uint8_t>(offsetof(MissionDataImage, introPlayed)); }
  void SetIntroPlayed(uint8_t v) { Image().Set(offsetof(MissionDataImage, introPlayed), v); }

 private:
  template <class T>
  T Get(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  bool Flag(uint32_t offset) const { return Get<uint8_t>(offset) != 0; }
};
