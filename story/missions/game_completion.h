#pragma once
// The player's progress as one percentage: ten categories, each reporting
// its points and its maximum; the maxima add up to 10,000 points (100 %).
#include <cstdint>

constexpr int32_t kCompletionGrades = 10;
constexpr int32_t kCompletionErrands = 50;
constexpr int32_t kCompletionMiniObjectives = 21;

class CGameCompletionCondition {
 public:
  explicit CGameCompletionCondition(int32_t max) : m_max(max) {}
  virtual ~CGameCompletionCondition() = default;
  virtual int32_t GetValue() = 0;
  virtual int32_t GetMax() { return m_max; }

 protected:
  int32_t m_max;
};

constexpr int32_t kCompletionCategories = 10;

class CGameCompletionMgr {
 public:
  static void Initialise();
  static void Shutdown();
  static CGameCompletionCondition* CreateCondition(int32_t number);
  static float GetPercentComplete();
  // Null before Initialise or out of range.
  static CGameCompletionCondition* GetCondition(int32_t number);
};
// The game's shutdown step.
void ReleaseCompletionRecords();
