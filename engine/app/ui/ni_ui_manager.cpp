/*
 * Runs the UI through one shared manager: it loads skin and font, turns device state into signals,
 * moves focus between groups and draws them. Create must come before Initialize, which finds the
 * devices that hotkeys depend on. UpdateInput then polls the devices and emits hotkey signals,
 * whose slots lead back into the focus, activation and mouse handlers. Those handlers share the
 * focused group index with the hover test. Drawing is a separate path: render groups are
 * registered, prepared with sorting and geometry, then drawn in list order by the render click.
 */
#include "engine/app/ui/ni_ui_manager.h"

#include <cmath>
#include <string>

#include "engine/app/ui/ni_ui_group.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texturing_property.h"
#include "platform/log.h"

NiUIManager* NiUIManager::ms_pkManager = nullptr;
// While this is null the hover test returns at once, so the mouse cannot move the focus.
NiUIManager::CursorPositionFunction NiUIManager::ms_pfnCursorPosition = nullptr;
NiClassRecord NiUIManagerRenderClick::ms_RTTI("NiUIManagerRenderClick", &NiRenderClick::ms_RTTI);

// Needs a renderer, because the constructor reads the screen size from its back buffer. A second
// call while a manager exists changes nothing.
void NiUIManager::Create() {
  if (!NiRenderer::GetRenderer() || ms_pkManager) return;
  ms_pkManager = new NiUIManager;
  // The static pointer is a plain one, so its reference is counted by hand; Shutdown gives it back
  // with DecRefCount.
  ms_pkManager->IncRefCount();
}

void NiUIManager::Shutdown() {
  NiUIManager* manager = ms_pkManager;
  if (!manager) return;
  // Elements released below look the manager up: they find none.
  ms_pkManager = nullptr;
  manager->DecRefCount();
}

NiUIManager::NiUIManager() {
  // Each slot ties a signal to a method of this object. Binding comes first because Initialize
  // connects these slots to the default hotkeys.
  m_kFocusNextSlot.Initialize(this, &NiUIManager::FocusNext);
  m_kFocusPreviousSlot.Initialize(this, &NiUIManager::FocusPrevious);
  m_kActivateSlot.Initialize(this, &NiUIManager::ActivateFocused);
  m_kMouseButtonSlot.Initialize(this, &NiUIManager::HandleMouseButton);
  NiRenderer* renderer = NiRenderer::GetRenderer();
  // Without a renderer or a back buffer the size members keep their initial values.
  if (const Ni2DBuffer* back = renderer ? renderer->GetDefaultBackBuffer() : nullptr) {
    m_fScreenWidth = float(back->GetWidth());
    m_fScreenHeight = float(back->GetHeight());
  }
}

NiUIManager::~NiUIManager() {
  // Groups go first, while the font and the input system are still held; the font is released
  // last.
  m_kGroups.clear();
  m_kRenderGroups.clear();
  m_kMouseHotkeys.clear();
  m_kGamepadHotkeys.clear();
  m_kKeyboardHotkeys.clear();
  m_spCursor = nullptr;
  m_spInputSystem = nullptr;
  m_spFont = nullptr;
}

bool NiUIManager::Initialize(NiInputSystem* input, const char* skinPath, NiRefObject* cursor) {
  // An input system in mapped mode is refused, since UpdateInput polls the devices directly.
  if (!input || input->GetMode() == NiInputSystem::kMapped || !skinPath) return false;
  if (!m_kSkin.Load(skinPath)) return false;
  const std::string path = skinPath;
  const size_t slash = path.find_last_of("/\\");
  // The font is looked up beside the skin file: "ui/main.skin" gives the folder "ui/", with its
  // slash kept, and a bare file name gives an empty folder.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // The limits are inclusive and go by height alone: 600 takes the low text, 720 and 768 the
  // medium, 1080 the high.
  const uint32_t resolution = m_fScreenHeight <= 600.0f   ? NiUISkin::TEXT_FOR_LOW_RESOLUTION
                              : m_fScreenHeight <= 768.0f ? NiUISkin::TEXT_FOR_MED_RESOLUTION
                                                          : NiUISkin::TEXT_FOR_HIGH_RESOLUTION;
  const std::string fontPath = folder + m_kSkin.GetFontFileName(resolution);
  m_spFont = NiFont::Create(NiRenderer::GetRenderer(), fontPath.c_str());
  if (!m_spFont) {
    plat::Log("ui: the font '%s' could not be read", fontPath.c_str());
    return false;
  }
  float widest = 0.0f, tallest = 0.0f;
  // Measures the visible ASCII characters, 33 to 126, leaving out the space. Width and height are
  // tracked apart, so the two maxima may come from different characters.
  for (int c = 33; c <= 126; ++c) {
    float w = 0.0f, h = 0.0f;
    m_spFont->MeasureChar(char(c), w, h);
    if (w > widest) widest = w;
    if (h > tallest) tallest = h;
  }
  // Fractions of a pixel are dropped before the conversion: a widest character of 11.6 pixels
  // counts as 11, which is 0.01375 of a UI area 800 pixels wide.
  PixelsToUI(std::trunc(widest), std::trunc(tallest), m_fCharWidth, m_fCharHeight);
  m_spInputSystem = input;
  // The device flags must be settled before the hotkeys below are added, because each Add method
  // refuses when its device is absent.
  m_bKeyboard = m_bMouse = m_bGamepad = false;
  for (NiInputDeviceDesc* desc = input->GetFirstAvailableDevice(); desc;
       desc = input->GetNextAvailableDevice()) {
    if (desc->m_uiType == NiInputDeviceDesc::kKeyboard) m_bKeyboard = true;
    if (desc->m_uiType == NiInputDeviceDesc::kMouse) m_bMouse = true;
    if (desc->m_uiType == NiInputDeviceDesc::kGamePad) m_bGamepad = true;
  }
  if (!m_bKeyboard && !m_bMouse && !m_bGamepad) return false;
  using namespace NiUIInputFlag;
  constexpr uint8_t kAll = kHeld | kPressed | kReleased;
  AddGamepadHotkey(1, &m_kFocusNextSlot, kPressed, 0);
  AddGamepadHotkey(0, &m_kFocusPreviousSlot, kPressed, 0);
  AddGamepadHotkey(9, &m_kActivateSlot, kAll, 0);
  // One key can appear several times as long as the modifier differs. Key 15 alone moves forward;
  // with modifier 1 or 2 it moves back.
  AddKeyboardHotkey(15, &m_kFocusNextSlot, kPressed, 0);
  AddKeyboardHotkey(15, &m_kFocusPreviousSlot, kPressed, 1);
  AddKeyboardHotkey(15, &m_kFocusPreviousSlot, kPressed, 2);
  AddKeyboardHotkey(28, &m_kActivateSlot, kAll, 0);
  AddMouseHotkey(0, &m_kMouseButtonSlot, kAll, 0);
  m_spCursor = cursor;
  return true;
}

// --- Hotkeys ---------------------------------------------------------------------

int32_t NiUIManager::FindHotkey(const std::vector<NiUIHotkeyPtr>& list, uint32_t key,
                                uint32_t modifier, bool gamepadButton) const {
  // A key and its modifier together identify an entry, and the first match wins. Sticks share the
  // gamepad list with buttons, so a button search skips them.
  for (size_t i = 0; i < list.size(); ++i) {
    const NiUIHotkey& h = *list[i];
    if (gamepadButton && !h.m_bIsButton) continue;
    if (h.m_uiKey == key && h.m_uiModifier == modifier) return int32_t(i);
  }
  return -1;
}

bool NiUIManager::AddHotkey(std::vector<NiUIHotkeyPtr>& list, uint32_t key, NiUISlot8* slot,
                            uint8_t flags, uint32_t modifier, bool gamepadButton) {
  // An existing key and modifier pair is refused, not extended: the new slot is not connected to
  // the old entry. A null slot still creates an entry, which then holds the pair.
  if (FindHotkey(list, key, modifier, gamepadButton) >= 0) return false;
  NiUIHotkeyPtr hotkey = new NiUIHotkey;
  hotkey->m_uiKey = key;
  hotkey->m_uiModifier = modifier;
  hotkey->m_ucFlags = flags;
  if (slot) hotkey->m_kSignal.Connect(slot);
  list.push_back(hotkey);
  return true;
}

int32_t NiUIManager::RemoveHotkey(std::vector<NiUIHotkeyPtr>& list, uint32_t key, NiUISlot8* slot,
                                  uint32_t modifier, bool gamepadButton) {
  const int32_t at = FindHotkey(list, key, modifier, gamepadButton);
  if (at < 0) return -1;
  // Only a slot connected to the entry may remove it, and the whole entry then goes. The index is
  // returned even if the slot did not match, so a result of 0 or more does not prove a removal.
  if (list[size_t(at)]->m_kSignal.IsConnected(slot)) {
    // The last entry fills the gap, so order is not kept: removing B from A, B, C, D leaves A, D,
    // C. Saved indices may then name other entries.
    list[size_t(at)] = list.back();
    list.pop_back();
  }
  return at;
}

bool NiUIManager::AddKeyboardHotkey(uint32_t key, NiUISlot8* slot, uint8_t flags,
                                    uint32_t modifier) {
  return m_bKeyboard && AddHotkey(m_kKeyboardHotkeys, key, slot, flags, modifier, false);
}

bool NiUIManager::AddMouseHotkey(uint32_t button, NiUISlot8* slot, uint8_t flags,
                                 uint32_t modifier) {
  return m_bMouse && AddHotkey(m_kMouseHotkeys, button, slot, flags, modifier, false);
}

bool NiUIManager::AddGamepadHotkey(uint32_t button, NiUISlot8* slot, uint8_t flags,
                                   uint32_t modifier) {
  return m_bGamepad && AddHotkey(m_kGamepadHotkeys, button, slot, flags, modifier, true);
}

bool NiUIManager::AddGamepadStick(uint32_t axis, NiUISlot8* slot) {
  if (!m_bGamepad) return false;
  // One entry per axis. Buttons are passed over, as their axis field plays no part in the match.
  for (const NiUIHotkeyPtr& h : m_kGamepadHotkeys)
    if (!h->m_bIsButton && h->m_uiAxis == axis) return false;
  NiUIHotkeyPtr stick = new NiUIHotkey;
  stick->m_uiKey = uint32_t(-1);
  stick->m_uiAxis = axis;
  stick->m_bIsButton = false;
  if (slot) stick->m_kSignal.Connect(slot);
  m_kGamepadHotkeys.push_back(stick);
  return true;
}

int32_t NiUIManager::RemoveKeyboardHotkey(uint32_t key, NiUISlot8* slot, uint32_t modifier) {
  // With no keyboard the answer is 0, unlike the -1 for an unknown key. The mouse and gamepad
  // versions do the same.
  return m_bKeyboard ? RemoveHotkey(m_kKeyboardHotkeys, key, slot, modifier, false) : 0;
}

int32_t NiUIManager::RemoveMouseHotkey(uint32_t button, NiUISlot8* slot, uint32_t modifier) {
  return m_bMouse ? RemoveHotkey(m_kMouseHotkeys, button, slot, modifier, false) : 0;
}

int32_t NiUIManager::RemoveGamepadHotkey(uint32_t button, NiUISlot8* slot, uint32_t modifier) {
  return m_bGamepad ? RemoveHotkey(m_kGamepadHotkeys, button, slot, modifier, true) : 0;
}

int32_t NiUIManager::RemoveGamepadStick(uint32_t axis, NiUISlot8* slot) {
  if (!m_bGamepad) return 0;
  for (size_t i = 0; i < m_kGamepadHotkeys.size(); ++i) {
    NiUIHotkey& h = *m_kGamepadHotkeys[i];
    // Matches by axis instead of key and modifier; the rest follows RemoveHotkey, including the
    // swap with the last entry and the index returned.
    if (h.m_bIsButton || h.m_uiAxis != axis) continue;
    if (h.m_kSignal.IsConnected(slot)) {
      m_kGamepadHotkeys[i] = m_kGamepadHotkeys.back();
      m_kGamepadHotkeys.pop_back();
    }
    return int32_t(i);
  }
  return -1;
}

bool NiUIManager::AddMouseDragSlot(NiUISlot8* slot) {
  // One drag slot at a time: a second one is refused until the first has been removed.
  if (!m_bMouse || m_bMouseDragSlotAdded || !slot) return false;
  m_kMouseDrag.Connect(slot);
  m_bMouseDragSlotAdded = true;
  return true;
}

void NiUIManager::RemoveMouseDragSlot(NiUISlot8* slot) {
  if (!m_bMouse) return;
  m_kMouseDrag.Disconnect(slot);
  // The flag clears only once no slot is left, so passing a slot that was never connected does not
  // open the place.
  if (m_kMouseDrag.GetSlotCount() == 0) m_bMouseDragSlotAdded = false;
}

// --- Groups and drawing ----------------------------------------------------------

NiUIGroup* NiUIManager::GetGroup(uint32_t i) const {
  // Callers cast the focused index without checking it: -1 becomes 4294967295, fails this test and
  // yields null.
  return i < m_kGroups.size() ? m_kGroups[i].Get() : nullptr;
}

void NiUIManager::AddGroup(NiUIGroup* group) {
  if (!group) return;
  for (const NiPointer<NiUIGroup>& g : m_kGroups)
    if (g == group) return;
  m_kGroups.push_back(group);
  // The first group takes the focus at once, so keyboard and pad have a target without any hover.
  if (m_kGroups.size() == 1) {
    m_iFocusedGroup = 0;
    group->SetFocus(true);
  }
  // Top to bottom, then left to right. The focused index stays a number:
  // the group it names may move.
  for (size_t i = 0; i + 1 < m_kGroups.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < m_kGroups.size(); ++j) {
      float bx, by, jx, jy;
      m_kGroups[best]->GetOffset(bx, by);
      m_kGroups[j]->GetOffset(jx, jy);
      // Offsets (x, y) of (0.5, 0.1), (0.1, 0.1) and (0.0, 0.4) end as (0.1, 0.1), (0.5, 0.1),
      // (0.0, 0.4). They are read only here, so a group moved later keeps its place until another
      // one is added.
      if (jy < by || (jy == by && jx < bx)) best = j;
    }
    if (best != i) std::swap(m_kGroups[i], m_kGroups[best]);
  }
}

NiUIGroup* NiUIManager::SetFocusedGroup(int32_t index) {
  // An index outside the list takes the focus away from every group.
  if (index < 0 || size_t(index) >= m_kGroups.size()) index = -1;
  // Asking for the current index sends no focus calls, and -1 when nothing has focus returns null.
  if (index == m_iFocusedGroup) return GetGroup(uint32_t(index));
  // The old group loses the focus before the index changes, so a lookup made during that call
  // still finds it.
  if (NiUIGroup* old = GetGroup(uint32_t(m_iFocusedGroup))) old->SetFocus(false);
  m_iFocusedGroup = index;
  NiUIGroup* group = GetGroup(uint32_t(index));
  if (group) group->SetFocus(true);
  return group;
}

void NiUIManager::RegisterRenderGroup(NiUIRenderGroup* group) {
  if (!group) return;
  // Emptied entries are reused before the list grows. The new group may therefore land anywhere in
  // it, and PrepareRenderGroups has to sort again.
  for (NiUIRenderGroupPtr& slot : m_kRenderGroups)
    if (!slot) {
      slot = group;
      return;
    }
  m_kRenderGroups.push_back(group);
}

void NiUIManager::PrepareRenderGroups() {
  // Sorts by rising draw order with empty entries last: 5, empty, 2 becomes 2, 5, empty. Writing
  // the bound as i + 1 keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < m_kRenderGroups.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < m_kRenderGroups.size(); ++j)
      if (m_kRenderGroups[j] &&
          (!m_kRenderGroups[best] ||
           m_kRenderGroups[j]->GetDrawOrder() < m_kRenderGroups[best]->GetDrawOrder()))
        best = j;
    if (best != i) std::swap(m_kRenderGroups[i], m_kRenderGroups[best]);
  }
  NiSourceTexture* skinTexture = m_kSkin.GetTexture();
  if (!skinTexture) return;
  for (const NiUIRenderGroupPtr& group : m_kRenderGroups) {
    // Geometry is built once per group, so a repeated call sorts again but builds only for groups
    // that have none.
    if (!group || group->GetScreenGeometry()) continue;
    auto* data = new NiScreenElementsData(false, true, 1, 1, 1, 4, 1, 2, 1);
    NiScreenElementsPtr geometry = new NiScreenElements(data);
    auto* texturing = new NiTexturingProperty;
    // Each group gets a texture object of its own, made from the skin's pixel data, not the skin's
    // texture object itself.
    auto* base = new NiTexturingProperty::Map(
        NiSourceTexture::Create(skinTexture->GetSourcePixelData()), 0,
        NiTexturingProperty::WRAP_S_WRAP_T, NiTexturingProperty::FILTER_BILERP);
    texturing->SetBaseMap(base);
    texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    geometry->AddProperty(texturing);
    auto* colors = new NiVertexColorProperty;
    colors->SetFlags(0x10);
    geometry->AddProperty(colors);
    auto* material = new NiMaterialProperty;
    material->m_amb = NiColor{1.0f, 1.0f, 1.0f};
    material->m_diff = NiColor{1.0f, 1.0f, 1.0f};
    material->m_fAlpha = 1.0f;
    geometry->AddProperty(material);
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x00ED);
    geometry->AddProperty(alpha);
    // The group receives its geometry before the bound and the properties are updated, so those
    // updates run on the attached object.
    group->SetScreenGeometry(geometry);
    data->UpdateBound();
    geometry->UpdateProperties();
    geometry->Update(0.0f);
  }
}

void NiUIManager::Draw(NiRenderer* renderer) {
  if (!m_bVisible) return;
  // List order is paint order, so lower draw orders come first, but only as of the last
  // PrepareRenderGroups call.
  for (const NiUIRenderGroupPtr& group : m_kRenderGroups)
    if (group) group->Draw(renderer);
}

// --- Input -----------------------------------------------------------------------

void NiUIManager::Emit(NiUIHotkey& hotkey, uint8_t flags) {
  // Polling calls this for entries with nothing to report too; zero flags neither reach a slot nor
  // raise the count.
  if (!flags) return;
  ++m_ulEmitted;
  hotkey.m_kSignal.Emit(flags);
}

void NiUIManager::UpdateInput() {
  using namespace NiUIInputFlag;
  NiInputSystem* input = m_spInputSystem;
  if (!input) return;
  if (NiInputMouse* mouse = m_bMouse ? input->GetMouse() : nullptr) {
    // The list may change while its signals run: it is read afresh each step.
    for (size_t i = 0; i < m_kMouseHotkeys.size(); ++i) {
      // The counted copy keeps the hotkey alive if its own handler removes it from the list.
      NiUIHotkeyPtr h = m_kMouseHotkeys[i];
      const NiInputButton* b = mouse->GetButton(h->m_uiKey);
      if (!b) continue;
      // Compares the modifiers stored at the button's last change, so letting go of a modifier
      // while the button is held does not break the match.
      const bool maskMatches = b->m_uiMaskAtChange == h->m_uiModifier;
      uint8_t flags = 0;
      // Flags combine: the first polled update of a press gives held and pressed together, later
      // ones held alone, and the release only released.
      if ((h->m_ucFlags & kHeld) && b->m_bPressed && maskMatches) flags |= kHeld;
      if ((h->m_ucFlags & kPressed) && b->m_bPressed && !b->m_bPrevPressed && maskMatches)
        flags |= kPressed;
      if ((h->m_ucFlags & kReleased) && !b->m_bPressed && b->m_bPrevPressed && maskMatches)
        flags |= kReleased;
      Emit(*h, flags);
    }
    // Hovering is tested after the buttons, so a press is judged by the group found in an earlier
    // update. HandleMouseButton turns input off on a press, which also skips this test and keeps
    // the focus in place until the release.
    if (m_spCursor && m_bInputEnabled) HoverTest();
  }
  if (NiInputKeyboard* keyboard = m_bKeyboard ? input->GetKeyboard() : nullptr) {
    const uint32_t mask = keyboard->GetModifiers();
    for (size_t i = 0; i < m_kKeyboardHotkeys.size(); ++i) {
      NiUIHotkeyPtr h = m_kKeyboardHotkeys[i];
      // The modifiers must match exactly, and they are the current ones: with modifiers 1 and 2
      // both set the mask is 3, and entries for 1 or 2 stay silent. If the modifier is released
      // before the key, that entry does not report the key going up.
      if (h->m_uiKey == 0 || mask != h->m_uiModifier) continue;
      uint8_t flags = 0;
      if ((h->m_ucFlags & kHeld) && keyboard->KeyIsDown(h->m_uiKey)) flags |= kHeld;
      if ((h->m_ucFlags & kPressed) && keyboard->KeyWentDown(h->m_uiKey)) flags |= kPressed;
      if ((h->m_ucFlags & kReleased) && keyboard->KeyWentUp(h->m_uiKey)) flags |= kReleased;
      Emit(*h, flags);
    }
  }
  if (!m_bGamepad) return;
  // Every connected pad runs through the same hotkeys, so a button pressed on two pads emits
  // twice.
  for (uint32_t p = 0; p < NiInputSystem::kMaxGamePads; ++p) {
    NiInputGamePad* pad = input->GetGamePad(p);
    if (!pad) continue;
    for (size_t i = 0; i < m_kGamepadHotkeys.size(); ++i) {
      NiUIHotkeyPtr h = m_kGamepadHotkeys[i];
      if (!h->m_bIsButton) continue;
      uint8_t flags = 0;
      uint32_t mask = 0;
      // The call fills the mask before the comparison reads it, so the order of these conditions
      // matters.
      if ((h->m_ucFlags & kHeld) && pad->ButtonIsDown(h->m_uiKey, &mask) && mask == h->m_uiModifier)
        flags |= kHeld;
      if ((h->m_ucFlags & kPressed) && pad->ButtonWentDown(h->m_uiKey, &mask) &&
          mask == h->m_uiModifier)
        flags |= kPressed;
      if ((h->m_ucFlags & kReleased) && pad->ButtonWentUp(h->m_uiKey, &mask) &&
          mask == h->m_uiModifier)
        flags |= kReleased;
      Emit(*h, flags);
    }
  }
}

void NiUIManager::HoverTest() {
  int32_t x = 0, y = 0;
  // If the cursor position is not available, the earlier hover result and the focus both stay as
  // they were.
  if (!ms_pfnCursorPosition || !ms_pfnCursorPosition(m_spCursor, x, y)) return;
  // Negative positions are clamped to 0 first; cast directly, -1 would become a huge unsigned
  // value.
  const uint32_t px = uint32_t(x < 0 ? 0 : x), py = uint32_t(y < 0 ? 0 : y);
  m_bCursorOverGroup = false;
  for (size_t i = 0; i < m_kGroups.size(); ++i) {
    // The first group hit in list order wins where groups overlap. With no hit the focused group
    // keeps its focus, and only the cursor flag is cleared.
    if (!m_kGroups[i]->HitTest(px, py)) continue;
    if (m_iFocusedGroup != int32_t(i))
      if (NiUIGroup* old = GetGroup(uint32_t(m_iFocusedGroup))) old->SetFocus(false);
    m_iFocusedGroup = int32_t(i);
    // Sent even when the group already has the focus, unlike in SetFocusedGroup.
    m_kGroups[i]->SetFocus(true);
    m_bCursorOverGroup = true;
    return;
  }
}

void NiUIManager::FocusNext(uint8_t) {
  if (!m_bInputEnabled || m_kGroups.empty()) return;
  const int32_t count = int32_t(m_kGroups.size());
  if (m_iFocusedGroup < 0 || m_iFocusedGroup >= count) m_iFocusedGroup = 0;
  // The current group is asked first, so the focus passes through its children before it moves to
  // another group.
  if (m_kGroups[size_t(m_iFocusedGroup)]->FocusNextChild()) return;
  int wraps = 0;
  for (;;) {
    if (++m_iFocusedGroup >= count) {
      m_iFocusedGroup = 0;
      // Stops at the second wrap so that groups which all refuse cannot loop forever. With two
      // groups, starting at 1, the calls go to 1, 0, 1, and then the index becomes -1.
      if (++wraps == 2) {
        m_iFocusedGroup = -1;
        return;
      }
    }
    if (m_kGroups[size_t(m_iFocusedGroup)]->FocusNextChild()) return;
  }
}

void NiUIManager::FocusPrevious(uint8_t) {
  if (!m_bInputEnabled || m_kGroups.empty()) return;
  const int32_t count = int32_t(m_kGroups.size());
  // Mirrors FocusNext, but with no valid focus it starts from the last group.
  if (m_iFocusedGroup < 0 || m_iFocusedGroup >= count) m_iFocusedGroup = count - 1;
  if (m_kGroups[size_t(m_iFocusedGroup)]->FocusPreviousChild()) return;
  int wraps = 0;
  for (;;) {
    if (--m_iFocusedGroup < 0) {
      m_iFocusedGroup = count - 1;
      if (++wraps == 2) {
        m_iFocusedGroup = -1;
        return;
      }
    }
    if (m_kGroups[size_t(m_iFocusedGroup)]->FocusPreviousChild()) return;
  }
}

void NiUIManager::ActivateFocused(uint8_t flags) {
  if (!m_bInputEnabled || m_kGroups.empty() || !m_bVisible) return;
  if (NiUIGroup* group = GetGroup(uint32_t(m_iFocusedGroup))) group->Activate(flags);
}

void NiUIManager::HandleMouseButton(uint8_t flags) {
  using namespace NiUIInputFlag;
  const bool press = (flags & kPressed) != 0;
  // Input stays off from press to release, which blocks hover, focus moves and activation
  // meanwhile. The release turns it back on only if the UI is visible.
  if (press) m_bInputEnabled = false;
  if ((flags & kReleased) && m_bVisible) m_bInputEnabled = true;
  NiUIGroup* focused = GetGroup(uint32_t(m_iFocusedGroup));
  // A press goes to the focused group only with the cursor over a group. Held and released flags
  // follow it there wherever the cursor is, unless a drag has begun.
  if ((m_bCursorOverGroup || !press) && !m_bDragToNavigation && focused) {
    // With the UI hidden the event is still consumed here: neither the group nor the drag signal
    // gets it.
    if (m_bVisible) {
      m_bDragToNavigation = false;
      focused->MouseButton(flags);
    }
    return;
  }
  // A press outside the groups, or any event without a focused group, starts a drag. The drag
  // keeps later events even over a group, and ends only after the release has been emitted.
  m_bDragToNavigation = true;
  ++m_ulEmitted;
  m_kMouseDrag.Emit(flags);
  if (flags & kReleased) m_bDragToNavigation = false;
}

// --- Units -----------------------------------------------------------------------

NiUIRect NiUIManager::UIToScreen(const NiUIRect& r) const {
  const NiUIRect& u = m_kUIRect;
  const float w = std::fabs(u.right - u.left), h = std::fabs(u.bottom - u.top);
  // Inputs are fractions of the UI rectangle. Right and bottom are measured back from the far
  // edge, so 1.0 lands exactly on it. With a UI area from 0.1 to 0.9, left 0.25 gives 0.3 and
  // right 0.75 gives 0.7.
  return NiUIRect{u.left + w * r.left, u.right - (1.0f - r.right) * w, u.top + h * r.top,
                  u.bottom - (1.0f - r.bottom) * h};
}

namespace {
// Truncated toward zero, after a thousandth of a pixel away from it: a place
// that is a whole pixel in exact arithmetic (a line's height added to a
// line's top) must not lose that pixel to float rounding.
int32_t WholePixels(float v) { return int32_t(v + (v >= 0.0f ? 0.001f : -0.001f)); }
}  // namespace

NiUIPixelRect NiUIManager::UIToPixels(const NiUIRect& r) const {
  const NiUIRect s = UIToScreen(r);
  // The values are given in the order left, right, top, bottom.
  return NiUIPixelRect{WholePixels(s.left * m_fScreenWidth), WholePixels(s.right * m_fScreenWidth),
                       WholePixels(s.top * m_fScreenHeight),
                       WholePixels(s.bottom * m_fScreenHeight)};
}

// Converts sizes, not positions, as the UI rectangle's origin is not subtracted. On a screen 800
// pixels wide with a UI area half as wide, 20 pixels become 0.05. An area of zero size gives 0
// instead of a division by zero.
void NiUIManager::PixelsToUI(float width, float height, float& x, float& y) const {
  const float w = m_fScreenWidth * std::fabs(m_kUIRect.right - m_kUIRect.left);
  const float h = m_fScreenHeight * std::fabs(m_kUIRect.bottom - m_kUIRect.top);
  x = w > 0.0f ? width / w : 0.0f;
  y = h > 0.0f ? height / h : 0.0f;
}

// The same for sizes given as fractions of the screen: 0.2 in a UI area 0.8 wide becomes 0.25.
void NiUIManager::ScreenToUI(float width, float height, float& x, float& y) const {
  const float w = std::fabs(m_kUIRect.right - m_kUIRect.left);
  const float h = std::fabs(m_kUIRect.bottom - m_kUIRect.top);
  x = w > 0.0f ? width / w : 0.0f;
  y = h > 0.0f ? height / h : 0.0f;
}

// --- Render click ----------------------------------------------------------------

void NiUIManagerRenderClick::PerformRendering(uint32_t) {
  // Looked up on every call, since the manager may have been shut down; in that case the last
  // render time is kept.
  NiUIManager* manager = NiUIManager::Get();
  if (!manager) return;
  const float start = NiGetElapsedSeconds();
  manager->Draw(NiRenderer::GetRenderer());
  // Covers only the time spent inside Draw, in seconds.
  m_fRenderTime = NiGetElapsedSeconds() - start;
}
