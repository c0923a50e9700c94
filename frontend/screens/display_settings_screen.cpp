/*
 * Lets the player pick one of four display rows, edit its value and put it into force. Update is a
 * small state machine: accept turns browsing into editing, Step changes the edited copy of the
 * selected row, and a second accept calls Apply, which hands the value on and starts waiting.
 * While waiting, Update ignores input; Render checks whether the change is still pending, reads
 * the lists again and returns to browsing, so both must keep running. Settings are read and
 * written through one replaceable table of functions.
 */
#include "frontend/screens/display_settings_screen.h"

#include <cstdio>

#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_layout.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"

namespace {
constexpr const char* kLabels[4] = {"FEDS_RESOLUTION", "FEDS_ANTIALIAS", "FEDS_VSYNC",
                                    "FEDS_SHADOWS"};
// Indexed by shadow level, from 0 for off to 3; Step decides whether level 3 can be reached.
constexpr const char* kShadowKeys[4] = {"FEM_OFF", "FEDS_LOW", "FEDS_MED", "FEDS_HIGH"};
constexpr const char* kRowYKeys[4] = {"ResolutionY", "AntiAliasY", "VSyncY", "ShadowsY"};
constexpr int kSizeTiny = 0, kSizeGeneric = 3;
constexpr int kAnchorLeft = 3, kAnchorRight = 5;
constexpr int kJustifyLeftValue = 0, kJustifyRightValue = 1;
const CColourRGBA kRuleColour{140, 184, 189, 255};

FETextStyle Style(int justification, int colour, int size) {
  FETextStyle s;
  s.justification = justification;
  s.colour = colour;
  s.size = size;
  s.flags[0] = 0;
  return s;
}

// Moves an index round a list in either direction and keeps it in 0..count-1. The second addition
// of count is needed because % keeps the sign of a negative value: 0 stepped by -1 in a list of 4
// gives -1, then 3. An empty list gives 0, which also avoids a division by zero.
int32_t Wrap(int32_t value, int32_t step, int32_t count) {
  if (count <= 0) return 0;
  return ((value + step) % count + count) % count;
}

bool GetSettings(DisplaySettings* out) { return GetDisplaySettings(out); }

const DisplaySettingsAccess kRenderDisplaySettings = {GetSettings,
                                                      GetDisplayModeList,
                                                      GetMultisampleList,
                                                      GetMaxPixelShaderSlots,
                                                      GetShaderDetailAtStart,
                                                      SetPendingDisplaySettings,
                                                      IsDisplayChangePending,
                                                      SetShaderDetail};
const DisplaySettingsAccess* g_access = nullptr;

const DisplaySettingsAccess& Access() { return g_access ? *g_access : kRenderDisplaySettings; }

// Widens one char at a time, which suits plain ASCII such as the digits ValueText writes. It stops
// after size - 1 characters so that the closing zero fits.
void Widen(const char* text, char16_t* out, int size) {
  int i = 0;
  for (; text[i] && i + 1 < size; ++i) out[i] = char16_t(text[i]);
  if (size > 0) out[i] = 0;
}
}  // namespace

// Only the pointer is kept, so the table must stay alive until another one, or null, is set.
void SetDisplaySettingsAccess(const DisplaySettingsAccess* access) { g_access = access; }

void FEDisplaySettings::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  int32_t v = 0;
  if (archive.ReadInt(&v, "TextStartX")) textStartX = v;
  if (archive.ReadInt(&v, "ValueStartX")) valueStartX = v;
  if (archive.ReadInt(&v, "ValueDY")) valueDY = v;
  for (int r = 0; r < 4; ++r)
    if (archive.ReadInt(&v, kRowYKeys[r])) rowY[r] = v;
  if (archive.ReadInt(&v, "MessageOffset")) messageOffset = v;
}

void FEDisplaySettings::Open() {
  row = 0;
  state = kDisplayBrowsing;
  ReadLists();
}

void FEDisplaySettings::ReadLists() {
  const DisplaySettingsAccess& d = Access();
  // A failed read falls back to default settings rather than keeping the previous ones.
  if (!d.getSettings(&settings_)) settings_ = DisplaySettings{};
  const DisplayModeList& list = d.modes();
  // The count is clamped to the size of the member array before the copy, and a negative count
  // becomes an empty list.
  modeCount = list.count < kMaxDisplayModes ? list.count : kMaxDisplayModes;
  if (modeCount < 0) modeCount = 0;
  for (int32_t i = 0; i < modeCount; ++i) {
    modes[i][0] = list.modes[i].width;
    modes[i][1] = list.modes[i].height;
    // The search does not stop at a match, so of two entries with the same size the later one is
    // selected.
    if (modes[i][0] == settings_.width && modes[i][1] == settings_.height)
      currentMode = editedMode = i;
  }
  const MultisampleList& samples = d.multisamples();
  antiAliasCount = samples.count < kMaxAntiAliasLevels ? samples.count : kMaxAntiAliasLevels;
  if (antiAliasCount < 0) antiAliasCount = 0;
  for (int32_t i = 0; i < antiAliasCount; ++i) {
    antiAlias[i] = samples.samples[i];
    if (antiAlias[i] == settings_.AA) currentAntiAlias = editedAntiAlias = i;
  }
  currentVSync = editedVSync = settings_.VS ? 1 : 0;
  currentShadows = editedShadows = settings_.SHA;
  pixelShaderSlots_ = d.pixelShaderSlots();
  shadowLevelAtStart_ = d.shadowLevelAtStart();
}

void FEDisplaySettings::Step(bool forward) {
  const int32_t step = forward ? 1 : -1;
  switch (row) {
    case kDisplayResolution:
      editedMode = Wrap(editedMode, step, modeCount);
      break;
    case kDisplayAntiAlias:
      editedAntiAlias = Wrap(editedAntiAlias, step, antiAliasCount);
      break;
    case kDisplayVSync:
      editedVSync = editedVSync ? 0 : 1;
      break;
    default:
      // Level 3 is offered only above 1000 pixel shader slots. One step forward from level 2 gives
      // 3 there, and wraps to 0 with fewer slots.
      editedShadows = Wrap(editedShadows, step, pixelShaderSlots_ > 1000 ? 4 : 3);
      break;
  }
  RequestNavSound();
}

void FEDisplaySettings::Apply() {
  DisplaySettings next;
  // An index outside the list, as with an empty list, keeps the size in force instead of reading
  // past the entries.
  if (editedMode >= 0 && editedMode < modeCount) {
    next.width = modes[editedMode][0];
    next.height = modes[editedMode][1];
  } else {
    next.width = settings_.width;
    next.height = settings_.height;
  }
  next.AA = editedAntiAlias >= 0 && editedAntiAlias < antiAliasCount ? antiAlias[editedAntiAlias]
                                                                     : settings_.AA;
  next.VS = editedVSync != 0;
  next.SHA = editedShadows;
  next.WIN = settings_.WIN;
  // Only the selected row can differ from the current values, because editing starts from a copy
  // of them and Step changes one row. A shadow level therefore goes straight to its setter, and
  // the other rows go out as a complete set of settings.
  if (row == kDisplayShadows)
    Access().setShadowLevel(uint32_t(editedShadows));
  else
    Access().queue(next);
  // Shadow changes wait too; if nothing is pending, the next Render ends the wait and picks up the
  // new values.
  state = kDisplayWaiting;
}

bool FEDisplaySettings::Update() {
  if (state == kDisplayWaiting) return false;
  const MenuPadInput& pad = GetMenuPadInput(0);
  const bool anyDown =
      pad.nav[kMenuUp] || pad.nav[kMenuDown] || pad.nav[kMenuLeft] || pad.nav[kMenuRight];
  // A direction counts only if none was down at the last handled Update, so holding it gives one
  // step and it must be released before the next.
  const bool ready = IsMenuInputRepeatDue(0) && !held;
  const bool forward = ready && (pad.nav[kMenuRight] || pad.nav[kMenuUp]);
  const bool back = ready && !forward && (pad.nav[kMenuLeft] || pad.nav[kMenuDown]);
  held = anyDown ? 1 : 0;
  if (state == kDisplayBrowsing) {
    if (IsMenuBackPressed(0)) {
      RequestNavSound();
      CurrentFrontEnd().screenOpen = 0;
    } else if (IsMenuAcceptPressed(0)) {
      RequestNavSound();
      state = kDisplayEditing;
      editedMode = currentMode;
      editedAntiAlias = currentAntiAlias;
      editedVSync = currentVSync;
      editedShadows = currentShadows;
    } else if (forward || back) {
      // Forward is right or up, so here it moves towards the first row: from row 0 it wraps to row
      // 3. In editing the same input raises the value instead.
      row = Wrap(row, forward ? -1 : 1, 4);
      RequestNavSound();
    }
    return false;
  }
  if (forward || back) {
    Step(forward);
  } else if (IsMenuBackPressed(0)) {
    // Back drops the edit by restoring the copies; nothing has been sent to the display settings
    // yet.
    editedMode = currentMode;
    editedAntiAlias = currentAntiAlias;
    editedVSync = currentVSync;
    editedShadows = currentShadows;
    state = kDisplayBrowsing;
  } else if (IsMenuAcceptPressed(0)) {
    Apply();
  }
  return false;
}

bool FEDisplaySettings::ValueText(int32_t which, char* out, int size) const {
  // Only the row being edited shows its edited value. While waiting, the row shows the old value
  // again until the lists are read anew.
  const bool edited = state == kDisplayEditing && which == row;
  switch (which) {
    case kDisplayResolution: {
      const int32_t i = edited ? editedMode : currentMode;
      if (i < 0 || i >= modeCount) {
        std::snprintf(out, size_t(size), "%s", "");
        return false;
      }
      std::snprintf(out, size_t(size), "%d x %d", modes[i][0], modes[i][1]);
      return false;
    }
    case kDisplayAntiAlias: {
      const int32_t i = edited ? editedAntiAlias : currentAntiAlias;
      const int32_t level = i >= 0 && i < antiAliasCount ? antiAlias[i] : 0;
      // Levels 0 and 1 both mean no multisampling, so both read as off; an index outside the list
      // ends up here as well.
      if (level < 2) {
        std::snprintf(out, size_t(size), "%s", "FEM_OFF");
        return true;
      }
      std::snprintf(out, size_t(size), "%d", level);
      return false;
    }
    case kDisplayVSync:
      std::snprintf(out, size_t(size), "%s",
                    (edited ? editedVSync : currentVSync) ? "FEM_ON" : "FEM_OFF");
      return true;
    default: {
      const int32_t level = edited ? editedShadows : currentShadows;
      // A level outside 0..3 shows as off, which keeps the table lookup in range.
      std::snprintf(out, size_t(size), "%s", kShadowKeys[level >= 0 && level < 4 ? level : 0]);
      return true;
    }
  }
}

bool FEDisplaySettings::ShowsRestartMessage() const {
  const int32_t shown =
      state == kDisplayEditing && row == kDisplayShadows ? editedShadows : currentShadows;
  // Only the change between off and on counts: start level 0 with 2 shown gives the message, start
  // level 1 with 3 shown does not. During editing it follows the level being tried, before it is
  // accepted.
  return (shown == 0) != (shadowLevelAtStart_ == 0);
}

void FEDisplaySettings::Render() {
  // This is the only way out of waiting, and it comes before the drawing so that the same frame
  // already shows the new values.
  if (state == kDisplayWaiting && !Access().changePending()) {
    ReadLists();
    state = kDisplayBrowsing;
  }
  DrawFrontEndBackground();
  DrawScreenTitle("FE_DISPLAY_SETTINGS");
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  for (int32_t r = 0; r < 4; ++r) {
    const int colour = state == kDisplayEditing && r == row   ? kFeYellow
                       : state != kDisplayEditing && r == row ? kFeWhite
                                                              : kFeLightBlue2;
    FEPosInfo label;
    label.anchor = kAnchorLeft;
    label.x = float(textStartX);
    label.y = float(rowY[r]);
    PrintFrontEndKeyAtPos(label, kLabels[r], Style(kJustifyLeftValue, colour, kSizeGeneric));
    FEPosInfo value;
    value.anchor = kAnchorRight;
    value.x = float(valueStartX);
    value.y = float(rowY[r] + valueDY);
    char text[64];
    const FETextStyle valueStyle = Style(kJustifyRightValue, colour, kSizeGeneric);
    // Keys go through the text database, while literal values such as "1024 x 768" must be widened
    // and printed as they are.
    if (ValueText(r, text, sizeof text)) {
      PrintFrontEndKeyAtPos(value, text, valueStyle);
    } else {
      Widen(text, valueBuffer, 64);
      PrintFrontEndTextAtPos(value, valueBuffer, valueStyle);
    }
  }
  if (ShowsRestartMessage()) {
    FEPosInfo at;
    at.anchor = kAnchorRight;
    at.x = float(valueStartX);
    // Placed relative to the shadows value, so it follows that row when the layout moves it.
    at.y = float(rowY[kDisplayShadows] + valueDY + messageOffset);
    PrintFrontEndKeyAtPos(at, "FEDS_RESTARTMSG", Style(kJustifyRightValue, kFeWhite, kSizeTiny));
  }
  DrawHelpLine(state == kDisplayEditing ? "FEO_CHGCTRL" : "FEO_CONTROLS");
}
