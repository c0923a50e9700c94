/*
 * Shows a readable card before the camera when the player examines a bulletin board, a fortune
 * teller or a globe. Open picks the card by the examined model, and its Begin gives the size, the
 * starting point and the texture dictionary to stream in. Render waits for that texture, then
 * moves the zoom and prints the card's text, while DrawCard places the textured quad in the world
 * from the same zoom. The game is paused from Open until Close, which also releases the
 * dictionary.
 */
#include "hud/hud_signs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/bulletin_board.h"
#include "hud/hud_manager.h"
#include "hud/hud_state.h"
#include "peds/player_slot.h"
#include "platform/crand.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/objects/txd_store.h"
#include "render/rw_camera.h"
#include "services/audio_service.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"

namespace {
constexpr int kExpandSize = 1024;
constexpr float kSnap = 0.00001f;
constexpr int kJustifyRightValue = 1;
constexpr int kJustifyCentredValue = 2;
const HashID kSignSocket = ComputeNameHash("Sign");

bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }
bool Wide() { return CPreferences::s_record.wideDisplay != 0; }

void PrintText(float x, float y, const char16_t* source) {
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, source);
  CTextFont::PrintString(x, y, text, true);
}

void Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { SetTextColour(CColourRGBA{r, g, b, a}); }

void CentreAt(float width) {
  CTextFont::SetJustify(kJustifyCentredValue);
  CTextFont::State().centreWidth = width;
}

// The slot of a dictionary by the key of its name, asked of streaming; -1 when none.
int32_t RequestCard(HashID key) {
  // Streaming ids of dictionaries are the slot plus a fixed base, so the bare slot is returned and
  // the base is added again at each streaming call. A zero key skips the search.
  const int32_t slot = key ? CTxdStore::FindSlotByHash(key, -1) : -1;
  if (slot >= 0)
    CStreaming::RequestModel(slot + CTxdStore::kFirstStreamingId, HUD2DSigns::kCardRequestFlags);
  return slot;
}

void WritePoint(CVector* out, const CVector& p) { *out = p; }
}  // namespace

// Each call moves the fade on, so it belongs once in a frame. It takes about twenty calls to reach
// full, and the square makes the start slower: at a fade of 0.5 with full 215 the alpha is 53.
uint8_t HUD2DSigns::CDrawableSign::StepTextAlpha(float full) {
  textFade = std::min(1.0f, textFade + 0.05f);
  return static_cast<uint8_t>(textFade * textFade * full);
}

// --- the bulletin board

bool HUD2DSigns::CBulletinBoard::Begin(float* halfWidth, float* halfHeight, CVector* start,
                                       int32_t* slot, CEntity* target) {
  textFade = 0.0f;
  textKey = 0;
  if (Wide()) {
    *halfWidth = Japanese() ? 0.72f : 0.6f;
    *halfHeight = Japanese() ? 0.4f : 0.5f;
  } else {
    *halfWidth = 0.72f;
    *halfHeight = Japanese() ? 0.56f : 0.6f;
  }
  CMatrix socket;
  // Every early return here makes Open hide the component instead of showing an empty card.
  if (!target || !target->GetSocketPosition(kSignSocket, socket, false)) return false;
  WritePoint(start, socket.position);
  const HashID dictionary = ::CBulletinBoard::TextureKey();
  if (!dictionary) return false;
  count = 0;
  current = 0;
  ::CBulletinBoard::GetDisplayList(messages, &count, &current);
  // Holds the count to the size of the message array, and an index outside the list falls back to
  // the first message, so Draw can index without a check of its own beyond an empty list.
  count = std::clamp(count, 0, kMaxMessages);
  if (current < 0 || current >= count) current = 0;
  *slot = RequestCard(dictionary);
  return *slot >= 0;
}

bool HUD2DSigns::CBulletinBoard::Page(bool forward) {
  const int32_t was = current;
  // Wraps at both ends: with three messages, back from 0 gives (0 + 3 - 1) % 3 = 2. With one
  // message or none the result is false, so the caller starts no repeat delay.
  if (count > 0) current = forward ? (current + 1) % count : (current + count - 1) % count;
  return count > 1 && current != was;
}

void HUD2DSigns::CBulletinBoard::Draw() {
  const uint8_t alpha = StepTextAlpha(215.0f);
  const MenuPadInput& pad = GetMenuPadInput(0);
  bool paged = false;
  if (pad.nav[kMenuDown] && IsMenuInputRepeatDue(0)) {
    paged = Page(true);
  } else if (pad.nav[kMenuUp] && IsMenuInputRepeatDue(0)) {
    paged = Page(false);
  }
  if (paged) StartMenuInputRepeat(0);
  PlayMenuInputSound();

  const int32_t message = count > 0 ? messages[current] : -1;
  // A text key of 0 stands for no message and leaves the body out, while the counter and the exit
  // line below are still printed.
  textKey = message >= 0 ? ::CBulletinBoard::GetMessageText(message) : 0;
  if (textKey) {
    CTextFont::SetDefaultStyle();
    Colour(96, 96, 96, alpha);
    CTextFont::SetSize(3);
    CentreAt(Wide() && !Japanese() ? 180.0f : 300.0f);
    PrintText(320.0f, Japanese() ? 115.0f : 100.0f, CTextDatabase::LookupByHash(textKey));
  }
  CTextFont::SetDefaultStyle();
  Colour(96, 96, 96, alpha);
  CTextFont::SetSize(1);
  CTextFont::SetJustify(kJustifyRightValue);
  // The numbers are pushed before the string that shows them is printed, position first and total
  // second; index 0 of 3 pushes 1 and 3.
  CTextFont::PushNumberParam(static_cast<float>(current + 1));
  CTextFont::PushNumberParam(static_cast<float>(count));
  PrintText(460.0f, 395.0f, CTextDatabase::Lookup("BB_NMSGS"));
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(1);
  CentreAt(640.0f);
  PrintText(320.0f, 370.0f, CTextDatabase::Lookup("BB_EXIT"));
  // Runs on each drawn frame, so merely paging to a message marks it as read.
  if (message >= 0) ::CBulletinBoard::SetRead(message, true);
}

// --- the fortune teller and the globe

int32_t HUD2DSigns::CKeyedCard::PickNumber(int32_t count, int32_t rand) {
  // Too few keys would give numbers of no key (0 or below).
  const int64_t span = std::max<int64_t>(0, int64_t(count) - 2);
  // Gives 1 up to count - 1. With a count of 10 the span is 8: a rand of 0 gives 1 and kCRandMax
  // gives 9. A count of 2 or less gives 1. The product is taken in 64 bits so it cannot overflow.
  return static_cast<int32_t>(
      int64_t(std::clamp(rand, 0, plat::kCRandMax)) * span / plat::kCRandMax + 1);
}

bool HUD2DSigns::CKeyedCard::Begin(float* halfWidth, float* halfHeight, CVector* start,
                                   int32_t* slot, CEntity* target) {
  textFade = 0.0f;
  textKey = 0;
  HalfSize(halfWidth, halfHeight);
  if (target) WritePoint(start, target->GetPosition());
  char name[16];
  // The number is drawn once per opening, so the text stays the same while the card is up. The
  // name must fit in 15 characters, as a cut one would hash to another key.
  std::snprintf(name, sizeof name, KeyFormat(), PickNumber(count, plat::CRand()));
  textKey = ComputeNameHash(name);
  *slot = RequestCard(ComputeNameHash(Dictionary()));
  return *slot >= 0;
}

void HUD2DSigns::CKeyedCard::DrawText(float wrap, float textY, const char* exitKey, float exitY) {
  const uint8_t alpha = StepTextAlpha(192.0f);
  CTextFont::SetDefaultStyle();
  Colour(52, 34, 11, alpha);
  CentreAt(wrap);
  CTextFont::SetSize(Japanese() ? 1 : 3);
  PrintText(320.0f, textY, CTextDatabase::LookupByHash(textKey));
  CTextFont::SetDefaultStyle();
  Colour(52, 34, 11, alpha);
  CentreAt(wrap);
  CTextFont::SetSize(1);
  PrintText(320.0f, exitY, CTextDatabase::Lookup(exitKey));
}

void HUD2DSigns::CFortuneTeller::HalfSize(float* halfWidth, float* halfHeight) const {
  *halfWidth = Japanese() ? 0.75f : 0.55f;
  *halfHeight = 0.25f;
}

void HUD2DSigns::CFortuneTeller::Draw() {
  // Lifts the exit line from 295 to 280 for Japanese.
  if (Japanese()) exitOffset = -15.0f;
  DrawText(300.0f, 170.0f, "FT_EXIT", 295.0f + exitOffset);
}

void HUD2DSigns::CGlobe::HalfSize(float* halfWidth, float* halfHeight) const {
  *halfWidth = 0.45f;
  *halfHeight = 0.35f;
}

void HUD2DSigns::CGlobe::Draw() { DrawText(315.0f, 110.0f, "GLB_EXIT", 350.0f); }

// --- the component

void HUD2DSigns::Reset() {
  HUDComponent::Reset();
  ClearCard();
  active = nullptr;
}

void HUD2DSigns::ClearCard() {
  // Only forgets the slot and the texture; releasing the dictionary from streaming is left to
  // Close.
  zoom = 0.0f;
  dictionarySlot = -1;
  texture = nullptr;
}

void HUD2DSigns::Open() {
  // The clock hides itself while a sign shows: what it was before counts.
  visible = false;
  HUDManager::SaveVisibility(kHud2DSigns);
  visible = true;
  // The base reset would hide the component again.
  ClearCard();
  active = nullptr;
  CEntity* examined = CPlayerSlot::GetExamineTarget();
  const int32_t model = examined ? examined->modelIndex : -1;
  // The check against 0 keeps the -1 of no target from matching a model index that is itself -1.
  if (model >= 0 && model == MI_px2DSign)
    active = &board;
  else if (model >= 0 && model == MI_FortTell)
    active = &fortune;
  else if (model >= 0 && model == MI_AniGlobe)
    active = &globe;
  if (active) {
    CVector from;
    if (active->Begin(&halfWidth, &halfHeight, &from, &dictionarySlot, examined)) {
      start[0] = from.x, start[1] = from.y, start[2] = from.z;
      ++CurrentHudState().signsOpened;
      CFrameTimer::Pause();
      return;
    }
  }
  // Nothing to read: hidden again at once, so nothing is left paused.
  SetVisible(false);
}

void HUD2DSigns::Close() {
  HUDManager::RestoreVisibility(kHud2DSigns);
  if (active) active->End();
  active = nullptr;
  // The texture belongs to the dictionary, so it is let go before the dictionary is removed.
  texture = nullptr;
  if (dictionarySlot >= 0 &&
      CStreaming::HasModelLoaded(dictionarySlot + CTxdStore::kFirstStreamingId))
    CStreaming::RemoveModel(dictionarySlot + CTxdStore::kFirstStreamingId);
  dictionarySlot = -1;
  CFrameTimer::Unpause();
}

void HUD2DSigns::Render() {
  // Shown without opening (a show with a draw mode): nothing to read, and no pause.
  if (!active) {
    visible = false;
    return;
  }
  // Repeated on each frame while Close unpauses just once, so this relies on pauses not being
  // counted.
  CFrameTimer::Pause();
  if (!texture) {
    if (dictionarySlot >= 0 &&
        CStreaming::HasModelLoaded(dictionarySlot + CTxdStore::kFirstStreamingId)) {
      // The current dictionary is shared state, so it is put back after the card's first texture
      // is taken. The zoom and the text start on the next frame.
      CTxdStore::SaveCurrent();
      CTxdStore::MakeCurrent(dictionarySlot);
      const TexDictionary* d = CTxdStore::GetDictionary(dictionarySlot);
      texture = d ? d->GetAt(0) : nullptr;
      CTxdStore::RestoreCurrent();
    }
    return;
  }
  // Halves the remaining distance each frame: 0.5, 0.75, 0.875 and so on. After 17 steps the rest
  // is below kSnap, and the next frame sets exactly 1.
  zoom = std::fabs(zoom - 1.0f) <= kSnap ? 1.0f : zoom + (1.0f - zoom) * 0.5f;
  if (active) active->Draw();
  CTextFont::DrawQueuedText();
  // Exit counts only once the card has arrived, and on the button's release.
  if (std::fabs(zoom - 1.0f) <= kSnap && IsPadButtonBeingReleased(kExitControl, 0)) {
    svc::Audio().PlayFrontEndSound(1);
    ClearMenuNewInput();
    SetVisible(false);
  }
}

// At zoom 0 the card is centred on the start point, at 1 it is one unit ahead of the camera, and
// at 0.5 halfway between. The half sizes are not scaled by the zoom, so the card seems to grow
// only because it comes nearer.
void SignCardCorners(const float position[3], const float axis[3][3], const float start[3],
                     float zoom, float halfWidth, float halfHeight, float out[4][3]) {
  float c[3], r[3], u[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = zoom * (position[i] + axis[2][i]) + (1.0f - zoom) * start[i];
    r[i] = axis[0][i] * halfWidth;
    u[i] = axis[1][i] * halfHeight;
  }
  // The order must match the texture coordinates in DrawCard. The first axis passed there points
  // left, so corner 0 is the upper left one and takes (0, 0).
  const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};  // (up, right)
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < 3; ++i) out[v][i] = c[i] + signs[v][0] * u[i] + signs[v][1] * r[i];
}

void HUD2DSigns::DrawCard() {
  // Nothing is drawn until Render has fetched the texture.
  if (!IsVisible() || !texture || !g_pMainCamera) return;
  RwTransformFrame* frame = RwCamera::GetFrame(g_pMainCamera);
  if (!frame) return;
  const RwTransform& t = RwTransformFrame::GetWorldTransform(frame);
  // The frame's columns are its left, up and ahead axes.
  float axis[3][3];
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 3; ++i) axis[a][i] = t.rotation[i][a];
  const float position[3] = {t.translation.x, t.translation.y, t.translation.z};
  float corners[4][3];
  SignCardCorners(position, axis, start, zoom, halfWidth, halfHeight, corners);
  static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The card fades in with its approach: zoom 0.5 gives an alpha of 127.
  const uint8_t alpha = static_cast<uint8_t>(std::clamp(zoom, 0.0f, 1.0f) * 255.0f);
  RwIm3DVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = RwIm3DVertex{};
    v[i].x = corners[i][0], v[i].y = corners[i][1], v[i].z = corners[i][2];
    v[i].nz = 1.0f;
    v[i].colour[0] = v[i].colour[1] = v[i].colour[2] = 215;
    v[i].colour[3] = alpha;
    v[i].u = kUV[i][0], v[i].v = kUV[i][1];
  }
  int zWrite = 1, zTest = 1, vertexAlpha = 0;
  // The three states are read first and put back at the end, whether or not the batch could be
  // started.
  RwGetRenderState(kRsZWrite, &zWrite);
  RwGetRenderState(kRsZTest, &zTest);
  RwGetRenderState(kRsVertexAlpha, &vertexAlpha);
  RwSetRenderStateRaster(RwGetTextureRaster(texture.Get()));
  RwSetRenderState(kRsZWrite, 0);
  // Without the depth test the card shows over scenery that stands between it and the camera.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  static const uint16_t kIndices[6] = {2, 1, 0, 0, 2, 3};
  if (RwIm3DBeginBatch(v, 4, nullptr, kIm3DTextured)) {
    RwIm3DDrawIndexed(kIm3DTriList, kIndices, 6, 0);
    RwIm3DEndBatch();
  }
  RwSetRenderState(kRsZWrite, zWrite);
  RwSetRenderState(kRsZTest, zTest);
  RwSetRenderState(kRsVertexAlpha, vertexAlpha);
}

// Kept apart from Render, which handles the input and the flat text, because the card is geometry
// in the world.
void Draw2DSigns() {
  if (HUD2DSigns* signs = HUDManager::Get<HUD2DSigns>(kHud2DSigns)) signs->DrawCard();
}
