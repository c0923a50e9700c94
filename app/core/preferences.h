#pragma once
// The player's preferences: display, audio, language and presentation
// choices, one record as the save block stores it, with the language chosen
// from the machine's settings and the 2D scale factors the renderer shares.
#include <cstddef>
#include <cstdint>

// The locale number the settings store holds for the game ("LANGUAGE"), or 9
// (English) when it is missing or not a 32-bit number.
int ReadLanguageFromRegistry();
constexpr const char* kLanguageSettingKey =
    "machine/SOFTWARE/Halvorn Games/Zelko Mirrowen Edition/LANGUAGE";
constexpr int kLanguageEnglishLcid = 9;

enum LanguageIndex : int32_t {
  kLanguageEnglishUS = 0,
  kLanguageFrench = 1,
  kLanguageGerman = 2,
  kLanguageItalian = 3,
  kLanguageSpanish = 4,
  kLanguageEnglishOther = 5,
  kLanguageRussian = 6,
  kLanguageJapanese = 7,
};

constexpr int32_t kDefaultBrightness = 215;

// Saved byte for byte; the bytes marked "saved" are read by the save block
// and other subsystems only.
struct PreferencesRecord {
  uint8_t vibration;
  uint8_t hudShown;
  uint8_t unused2[2];
  int32_t reserved;
  int32_t brightness;
  uint8_t subtitles;
  uint8_t saved13;
  uint8_t wideDisplay;  // set by the start-up from the display mode
  uint8_t saved15;
  uint8_t saved16;
  uint8_t saved17;
  uint8_t unused18;
  uint8_t audioOutput;
  uint8_t unused20[4];
  int32_t volumeCategories3To5;  // 0-10
  int32_t volumeCategories0And2;
  uint8_t volumeCategory1;
  uint8_t saved33;
  uint8_t unused34[2];
  int32_t textLanguage;   // texts, fonts and the HUD table
  int32_t movieLanguage;  // movies and loading screens
  float screenAdjustX;
  float screenAdjustY;
  uint8_t saved52;
  uint8_t saved53;  // cleared for French and German
  uint8_t invertCamera;
  uint8_t unused55;
};
static_assert(sizeof(PreferencesRecord) == 56);
static_assert(offsetof(PreferencesRecord, brightness) == 8);
static_assert(offsetof(PreferencesRecord, subtitles) == 12);
static_assert(offsetof(PreferencesRecord, audioOutput) == 19);
static_assert(offsetof(PreferencesRecord, volumeCategories3To5) == 24);
static_assert(offsetof(PreferencesRecord, volumeCategory1) == 32);
static_assert(offsetof(PreferencesRecord, textLanguage) == 36);
static_assert(offsetof(PreferencesRecord, screenAdjustX) == 44);
static_assert(offsetof(PreferencesRecord, saved52) == 52);
static_assert(offsetof(PreferencesRecord, invertCamera) == 54);

// Indices into the 2D scale factors: x and y scale, then their inverses.
enum Scale2D : int { kScale2DX = 0, kScale2DY = 1 };

class CPreferences {
 public:
  // The defaults, the language fields from the locale last read, and the 2D
  // scale factors.
  static void SetDefaults();
  // The language index, subtitles and French/German byte for a locale number.
  static void SetLanguageFromLcid(int lcid);
  // Recomputes the 2D scale factors from the wide-display byte.
  static void SetScale2D();

  static PreferencesRecord s_record;
  static int32_t s_lcid;  // as ReadLanguageFromRegistry found it
  static float s_scale2D[8];
};

void ResetPreferencesState();
