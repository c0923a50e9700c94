#pragma once
// Layout records of the HUD's meters and counters, for tests and the demo
// tree: each spec holds the record's fields as the game reads them.
#include <cstdint>
#include <string>
#include <vector>

struct HudRecordColour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "Detention", 40 bytes.
struct DetentionRecordSpec {
  HudRecordColour low{34, 93, 66, 255}, high{115, 32, 32, 255};
  int16_t x = 0, y = 0, inner = 0, outer = 0, startDegrees = 0, endDegrees = 0, segments = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildDetentionRecord(const DetentionRecordSpec& spec);

// "Health_Meter", 38 bytes.
struct HealthMeterRecordSpec {
  HudRecordColour high{100, 200, 100, 255}, low{200, 40, 40, 255};
  int16_t x = 0, y = 0, inner = 0, outer = 0, startDegrees = 0, endDegrees = 0, segments = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildHealthMeterRecord(const HealthMeterRecordSpec& spec);

// "Entity_Health", 30 bytes: the rings over peds' heads.
struct EntityHealthRecordSpec {
  float firstRadius = 0.0f, secondRadius = 0.0f, reserved = 0.0f, rimWidth = 0.0f, height = 0.0f;
  HudRecordColour full{100, 200, 100, 255}, empty{200, 40, 40, 255};
  int16_t segments = 0;
};
std::vector<uint8_t> BuildEntityHealthRecord(const EntityHealthRecordSpec& spec);

// "Mission_Timer", 32 bytes.
struct MissionTimerRecordSpec {
  HudRecordColour colour{235, 235, 235, 255};
  int16_t x = 0, y = 0, width = 0, height = 0, kept = 0, segments = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildMissionTimerRecord(const MissionTimerRecordSpec& spec);

// "Money", 30 bytes.
struct MoneyRecordSpec {
  float rollSeconds = 1.0f;
  int16_t x = 0, y = 0, kept = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildMoneyRecord(const MoneyRecordSpec& spec);

// "Generic_Counter", 36 bytes.
struct GenericCounterRecordSpec {
  int16_t textX = 0, textY = 0;
  int16_t rect1[4] = {}, rect2[4] = {};
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildGenericCounterRecord(const GenericCounterRecordSpec& spec);

// "Tutorial", 24 bytes.
struct TutorialRecordSpec {
  int16_t x = 0, y = 0, width = 0, height = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildTutorialRecord(const TutorialRecordSpec& spec);
// "Time_Cycle", the clock face: the same 24-byte rectangle and anchors.
std::vector<uint8_t> BuildTimeCycleRecord(const TutorialRecordSpec& spec);

// "Racing_Hud", 44 bytes.
struct RacingRecordSpec {
  HudRecordColour colour1{235, 235, 128, 255}, colour2{96, 96, 96, 255};
  int16_t points[3][2] = {};
  int16_t rect[4] = {};
  std::string anchorH = "Center", anchorV = "Top";
};
std::vector<uint8_t> BuildRacingRecord(const RacingRecordSpec& spec);

// "Diary", 32 bytes.
struct DiaryRecordSpec {
  int16_t pictureX = 0, pictureY = 0;
  int16_t points[2][2] = {};
  int16_t width = 0, height = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildDiaryRecord(const DiaryRecordSpec& spec);

// "Button_History", 32 bytes.
struct ButtonHistoryRecordSpec {
  float displaySeconds = 0.0f;
  int16_t x = 0, y = 0, iconWidth = 0, iconHeight = 0, spacing = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildButtonHistoryRecord(const ButtonHistoryRecordSpec& spec);

// "Weapons", 50 bytes: the held weapon's and the wheel's positions and sizes,
// two further values.
struct WeaponsRecordSpec {
  int16_t heldX = 0, heldY = 0, heldWidth = 0, heldHeight = 0;
  int16_t wheelX = 0, wheelY = 0, wheelWidth = 0, wheelHeight = 0;
  int16_t further[2] = {};
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildWeaponsRecord(const WeaponsRecordSpec& spec);

// "Social" and its fourteen action records, 28 bytes: the box, its position
// and the picture size inside it.
struct SocialRecordSpec {
  int16_t width = 0, height = 0, x = 0, y = 0, pictureWidth = 0, pictureHeight = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildSocialRecord(const SocialRecordSpec& spec);

// "Social_Errands", 36 bytes.
struct SocialErrandsRecordSpec {
  HudRecordColour text{235, 235, 235, 255}, second{16, 16, 16, 255};
  int16_t textX = 0, textY = 0, iconX = 0, iconY = 0, iconWidth = 0, iconHeight = 0;
  std::string anchorH = "Left", anchorV = "Top";
};
std::vector<uint8_t> BuildSocialErrandsRecord(const SocialErrandsRecordSpec& spec);
// "Tagging_Meter": the same 28 bytes, the inner size in the picture fields.
std::vector<uint8_t> BuildTaggingMeterRecord(const SocialRecordSpec& spec);

// "Dodgeball", 104 bytes: twelve values, then five anchor pairs; value 10 and
// 11 with the fifth pair place the match's text line.
struct DodgeballRecordSpec {
  int16_t values[12] = {};
  std::string anchors[5][2] = {
      {"Left", "Top"}, {"Left", "Top"}, {"Left", "Top"}, {"Left", "Top"}, {"Left", "Top"}};
};
std::vector<uint8_t> BuildDodgeballRecord(const DodgeballRecordSpec& spec);
