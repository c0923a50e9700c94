#pragma once
// Stands in for the settings until they are built: the language is always
// English (locale 9), the other choices keep their defaults.
#include <cstdint>

int ReadLanguageFromRegistry();  // LCID; 9 (English) when unset
constexpr int32_t kDefaultBrightness = 215;
class CPreferences {
 public:
  static void SetDefaults();
  static int32_t s_languageIndex;  // 0-7
  static int32_t s_brightness;     // 150-280 on the options screen
  static float s_screenScaleX;     // 2D scale factors
  static float s_screenScaleY;
};
void ResetPreferencesState();
