/*
 * Lets the player walk three pages of option rows and edit one row at a time. Update sends input
 * to the page and row selection or, while editing is set, to the current row: BeginEdit, then
 * Change or HandleInput, then Confirm or CancelEdit. Value rows write straight through to the
 * preferences record or the audio manager, so cancelling has to put a remembered value back. Some
 * rows also cache their value, and Refresh reloads it when the source changed elsewhere. Close
 * settles an open edit before the values go to the settings store.
 */
#include "frontend/screens/options_screen.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "audio/audio_manager.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "services/audio_service.h"

namespace {
constexpr int kSizeSmall = 1;
constexpr int kSizeGeneric = 3;
constexpr int kCentre = 2;
constexpr int kLevels = 10;
constexpr int kPreviewPlayer = 6;
const CColourRGBA kRuleColour{140, 184, 189, 255};
FEOptions* g_options = nullptr;

// A held direction counts only on frames when the menu repeat is due. Callers start the repeat
// again after acting, otherwise one press could act on several frames in a row.
bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

// Copies byte by byte, which is enough for the ASCII digits and slash of LevelText. The text is
// cut to size - 1 characters so that the terminator fits.
void Widen(const char* text, char16_t* out, int size) {
  int i = 0;
  for (; text[i] && i + 1 < size; ++i) out[i] = char16_t(text[i]);
  if (size > 0) out[i] = 0;
}
void LevelText(int level, char16_t* out, int size) {
  char text[16];
  std::snprintf(text, sizeof text, "%d/%d", level, kLevels);
  Widen(text, out, size);
}
// A key without text gives an empty string, which COption::Draw treats as a row with no value.
void KeyText(const char* key, char16_t* out, int size) {
  const char16_t* text = CTextDatabase::Lookup(key);
  int i = 0;
  for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
  if (size > 0) out[i] = 0;
}
bool IsJapanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }
}  // namespace

// ---- rows -------------------------------------------------------------------

void COption::ValueText(char16_t* out, int size) const {
  if (size > 0) out[0] = 0;
}

void COption::Draw(float x, float y, float dataOffset, bool selected, bool editing) {
  const int colour = editing ? kFeYellow : selected ? kFeWhite : kFeLightBlue2;
  const bool shadow = selected || editing;
  SetFrontEndTextStyle(colour, 0, kSizeSmall, shadow);
  const char16_t* name = CTextDatabase::LookupByHash(label);
  PrintFrontEndText(x, y, name ? name : u"", colour, 0, kSizeSmall, shadow);
  // The text box describes the latest print, so the label's right edge has to be taken before the
  // value is printed below.
  const float labelEnd = GetLastFrontEndTextBox().right;
  char16_t value[64];
  ValueText(value, 64);
  // With no value to meet, the dotted leader runs the whole way to the value column.
  if (!value[0]) {
    DrawDottedLeader(labelEnd, x + dataOffset, y);
    return;
  }
  // The value is right-justified against the column, so its left edge depends on its length; the
  // leader ends at the edge measured after printing.
  PrintFrontEndText(x + dataOffset, y, value, colour, kJustifyRight, kSizeSmall, shadow);
  DrawDottedLeader(labelEnd, GetLastFrontEndTextBox().left, y);
}

void CVolumeOption::BeginEdit() { remembered = cSNDAudioManager::GetVolumeLevel(levelKind); }

// HandleInput has already changed the audible level, so the old one is set again. Confirm is
// called only for its other effect, ending the preview stream.
void CVolumeOption::CancelEdit() {
  cSNDAudioManager::SetVolumeLevel(levelKind, remembered);
  Confirm();
}

void CVolumeOption::Confirm() {
  if (!previewPlaying) return;
  svc::Audio().FadeOutStream(kPreviewPlayer, 500);
  previewPlaying = 0;
}

void CVolumeOption::HandleInput() {
  // Only the music row plays a preview. It starts with the first input step of an edit, and
  // previewPlaying keeps later frames from starting it again; Confirm clears the flag so that the
  // next edit can play it.
  if (levelKind == 1 && !previewPlaying) {
    svc::Audio().PlayStream(kPreviewPlayer, "MS_RunningLow.rsm", 1.0f, true);
    previewPlaying = 1;
  }
  const int32_t level = cSNDAudioManager::GetVolumeLevel(levelKind);
  int32_t next = level;
  if (Due(kMenuLeft))
    next = level > 0 ? level - 1 : 0;
  else if (Due(kMenuRight))
    next = level < kLevels ? level + 1 : kLevels;
  // At either end the clamped level equals the current one, so no sound is played and the repeat
  // is not restarted.
  if (next == level) return;
  cSNDAudioManager::SetVolumeLevel(levelKind, next);
  StartMenuInputRepeatWithSound(next < level ? down : up, 0);
}

void CVolumeOption::ValueText(char16_t* out, int size) const {
  LevelText(cSNDAudioManager::GetVolumeLevel(levelKind), out, size);
}

void CAudioOutputOption::Refresh() { value = uint8_t(cSNDAudioManager::GetSpeakerMode()); }
void CAudioOutputOption::BeginEdit() {
  Refresh();
  remembered = value;
}
// Writes both places that hold the mode: the audio manager, which Refresh reads, and the
// preferences record, which is saved. A value above 2 is stored as 1.
void CAudioOutputOption::Store() {
  const uint8_t mode = value <= 2 ? value : 1;
  cSNDAudioManager::SetSpeakerMode(mode);
  CPreferences::s_record.audioOutput = mode;
}
void CAudioOutputOption::CancelEdit() {
  value = remembered;
  Store();
}
// Steps through 0, 1 and 2 without wrapping. The result tells Update whether to restart the
// repeat, so a press against an end returns false.
bool CAudioOutputOption::Change(bool right) {
  bool changed = false;
  if (right && value < 2) {
    ++value;
    changed = true;
  } else if (!right && value > 0 && value <= 2) {
    --value;
    changed = true;
  }
  Store();
  return changed;
}
void CAudioOutputOption::ValueText(char16_t* out, int size) const {
  KeyText(value == 0 ? "AUDM" : value == 2 ? "AUDSUR" : "AUDS", out, size);
}

// Brightness 150 to 280 maps to levels 0 to 10, 13 units a level, rounded to the nearest and
// clamped. For example, 215 gives 65 / 130 * 10 = 5, while 120 gives about -2.3 and becomes 0.
int16_t CBrightnessOption::LevelOf(int32_t b) {
  const float level = std::nearbyint((float(b) - 150.0f) / 130.0f * 10.0f);
  return int16_t(level < 0.0f ? 0.0f : level > 10.0f ? 10.0f : level);
}
int32_t CBrightnessOption::BrightnessOf(int16_t level) {
  return int32_t(float(level) / 10.0f * 130.0f + 150.5f);
}
void CBrightnessOption::Refresh() { level = LevelOf(CPreferences::s_record.brightness); }
void CBrightnessOption::BeginEdit() { remembered = level; }
// The record is rebuilt from the level, so a brightness between two steps comes back as the
// nearest step's value: 220 reads as level 5 and is restored as 215.
void CBrightnessOption::CancelEdit() {
  level = remembered;
  CPreferences::s_record.brightness = BrightnessOf(level);
}
void CBrightnessOption::HandleInput() {
  const bool left = Due(kMenuLeft), right = Due(kMenuRight);
  if ((left && level > 0) || (right && level < kLevels)) {
    StartMenuInputRepeat(0);
    level = int16_t(level + (right ? 1 : -1));
    CPreferences::s_record.brightness = BrightnessOf(level);
    changing = 1;
  } else if ((left || right) && changing) {
    // At the end of the range: the front end plays the refusal when the repeat is due.
    SetMenuNewInputSilent();
    changing = 0;
  } else {
    changing = 0;
  }
}
void CBrightnessOption::ValueText(char16_t* out, int size) const { LevelText(level, out, size); }

void COnOffOption::CancelEdit() {
  value = remembered;
  *flag = value;
}
// The direction picks the state instead of toggling it, so pressing right on a row that is already
// on reports no change.
bool COnOffOption::Change(bool right) {
  const uint8_t before = value;
  value = right ? 1 : 0;
  *flag = value;
  return value != before;
}
void COnOffOption::ValueText(char16_t* out, int size) const {
  KeyText(value ? "FEM_ON" : "FEM_OFF", out, size);
}

CVibrationOption::CVibrationOption() : COnOffOption("FEC_VIB", &CPreferences::s_record.vibration) {}
// Only switching off needs action here, to end a vibration that is still running. ApplyAll also
// gets here after a reset to defaults.
void CVibrationOption::Apply() {
  if (!*flag) StopAllPadVibration();
}
bool CVibrationOption::Change(bool right) {
  const uint8_t before = value;
  const bool changed = COnOffOption::Change(right);
  Apply();
  // Only the step from off to on gives a sample vibration; holding right on an enabled row does
  // not repeat it. The pad's permission is set first, and a negative index means there is no pad
  // record to set it on.
  if (!before && value) {
    const int record = GetPrimaryPadIndex();
    if (record >= 0) g_pads[record].vibrationAllowed = 1;
    StartPadVibration(kPrimaryPad, 250, 150, true);
  }
  return changed;
}

void CResetToDefaultsOption::HandleInput() {
  // With two answers, up and down do the same thing: each flips the choice.
  if (Due(kMenuUp) || Due(kMenuDown)) {
    choice = choice ? 0 : 1;
    StartMenuInputRepeat(0);
  }
}
// Nothing is written until this point, so the row needs no CancelEdit. BeginEdit preselects no, so
// accepting twice in a row leaves the options alone.
void CResetToDefaultsOption::Confirm() {
  if (choice != 0) return;
  CPreferences::SetDefaults();
  CPreferences::s_record.audioOutput = 1;
  // The volumes and the speaker mode live in the audio manager, so they are set here separately
  // from the preferences record.
  cSNDAudioManager::SetSpeakerMode(1);
  for (int32_t kind : {4, 1, 2}) cSNDAudioManager::SetVolumeLevel(kind, 8);
  // Has to come last: the rows reload their cached values from the sources just reset, and then
  // apply them.
  if (g_options) g_options->ApplyAll();
}
// While editing, the row becomes a full question at fixed screen positions, and the x and y passed
// in are not used. Render leaves out the other rows to make room.
void CResetToDefaultsOption::Draw(float x, float y, float dataOffset, bool selected, bool editing) {
  if (!editing) {
    COption::Draw(x, y, dataOffset, selected, false);
    return;
  }
  CTextFont::State().centreWidth = 530.0f;
  PrintFrontEndKey(320.0f, 150.0f, "FEO_RESETDEF", kFeLightBlue2, kCentre, kSizeGeneric, false);
  const float markerX = IsJapanese() ? 313.0f : 320.0f;
  const float chosenY = choice == 0 ? 260.0f : 280.0f;
  PrintFrontEndKey(markerX, chosenY, "FESA_HILITE", kFeWhite, kCentre, kSizeGeneric, true);
  PrintFrontEndKey(320.0f, 260.0f, "FEM_YES", choice == 0 ? kFeWhite : kFeLightBlue2, kCentre,
                   kSizeGeneric, choice == 0);
  PrintFrontEndKey(320.0f, 280.0f, "FEM_NO", choice == 1 ? kFeWhite : kFeLightBlue2, kCentre,
                   kSizeGeneric, choice == 1);
}

// ---- the screen -------------------------------------------------------------

FEOptions::FEOptions()
    : subtitles("DISPST", &CPreferences::s_record.subtitles),
      invertCamera("FEO_FPINV", &CPreferences::s_record.invertCamera) {
  // Array order is the order on screen, and the page order has to match the category names added
  // in Load and Open. The table points at this object's own members, so a copied screen would
  // still refer to the original's rows.
  COption* audio[] = {&music, &effects, &speech, &audioOutput};
  COption* display[] = {&brightness, &subtitles};
  COption* misc[] = {&invertCamera, &vibration, &reset};
  for (COption* o : audio) pages[0][rowCounts[0]++] = o;
  for (COption* o : display) pages[1][rowCounts[1]++] = o;
  for (COption* o : misc) pages[2][rowCounts[2]++] = o;
  g_options = this;
}

FEOptions::~FEOptions() {
  // Clears the pointer only if it is still this screen, so destroying an older screen does not
  // unregister a newer one.
  if (g_options == this) g_options = nullptr;
}

FEOptions* GetOptionsScreen() { return g_options; }

// Returns null for a page or row outside the table, so callers test the result before using it.
COption* FEOptions::Row(int page, int r) const {
  return page >= 0 && page < 3 && r >= 0 && r < rowCounts[page] ? pages[page][r] : nullptr;
}

void FEOptions::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  float v = 0.0f;
  // A field missing from the archive leaves the member at its earlier value.
  if (archive.ReadFloat(&v, "Text Start XPos")) textX = v;
  if (archive.ReadFloat(&v, "Text Start YPos")) textY = v;
  if (archive.ReadFloat(&v, "Data XOffset")) dataOffset = v;
  if (archive.ReadFloat(&v, "Text Spacing")) spacing = v;
  categories.Load(archive);
  // The items the archive brought are replaced by the three fixed categories, whose order matches
  // the page indices.
  categories.Clear();
  for (const char* name : {"FEO_AUD", "FEO_DIS", "FEO_MSC"}) categories.AddItemByName(name);
}

void FEOptions::Open() {
  g_options = this;
  // Fills the bar only when it is empty, so reopening the screen does not add the categories
  // twice.
  if (categories.GetCount() == 0)
    for (const char* name : {"FEO_AUD", "FEO_DIS", "FEO_MSC"}) categories.AddItemByName(name);
  row = 0;
  editing = 0;
  RefreshAll();
  categories.ResetSelection();
}

void FEOptions::Close() {
  StopAllPadVibration();
  // An edit left open counts as cancelled. This has to happen before the write below, or the
  // unconfirmed value would be saved.
  if (editing)
    if (COption* o = Row(Page(), row)) o->CancelEdit();
  editing = 0;
  WriteOptionsToSettings();
}

bool WriteOptionsToSettings() {
  // The volumes are asked of the audio manager because the rows change them only there; the other
  // values come from the preferences record.
  const PreferencesRecord& p = CPreferences::s_record;
  const std::pair<const char*, int64_t> values[] = {
      {"MusicVolume", cSNDAudioManager::GetVolumeLevel(1)},
      {"EffectsVolume", cSNDAudioManager::GetVolumeLevel(4)},
      {"SpeechVolume", cSNDAudioManager::GetVolumeLevel(2)},
      {"AudioOutput", p.audioOutput},
      {"Brightness", p.brightness},
      {"Subtitles", p.subtitles},
      {"InvertCamera", p.invertCamera},
      {"Vibration", p.vibration},
  };
  for (const auto& [key, value] : values)
    plat::settings::SetInt(std::string("user/Options/") + key, value);
  // One write for the whole screen, whatever was changed on it.
  if (plat::settings::Save()) return true;
  plat::Log("options: the settings could not be written");
  return false;
}

void ReadOptionsFromSettings() {
  PreferencesRecord& p = CPreferences::s_record;
  struct Entry {
    const char* key;
    int64_t low, high;
    void (*apply)(PreferencesRecord&, int32_t);
  };
  // Each entry pairs a key with its inclusive range and a setter. The lambdas capture nothing,
  // which lets them convert to the plain function pointer.
  static const Entry kEntries[] = {
      {"MusicVolume", 0, kLevels,
       [](PreferencesRecord&, int32_t v) { cSNDAudioManager::SetVolumeLevel(1, v); }},
      {"EffectsVolume", 0, kLevels,
       [](PreferencesRecord&, int32_t v) { cSNDAudioManager::SetVolumeLevel(4, v); }},
      {"SpeechVolume", 0, kLevels,
       [](PreferencesRecord&, int32_t v) { cSNDAudioManager::SetVolumeLevel(2, v); }},
      {"AudioOutput", 0, 2, [](PreferencesRecord& r, int32_t v) { r.audioOutput = uint8_t(v); }},
      {"Brightness", CBrightnessOption::BrightnessOf(0), CBrightnessOption::BrightnessOf(kLevels),
       [](PreferencesRecord& r, int32_t v) { r.brightness = v; }},
      {"Subtitles", 0, 1, [](PreferencesRecord& r, int32_t v) { r.subtitles = uint8_t(v); }},
      {"InvertCamera", 0, 1, [](PreferencesRecord& r, int32_t v) { r.invertCamera = uint8_t(v); }},
      {"Vibration", 0, 1, [](PreferencesRecord& r, int32_t v) { r.vibration = uint8_t(v); }},
  };
  for (const Entry& e : kEntries) {
    const std::string key = std::string("user/Options/") + e.key;
    const std::optional<int64_t> value = plat::settings::GetInt(key);
    // A key that was never stored leaves the default in place without a log line.
    if (!value) continue;
    // A hand-edited store keeps the default rather than an impossible value.
    if (*value < e.low || *value > e.high) {
      plat::Log("options: '%s' is %lld, outside %lld to %lld; the default is kept", key.c_str(),
                static_cast<long long>(*value), static_cast<long long>(e.low),
                static_cast<long long>(e.high));
      continue;
    }
    // The range test above has already bounded the value, so narrowing it to 32 bits loses
    // nothing.
    e.apply(p, static_cast<int32_t>(*value));
  }
}

void FEOptions::RefreshAll() {
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < rowCounts[p]; ++r) pages[p][r]->Refresh();
}

// Each row is refreshed before it is applied, so that Apply works with the new source value and
// not a stale copy.
void FEOptions::ApplyAll() {
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < rowCounts[p]; ++r) {
      pages[p][r]->Refresh();
      pages[p][r]->Apply();
    }
}

bool FEOptions::Update() {
  const int page = Page();
  COption* current = Row(page, row);
  // While a row is being edited it takes all the input, so page and row cannot change under it.
  // Back is tested before accept and wins if both arrive together.
  if (editing && current) {
    if (IsMenuBackPressed(0)) {
      current->CancelEdit();
      RequestNavSound();
      editing = 0;
    } else if (IsMenuAcceptPressed(0)) {
      current->Confirm();
      RequestNavSound();
      editing = 0;
    } else if (current->kind == kOptionOwnInput) {
      current->HandleInput();
    } else if (Due(kMenuLeft) || Due(kMenuRight)) {
      // Change gets true when right is due and false for left. The repeat restarts only if the
      // value moved.
      if (current->Change(Due(kMenuRight))) StartMenuInputRepeat(0);
    }
    return false;
  }
  if (IsMenuBackPressed(0)) {
    RequestNavSound();
    CurrentFrontEnd().screenOpen = 0;
    return false;
  }
  if (IsMenuAcceptPressed(0) && current) {
    RequestNavSound();
    current->BeginEdit();
    editing = 1;
    return false;
  }
  const int rows = rowCounts[page];
  if (Due(kMenuUp) && rows > 0) {
    // The selection wraps at both ends: with three rows, up from row 0 goes to row 2 and down from
    // row 2 goes to row 0.
    row = row == 0 ? rows - 1 : row - 1;
    StartMenuInputRepeat(0);
  } else if (Due(kMenuDown) && rows > 0) {
    row = row + 1 >= rows ? 0 : row + 1;
    StartMenuInputRepeat(0);
  } else if (Due(kMenuRight) || Due(kMenuLeft)) {
    if (Due(kMenuRight))
      categories.SelectNext();
    else
      categories.SelectPrevious();
    // The row returns to the top only if the category really changed; otherwise the selection
    // stays where it was.
    if (Page() != page) {
      StartMenuInputRepeat(0);
      row = 0;
    }
  }
  return false;
}

void FEOptions::Render() {
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  const int page = Page();
  COption* current = Row(page, row);
  // Only the reset question takes over the page. Other rows are edited in place, within the full
  // list.
  if (editing && current == &reset) {
    reset.Draw(textX, textY + float(row) * spacing, dataOffset, true, true);
  } else {
    for (int r = 0; r < rowCounts[page]; ++r)
      pages[page][r]->Draw(textX, textY + float(r) * spacing, dataOffset, r == row,
                           r == row && editing);
  }
  categories.Render();
  DrawHelpLine(editing ? "FEO_CHGCTRL" : "FEO_CONTROLS");
}
