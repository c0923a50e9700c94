#pragma once
// The running mission's objective list: up to ten text keys with up to four
// parameters each and a completed flag, newest first, kept as a linked list
// over a fixed table. Scripts change it; the HUD and the task screen read it;
// after three quiet minutes the last objective added is shown again.
#include <cstddef>
#include <cstdint>

constexpr int kMissionObjectives = 10;
constexpr int kObjectiveParams = 4;
constexpr int kObjectiveKeyLength = 24;
constexpr uint32_t kObjectiveReminderIntervalMs = 180000;

class CObjectiveParam {
 public:
  enum Type : int8_t { kNone = -1, kInt = 0, kFloat = 1, kText = 2 };

  CObjectiveParam() = default;
  CObjectiveParam(const CObjectiveParam&) = delete;
  CObjectiveParam& operator=(const CObjectiveParam&) = delete;
  ~CObjectiveParam() { Clear(); }

  void SetInt(int32_t v);
  void SetFloat(float v);
  // Keeps its own copy of the key.
  void SetText(const char* key);
  void Clear();

  Type type = kNone;
  int32_t i = 0;
  float f = 0.0f;
  char* text = nullptr;
};

class CMissionObjective {
 public:
  char textKey[kObjectiveKeyLength + 1] = {};
  uint8_t paramCount = 0;
  uint8_t completed = 0;
  uint8_t inUse = 0;
  CObjectiveParam params[kObjectiveParams];
  int8_t next = -1;
  // The game time in ms by which the objective is due; -1 for none.
  int64_t deadlineMs = -1;

  // Negative seconds take the limit away.
  void SetTimeLimit(float seconds);
  bool HasTimeLimit() const { return deadlineMs >= 0; }

  // Pushes the used parameters as text parameters, then formats the key.
  void PrintText(char* buffer, size_t size) const;
};

class CMissionObjectiveMgr {
 public:
  static void Reset();
  // The entry's index, or -1 while a completion message holds the screen or
  // ten objectives are listed.
  static int32_t Add(const char* textKey, int32_t paramCount);
  static void SetParamInt(int32_t index, int32_t param, int32_t value);
  static void SetParamFloat(int32_t index, int32_t param, float value);
  static void SetParamText(int32_t index, int32_t param, const char* key);
  static void SetCompleted(int32_t index, bool value);
  static void Remove(int32_t index);
  static void SetReminderTime(int32_t seconds);
  static CMissionObjective* GetObjective(int32_t index);
  // The newest listed objective, or null.
  static CMissionObjective* Current();
  static bool IsListed(int32_t index);
  static void BeginIteration();
  static CMissionObjective* NextOpen(int32_t* index);
  static CMissionObjective* NextCompleted(int32_t* index);
  static void ReminderStep();

  static int32_t Count();
  static int32_t Head();
  static int32_t ReminderTime();
  static uint32_t ReminderDue();
  static const char* ReminderText();
};
