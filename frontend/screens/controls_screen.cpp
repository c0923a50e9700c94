/*
 * Shows two pages of control rows, one for the keyboard map and one for the XInput masks, and lets
 * the player rebind or change them. Update has two modes: navigation, and editing, where the
 * selected row's HandleInput gets each step until it returns true. Rows write accepted changes
 * straight into CControllerSettings, and Close saves them. Load must have supplied the labels and
 * the value offset before Open rebuilds the lists, because the rows are styled and labelled there.
 */
#include "frontend/screens/controls_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/enum_names.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "engine/core/ni_texture.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "platform/log.h"
#include "render/display_settings.h"
#include "render/render_services.h"
#include "services/hud_service.h"

namespace {
constexpr float kMinSensitivity = 0.4f;
constexpr float kMaxSensitivity = 5.0f;
constexpr int kKeyboardPad = 0;
constexpr int kSizeTiny = 0;
constexpr int kJustifyLeftValue = 0, kJustifyRightValue = 1;
constexpr float kIconGap = 5.0f;
const CColourRGBA kRuleColour{140, 184, 189, 255};
const CColourRGBA kIconTint{235, 235, 235, 255};

// Joystick descriptions in the order of their text keys.
constexpr const char* kJoystickKeys[7] = {
    "DIBUTTON_JOYAXIS_NEG", "DIBUTTON_JOYAXIS_POS",  "DIBUTTON_JOYPOV_UP", "DIBUTTON_JOYPOV_DOWN",
    "DIBUTTON_JOYPOV_LEFT", "DIBUTTON_JOYPOV_RIGHT", "DIBUTTON_JOYBUTTON"};

// True only when the direction is held and the repeat time has passed. Callers start the repeat
// again after acting on it, which spaces out the steps.
bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

// Stores `code` for entry `index` of `map`; the entry that held it takes the old code.
void Bind(int32_t* map, int entries, int index, int32_t code, int pad) {
  // Swapping keeps codes unique and leaves no entry unbound. With the map 10, 20, 30, binding
  // entry 0 to 30 gives 30, 20, 10. Binding an entry to its own code changes nothing.
  const int32_t old = map[index];
  for (int i = 0; i < entries; ++i)
    if (i != index && map[i] == code) map[i] = old;
  map[index] = code;
  SwapInputs(pad, old, code);
}

// Cuts the text to size - 1 characters and always terminates it. A key without text gives an empty
// string.
void CopyKeyText(const char* key, char16_t* out, int size) {
  if (size <= 0) return;
  const char16_t* text = CTextDatabase::Lookup(key);
  int i = 0;
  if (text)
    for (; text[i] && i + 1 < size; ++i) out[i] = text[i];
  out[i] = 0;
}

void Clear(char16_t* out, int size) {
  if (size > 0) out[0] = 0;
}

void Widen(const char* text, char16_t* out, int size) {
  if (size <= 0) return;
  int i = 0;
  // The step through uint8_t stops a signed char from extending its sign: byte 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (; text[i] && i + 1 < size; ++i) out[i] = char16_t(static_cast<uint8_t>(text[i]));
  out[i] = 0;
}

// The joystick kind's text index (0..6), -1 for a code that is not one.
int JoystickTextIndex(const DecodedInput& d) {
  switch (d.kind) {
    case InputCodeKind::kAxis:
      // Sub 1 picks the negative-axis key, and any other sub picks the positive one.
      return d.sub == 1 ? 0 : 1;
    case InputCodeKind::kHat: {
      // Hats decode as down, up, left, right.
      constexpr int kByHat[4] = {3, 2, 4, 5};
      // Turns the decoder's order into that of kJoystickKeys: sub 0, down, gives 3, which is
      // DIBUTTON_JOYPOV_DOWN.
      return d.sub >= 0 && d.sub < 4 ? kByHat[d.sub] : -1;
    }
    case InputCodeKind::kButton:
      return 6;
    default:
      return -1;
  }
}

const char16_t* kEmpty = u"";
}  // namespace

const char* GetControlButtonName(int button) {
  return EnumNameOfIndex(EnumTable::kControllerButtons, static_cast<uint32_t>(button));
}

// ---- rows -------------------------------------------------------------------

void FEControls::CControlOption::GetExtent(TextBox* rect, float x, float width) {
  rect->left = x;
  rect->top = 0.0f;
  rect->right = x + width;
  rect->bottom = GetRowHeight();
}

void FEControls::CControlOption::Draw(float x, float y, float, float, bool selected) {
  // A label of 0 marks a row without a name, and such a row draws neither label nor value.
  if (!label) return;
  const char16_t* text = CTextDatabase::LookupByHash(label);
  PrintFrontEndText(x, y, text ? text : kEmpty, selected ? highlightColour : normalColour,
                    kJustifyLeftValue, kSizeTiny, selected);
  // Must be read before DrawValue prints, because the box is that of the last text printed.
  const float labelEnd = GetLastFrontEndTextBox().right;
  const float valueX = x + dataXOffset;
  const float valueWidth = DrawValue(valueX, y, selected);
  // The value ends at valueX and grows to the left, so the dots run from the label's end to the
  // value's left edge. With valueX at 400 and a value 40 wide they stop at 360.
  DrawDottedLeader(labelEnd, valueX - valueWidth, y);
}

float FEControls::CControlOption::DrawValue(float x, float y, bool selected) {
  char16_t text[64] = {};
  GetValueText(text, 64, selected);
  // While a row listens, its value drops to the normal colour and its label stays highlighted.
  const int colour = selected && !listening ? highlightColour : normalColour;
  PrintFrontEndText(x, y, text, colour, kJustifyRightValue, kSizeTiny, selected);
  const TextBox box = GetLastFrontEndTextBox();
  return box.right - box.left;
}

void FEControls::CControlOption::GetValueText(char16_t* out, int size, bool) const {
  // Rows that show no value inherit this empty text.
  if (size > 0) out[0] = 0;
}

// Draws the button's icon in place of its text, and returns the full width used so that Draw can
// end the dots before it. A listening row has no icon, so the text version shows the prompt.
float FEControls::CButtonMap::DrawValue(float x, float y, bool selected) {
  bool generic = false;
  const NiTexture* icon =
      listening ? nullptr : svc::Hud().ControlIcon(button, GetDeviceType(), &generic);
  // An icon of height 0 is turned away here because the width below divides by the height.
  if (!icon || icon->GetHeight() == 0) return CControlOption::DrawValue(x, y, selected);
  const float height = GetRowHeight();
  // Scales the icon to the row's height and keeps its shape, corrected by the horizontal screen
  // factor. A 64 by 32 icon in a row 16 high with factor 1 is 32 wide, and 37 is used with the
  // gap.
  const float width =
      height * float(icon->GetWidth()) / float(icon->GetHeight()) * GetScreenFactors()[0];
  DrawGlyphQuad(icon, x - width, y, x, y + height, 0.0f, 0.0f, 1.0f, 1.0f, kIconTint, 0.0f, 0);
  float drawn = width + kIconGap;
  // A generic icon does not tell which input is bound, so the text goes to its left and its width
  // is added.
  if (generic) drawn += CControlOption::DrawValue(x - drawn, y, selected);
  return drawn;
}

void FEControls::DIButtonMap::GetValueText(char16_t* out, int size, bool selected) const {
  if (selected && listening) return CopyKeyText("Button_Listening", out, size);
  if (button < 0 || button >= kKeyMapActions) return Clear(out, size);
  const int32_t code = CControllerSettings::s_keyMap[button];
  char key[32] = {};
  // Codes below the controller range name their text key by number: 57 gives DIBUTTON_57. Higher
  // codes are decoded as joystick inputs.
  if (code < kFirstControllerCode) {
    std::snprintf(key, sizeof key, "DIBUTTON_%d", code);
    return CopyKeyText(key, out, size);
  }
  const DecodedInput d = DecodeInputCode(kKeyboardPad, code);
  const int text = JoystickTextIndex(d);
  if (text < 0) return Clear(out, size);
  // Indices count from 0 but are shown from 1, so the first joystick button reads as 1.
  CTextFont::PushNumberParam(float(d.index + 1));
  CopyKeyText(kJoystickKeys[text], out, size);
}

bool FEControls::DIButtonMap::HandleInput(int) {
  // Returning true ends the edit, so a row with no valid action leaves at once instead of waiting
  // for an input it cannot store.
  if (button < 0 || button >= kKeyMapActions) return true;
  const int32_t code = GetFirstChangedInput(kKeyboardPad);
  // No usable input yet: false keeps the row listening for the next step.
  if (code < 0 || code >= kInputCodeLimit) return false;
  Bind(CControllerSettings::s_keyMap, kKeyMapActions, button, code, kKeyboardPad);
  return true;
}

void FEControls::XButtonMap::GetValueText(char16_t* out, int size, bool selected) const {
  if (selected && listening) return CopyKeyText("Button_Listening", out, size);
  if (button < 0 || button >= kLogicalPadButtons) return Clear(out, size);
  // The mask becomes four lower-case hex digits, so 0x10 looks up XBUTTON_0010.
  char key[32] = {};
  std::snprintf(key, sizeof key, "XBUTTON_%04x",
                static_cast<unsigned>(CControllerSettings::s_padMasks[button]) & 0xffffu);
  CopyKeyText(key, out, size);
}

bool FEControls::XButtonMap::HandleInput(int xinputPad) {
  // Without an XInput pad no input could ever arrive, so the edit ends at once.
  if (button < 0 || button >= kLogicalPadButtons || xinputPad < 0) return true;
  const int32_t mask = GetFirstChangedInput(xinputPad);
  if (mask <= 0) return false;
  Bind(CControllerSettings::s_padMasks, kLogicalPadButtons, button, mask, xinputPad);
  return true;
}

void FEControls::CEnableXInput::Refresh() { value = IsPadXInput(kPrimaryPad) ? 1 : 0; }

void FEControls::CEnableXInput::GetValueText(char16_t* out, int size, bool) const {
  CopyKeyText(value ? "Enable_Xinput_Yes" : "Enable_Xinput_No", out, size);
}

bool FEControls::CEnableXInput::HandleInput(int xinputPad) {
  // Left and right both flip the value. Only the row's copy changes until accept applies it, and
  // back reads the pad's real state again.
  if (Due(kMenuLeft) || Due(kMenuRight)) {
    value = value ? 0 : 1;
    StartMenuInputRepeat(0);
  }
  if (IsMenuAcceptReleased(0)) {
    SetXInputPlayingPad(xinputPad, value != 0);
    RequestNavSound();
    return true;
  }
  if (IsMenuBackPressed(0)) {
    Refresh();
    RequestNavSound();
    return true;
  }
  return false;
}

// A saved sensitivity above 0 takes precedence over the current one. HandleInput makes the same
// choice when it stores, so the number shown and the number changed are the same setting.
void FEControls::CMouseSensitivityOption::Refresh() {
  value = CControllerSettings::s_savedSensitivity > 0.0f ? CControllerSettings::s_savedSensitivity
                                                         : CControllerSettings::s_mouseSensitivity;
}

void FEControls::CMouseSensitivityOption::GetValueText(char16_t* out, int size, bool) const {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%1.1f", double(value));
  Widen(text, out, size);
}

bool FEControls::CMouseSensitivityOption::HandleInput(int) {
  if (Due(kMenuLeft) || Due(kMenuRight)) {
    // Tenths, so repeated steps land on the bounds exactly.
    const float step = Due(kMenuRight) ? 1.0f : -1.0f;
    // A step up from 1.0 gives round(11) / 10 = 1.1. A step down from 0.4 gives 0.3, which the
    // clamp brings back to 0.4.
    value = std::clamp(std::round(value * 10.0f + step) / 10.0f, kMinSensitivity, kMaxSensitivity);
    StartMenuInputRepeat(0);
  }
  if (IsMenuAcceptReleased(0)) {
    float& stored = CControllerSettings::s_savedSensitivity > 0.0f
                        ? CControllerSettings::s_savedSensitivity
                        : CControllerSettings::s_mouseSensitivity;
    stored = value;
    RequestNavSound();
    return true;
  }
  if (IsMenuBackPressed(0)) {
    Refresh();
    RequestNavSound();
    return true;
  }
  return false;
}

void FEControls::CSteeringFlagOption::Refresh() {
  // Holds the raw flag, not the word shown: on foot, a value of 1 reads as "no". Toggling and
  // storing work on the raw flag, so only GetValueText turns it round.
  value =
      vehicle ? CControllerSettings::s_camControlSteering : CControllerSettings::s_lockMovementDir;
}

void FEControls::CSteeringFlagOption::GetValueText(char16_t* out, int size, bool) const {
  // The on-foot row reads the other way round: a locked direction is "no".
  const bool yes = vehicle ? value != 0 : value == 0;
  CopyKeyText(yes ? "Enable_Xinput_Yes" : "Enable_Xinput_No", out, size);
}

bool FEControls::CSteeringFlagOption::HandleInput(int) {
  if (Due(kMenuLeft) || Due(kMenuRight)) {
    value = value ? 0 : 1;
    StartMenuInputRepeat(0);
  }
  if (IsMenuAcceptReleased(0)) {
    (vehicle ? CControllerSettings::s_camControlSteering : CControllerSettings::s_lockMovementDir) =
        value;
    RequestNavSound();
    return true;
  }
  if (IsMenuBackPressed(0)) {
    Refresh();
    RequestNavSound();
    return true;
  }
  return false;
}

void FEControls::CResetKeyMapOption::GetValueText(char16_t* out, int size, bool) const {
  // The value stays blank until the row is chosen, and then it asks for confirmation.
  if (!listening) return Clear(out, size);
  CopyKeyText("Reset_Mapping_Confirm", out, size);
}

bool FEControls::CResetKeyMapOption::HandleInput(int) {
  // The accept that chose the row was used up in Update, so the reset takes a second one. Back
  // leaves the map as it was.
  if (IsMenuAcceptReleased(0)) {
    if (xinput)
      CControllerSettings::SetDefaultPadMasks();
    else
      CControllerSettings::SetDefaultKeyMap();
    return true;
  }
  return IsMenuBackPressed(0);
}

// ---- the screen -------------------------------------------------------------

FEControls::FEControls() {
  // Each row's button is its index into s_keyMap or s_padMasks, so the row arrays have to keep the
  // order of those maps.
  for (int b = 0; b < kKeyMapActions; ++b) keyboardButtons[b].button = b;
  for (int b = 0; b < kLogicalPadButtons; ++b) xinputButtons[b].button = b;
  resetKeyboard.label = ComputeNameHash("Reset_Dinput");
  sensitivity.label = ComputeNameHash("FEO_MOUSE");
  footSteering.label = ComputeNameHash("FEO_MOUSESTEERFOOT");
  vehicleSteering.label = ComputeNameHash("FEO_MOUSESTEERVEH");
  resetXInput.label = ComputeNameHash("Reset_Xinput");
  enableXInput.label = ComputeNameHash("Enable_Xinput");
  // The two pages are there before any layout is read.
  categories.AddItemByName("Label_DirectInput");
  categories.AddItemByName("Label_XInput");
}

void FEControls::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  keyboardList.Load(archive);
  xinputList.Load(archive);
  categories.Load(archive);
  // Whatever entries the layout brought are replaced, because CurrentList relies on page 0 being
  // the keyboard and page 1 XInput.
  categories.Clear();
  categories.AddItemByName("Label_DirectInput");
  categories.AddItemByName("Label_XInput");
  float offset = 0.0f;
  // A layout without the offset keeps the earlier value.
  if (archive.ReadFloat(&offset, "Data XOffset")) dataXOffset = offset;
  for (int b = 0; b < kKeyMapActions; ++b) {
    char name[17] = {};
    // The string is looked up under the action's enum name. An action the layout does not mention
    // keeps the label it had.
    if (!archive.ReadString(
            name, sizeof name,
            EnumNameOfIndex(EnumTable::kControllerButtons, static_cast<uint32_t>(b))))
      continue;
    // One name serves both pages: "Jump" would give the keys Jump_D and Jump_X. Only the first
    // kLogicalPadButtons actions have an XInput row, so the rest get no _X label.
    char key[24] = {};
    std::snprintf(key, sizeof key, "%s_D", name);
    keyboardLabels[b] = ComputeNameHash(key);
    if (b < kLogicalPadButtons) {
      std::snprintf(key, sizeof key, "%s_X", name);
      xinputLabels[b] = ComputeNameHash(key);
    }
  }
}

int FEControls::FindXInputPad() {
  // Starts at record 1, so record 0 is never chosen. The lowest XInput record wins, and -1 means
  // there is none.
  for (int r = 1; r < kPadRecords; ++r)
    if (g_pads[r].isXInput) return r;
  return -1;
}

FEScrollingSelectionListWindow& FEControls::CurrentList() {
  return Page() == 1 ? static_cast<FEScrollingSelectionListWindow&>(xinputList)
                     : static_cast<FEScrollingSelectionListWindow&>(keyboardList);
}

// Fills both lists with pointers to rows that are members of this screen. The fixed rows come
// first, so action b stands at row 4 + b on the keyboard page and 2 + b on the XInput page.
void FEControls::RebuildLists() {
  keyboardList.Reset();
  xinputList.Reset();
  CControlOption* keyboardRows[4] = {&resetKeyboard, &sensitivity, &footSteering, &vehicleSteering};
  CControlOption* xinputRows[2] = {&resetXInput, &enableXInput};
  const auto style = [this](CControlOption& row) {
    row.highlightColour = categories.highlightedColour;
    row.normalColour = categories.greyedColour;
    row.dataXOffset = dataXOffset;
    // Clears a listening mark left over from an earlier visit.
    row.listening = 0;
  };
  for (CControlOption* row : keyboardRows) {
    style(*row);
    keyboardList.AddItem(row);
  }
  for (int b = 0; b < kKeyMapActions; ++b) {
    keyboardButtons[b].label = keyboardLabels[b];
    style(keyboardButtons[b]);
    keyboardList.AddItem(&keyboardButtons[b]);
  }
  for (CControlOption* row : xinputRows) {
    style(*row);
    xinputList.AddItem(row);
  }
  for (int b = 0; b < kLogicalPadButtons; ++b) {
    xinputButtons[b].label = xinputLabels[b];
    style(xinputButtons[b]);
    xinputList.AddItem(&xinputButtons[b]);
  }
  keyboardList.selected = 0;
  xinputList.selected = 0;
  // The lists hold the rows but not their settings, so the current values are read here on every
  // opening.
  enableXInput.Refresh();
  sensitivity.Refresh();
  footSteering.Refresh();
  vehicleSteering.Refresh();
}

void FEControls::Open() {
  categories.ResetSelection();
  // The pad is looked up once per opening, so one connected later is not noticed until the screen
  // is opened again.
  xinputPad = FindXInputPad();
  editing = 0;
  selectedRow = 0;
  // The accept press that opened the screen may still be down. Its release would otherwise start
  // editing the first row.
  swallowAccept = 1;
  RebuildLists();
}

void FEControls::Close() {
  // Saves on every close, changed or not. A failed write is only logged, and the settings in
  // memory stay as they are.
  if (!CControllerSettings::Save()) plat::Log("controls: the controller settings were not written");
}

bool FEControls::Update() {
  FEScrollingSelectionListWindow& list = CurrentList();
  // The cast gives null when the list has no such item or the item is not a control row, and every
  // use below tests for that.
  auto* row = dynamic_cast<CControlOption*>(list.GetItem(list.GetSelected()));
  if (editing) {
    // While editing, navigation and back are not handled here, so the row can take any input,
    // including those that would move the list. The edit also ends if the row is gone.
    if (!row || row->HandleInput(xinputPad)) {
      editing = 0;
      if (row) row->listening = 0;
      // Holds back navigation for a moment, so an input just bound or used to leave the row does
      // not also move the list.
      StartMenuInputRepeat(0);
    }
    return false;
  }
  if (IsMenuBackPressed(0)) {
    RequestNavSound();
    CurrentFrontEnd().screenOpen = 0;
    return false;
  }
  // The XInput page can be reached only when a pad was found at opening. Without one, left and
  // right do nothing here.
  if (xinputPad >= 0 && (Due(kMenuLeft) || Due(kMenuRight))) {
    const int before = categories.GetSelected();
    if (Due(kMenuLeft))
      categories.SelectPrevious();
    else
      categories.SelectNext();
    // The repeat starts only if the page really changed.
    if (categories.GetSelected() != before) StartMenuInputRepeat(0);
    return false;
  }
  if (Due(kMenuUp) || Due(kMenuDown)) {
    if (Due(kMenuUp))
      selectedRow = list.SelectPrevious();
    else
      selectedRow = list.SelectNext();
    StartMenuInputRepeat(0);
    return false;
  }
  if (IsMenuAcceptReleased(0)) {
    if (swallowAccept) {
      swallowAccept = 0;
    } else if (row) {
      // The row's HandleInput first runs on the next step, not with the release that chose it.
      editing = 1;
      row->listening = 1;
      RequestNavSound();
    }
  }
  return false;
}

void FEControls::Render() {
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  // Only the current page's list is drawn, while the category line shows both page names.
  CurrentList().Render(0.0f, 0.0f, false);
  categories.Render();
  DrawHelpLine("FEO_CONTROLS");
}
