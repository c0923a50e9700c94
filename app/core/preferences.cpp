#include "app/core/preferences.h"

#include "platform/call_record.h"

int32_t CPreferences::s_languageIndex = 0;
int32_t CPreferences::s_brightness = kDefaultBrightness;
float CPreferences::s_screenScaleX = 1.0f;
float CPreferences::s_screenScaleY = 1.0f;

int ReadLanguageFromRegistry() {
  plat::RecordCall("ReadLanguageFromRegistry");
  return 9;
}

void CPreferences::SetDefaults() {
  plat::RecordCall("CPreferences::SetDefaults");
  ResetPreferencesState();
}

void ResetPreferencesState() {
  CPreferences::s_languageIndex = 0;
  CPreferences::s_brightness = kDefaultBrightness;
  CPreferences::s_screenScaleX = CPreferences::s_screenScaleY = 1.0f;
}
