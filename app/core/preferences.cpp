/*
 * Turns a stored locale number into the language fields of one shared preferences record, fills
 * that record with defaults and derives the 2D scale factors from it. The number travels from the
 * settings store into s_lcid, and SetDefaults looks it up in the language table.
 * ReadLanguageFromRegistry therefore has to run before SetDefaults for the machine's language to
 * count.
 */
#include "app/core/preferences.h"

#include <cstring>

#include "platform/settings.h"

PreferencesRecord CPreferences::s_record{};
int32_t CPreferences::s_lcid = kLanguageEnglishLcid;
float CPreferences::s_scale2D[8] = {1, 1, 1, 1, 1, 1, 1, 1};

namespace {
struct LanguageEntry {
  int32_t index;
  bool subtitles;
  bool clears53;
  const int32_t* lcids;
  size_t count;
};

constexpr int32_t kGerman[] = {7, 1031, 2055, 3079, 4103, 5127};
constexpr int32_t kFrench[] = {12, 1036, 2060, 3084, 4108, 5132};
constexpr int32_t kItalian[] = {16, 1040, 2064};
constexpr int32_t kSpanish[] = {10,    1034,  2058,  3082,  4106,  5130,  6154,
                                7178,  8202,  9226,  10250, 11274, 12298, 13322,
                                14346, 15370, 16394, 17418, 18442, 19466, 20490};
constexpr int32_t kEnglishOther[] = {2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273};
constexpr int32_t kRussian[] = {25, 1049};
constexpr int32_t kJapanese[] = {17, 1041};

// The count comes from sizeof, so the table argument must be a real array, not a pointer.
#define LANGUAGE(index, subtitles, clears, table) \
  { index, subtitles, clears, table, sizeof table / sizeof table[0] }
constexpr LanguageEntry kLanguages[] = {
    LANGUAGE(kLanguageGerman, true, true, kGerman),
    LANGUAGE(kLanguageFrench, true, true, kFrench),
    LANGUAGE(kLanguageItalian, true, false, kItalian),
    LANGUAGE(kLanguageSpanish, true, false, kSpanish),
    LANGUAGE(kLanguageEnglishOther, false, false, kEnglishOther),
    LANGUAGE(kLanguageRussian, true, false, kRussian),
    LANGUAGE(kLanguageJapanese, true, false, kJapanese),
};
#undef LANGUAGE
}  // namespace

int ReadLanguageFromRegistry() {
  // Only a 32-bit number counts, as only a 4-byte number value did.
  const auto value = plat::settings::GetInt(kLanguageSettingKey);
  // Values above 0x7FFFFFFF are accepted and keep their 32 bits: 0xFFFFFFFF is stored as -1.
  if (!value || *value < 0 || *value > 0xFFFFFFFFll)
    CPreferences::s_lcid = kLanguageEnglishLcid;
  else
    CPreferences::s_lcid = static_cast<int32_t>(static_cast<uint32_t>(*value));
  return CPreferences::s_lcid;
}

void CPreferences::SetLanguageFromLcid(int lcid) {
  // These values stand when no table lists the number, as with 9 and 1033: US English, no
  // subtitles, saved53 at 1. 3079 is in kGerman and gives index 2, subtitles 1 and saved53 0.
  int32_t index = kLanguageEnglishUS;
  bool subtitles = false;
  bool clears53 = false;
  for (const LanguageEntry& e : kLanguages)
    for (size_t i = 0; i < e.count; ++i)
      if (e.lcids[i] == lcid) {
        index = e.index;
        subtitles = e.subtitles;
        clears53 = e.clears53;
      }
  s_record.textLanguage = s_record.movieLanguage = index;
  s_record.subtitles = subtitles ? 1 : 0;
  s_record.saved53 = clears53 ? 0 : 1;
}

void CPreferences::SetScale2D() {
  const float a = s_record.wideDisplay ? 0.75f : 1.0f;
  // A wide display gives 0.75, 1, 1.333, 1; the second four repeat the first.
  const float scales[8] = {a, 1.0f, 1.0f / a, 1.0f, a, 1.0f, 1.0f / a, 1.0f};
  std::memcpy(s_scale2D, scales, sizeof scales);
}

void CPreferences::SetDefaults() {
  PreferencesRecord& r = s_record;
  r.vibration = 1;
  r.hudShown = 1;
  r.reserved = 0;
  r.brightness = kDefaultBrightness;
  r.saved13 = 1;
  r.saved15 = 0;
  r.saved16 = r.saved17 = 1;
  r.audioOutput = 1;
  r.volumeCategories3To5 = 8;
  r.volumeCategories0And2 = 8;
  r.volumeCategory1 = 8;
  r.saved33 = 1;
  r.screenAdjustX = r.screenAdjustY = 0.0f;
  r.saved52 = 255;
  r.invertCamera = 0;
  SetLanguageFromLcid(s_lcid);
  // Reads wideDisplay, which the defaults leave as it was.
  SetScale2D();
}

// Leaves zeros rather than the defaults: vibration and the volumes stay 0 until SetDefaults runs.
// wideDisplay becomes 0 too, so the scales return to 1.
void ResetPreferencesState() {
  CPreferences::s_record = PreferencesRecord{};
  CPreferences::s_record.brightness = kDefaultBrightness;
  CPreferences::s_lcid = kLanguageEnglishLcid;
  CPreferences::SetScale2D();
}
