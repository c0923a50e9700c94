/*
 * Runs and draws script-driven 2D arcade games. Start silences the ambience and makes the noise
 * raster; scripts then fill texture and sound tables and add layers of sprites to the screen. A
 * frame's Update moves sprites, tests overlaps and calls the scripts back, going from sprites to
 * their layer and last to the screen, unless a dialog is open. Render draws the background, the
 * layers in list order, queued texts and side borders, with optional noise on top. Layers belong
 * to the screen, and script callbacks must be released by hand because their slots have no
 * destructor.
 */
#include "minigames/arcade/mg_arcade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/core/memory_heap.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "app/core/preferences.h"
#include "audio/bank_manager.h"
#include "audio/emitter_queue.h"
#include "frontend/font.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_draw.h"
#include "platform/log.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

namespace {
constexpr int32_t kButtonSelect = 7;
constexpr int32_t kButtonBack = 8;
constexpr int32_t kBlendOne = 2;
constexpr int32_t kBlendSrcAlpha = 5;
constexpr int32_t kBlendInvSrcAlpha = 6;
constexpr int32_t kFilterPoint = 1;
constexpr int32_t kAddressWrap = 1;
constexpr int32_t kTextureRaster = 4;
constexpr float kScreenW = 640.0f;
constexpr float kScreenH = 480.0f;

// Shared by the whole file rather than held by an MGArcade: Start makes it when it is null, and
// FreeTablesAndRaster destroys it and sets it back to null.
RwRasterImage* g_noise = nullptr;

// The comparisons are strict, so a box that just touches a screen edge still counts as on screen.
bool OffScreen(float left, float top, float right, float bottom) {
  return left > kScreenW || top > kScreenH || right < 0.0f || bottom < 0.0f;
}

void SetBlend(int32_t src, int32_t dst) {
  RwSetRenderState(kRsSrcBlend, src);
  RwSetRenderState(kRsDestBlend, dst);
}

// Lets the drawing code keep the default style's font when a script names a slot that is out of
// range or has no texture.
bool FontLoaded(int32_t font) {
  return font >= 0 && font < kFontSlotCount && CTextFont::Slot(font).texture;
}

// In these two languages sprite text is drawn at a set size instead of being scaled with its
// sprite.
bool FixedTextSizes() {
  const int32_t language = CPreferences::s_record.textLanguage;
  return language == kLanguageRussian || language == kLanguageJapanese;
}

// Centre of a sprite's image in layer units.
void SpriteCentre(const MGArcadeSprite& s, float* x, float* y) {
  *x = s.posX + s.offsetX * s.scaleX + s.width * s.scaleX * 0.5f;
  *y = s.posY + s.offsetY * s.scaleY + s.height * s.scaleY * 0.5f;
}

// A collY of 0 marks a circle, whose radius follows the larger of the two scales: collX 16 at
// scales 1 and 2 gives 16 * 2 * 0.5 = 16. Boxes scale each axis on its own.
void HalfExtents(const MGArcadeSprite& s, float* hx, float* hy) {
  if (s.collY != 0.0f) {
    *hx = s.collX * s.scaleX * 0.5f;
    *hy = s.collY * s.scaleY * 0.5f;
  } else {
    *hx = *hy = s.collX * std::max(s.scaleX, s.scaleY) * 0.5f;
  }
}

// Rewrites the raster with random grey texels. Without scan lines the alpha equals the grey; with
// them it depends on the row. A missing raster or a failed lock leaves everything as it was.
void FillNoise(bool scanLines) {
  int32_t pitch = 0;
  uint8_t* pixels = g_noise ? RwRasterLock(g_noise, &pitch) : nullptr;
  if (!pixels) return;
  for (int32_t y = 0; y < kArcadeNoiseSize; ++y) {
    // The pitch is in bytes and may be wider than 64 texels of 4 bytes, so rows are stepped by it
    // and not by the width.
    uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int32_t x = 0; x < kArcadeNoiseSize; ++x) {
      uint8_t* texel = row + x * 4;
      const auto grey = static_cast<uint8_t>(RandomInt15());
      if (!scanLines) {
        texel[0] = texel[1] = texel[2] = texel[3] = grey;
        continue;
      }
      texel[0] = texel[1] = texel[2] = grey;
      // Even rows get an alpha of 31 to 34 and odd rows 0 to 3, which makes faint horizontal lines
      // with a little flicker.
      texel[3] = static_cast<uint8_t>((y % 2 == 0 ? 31 : 0) + (RandomInt15() & 3));
    }
  }
  RwRasterUnlock(g_noise);
}
}  // namespace

RwRasterImage* ArcadeNoiseRaster() { return g_noise; }

// A negative scoreChar copies the whole name and 0 upward picks one letter. A scoreChar past the
// last initial, like a failed lookup, leaves the output empty, because it is cleared first and the
// lookup writes to a local buffer.
void ArcadeScoreNameText(const MGArcadeSprite& s, char16_t out[kHighScoreInitials + 1]) {
  char16_t name[kHighScoreInitials + 1] = {};
  std::fill(out, out + kHighScoreInitials + 1, u'\0');
  if (s.scoreGame < 0 || !GetHighScoreEntry(s.scoreGame, s.scorePlace, nullptr, name)) return;
  if (s.scoreChar < 0)
    std::copy(name, name + kHighScoreInitials + 1, out);
  else if (s.scoreChar < kHighScoreInitials)
    out[0] = name[s.scoreChar];
}

// Single dots pass but two in a row do not, so "a.b" is accepted and "a..b" refused. Reading p[1]
// stays inside the string, since p[0] is not the terminator. Null and empty names are refused too.
bool ArcadeAssetNameSafe(const char* name) {
  if (!name || !name[0]) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':' || (p[0] == '.' && p[1] == '.')) return false;
  return true;
}

void ArcadeCallback::Call(const float* args, int32_t count, bool asItsScript) const {
  // The call may replace this very slot; what it calls is taken first.
  const auto fn = call;
  void* const d = data;
  if (fn) fn(d, args, count, asItsScript);
}

// The slot is emptied before the release function runs, so code reached from it finds nothing set
// here. A second Release then does nothing, which lets the teardown paths overlap.
void ArcadeCallback::Release() {
  const auto fn = release;
  void* const d = data;
  *this = ArcadeCallback{};
  if (fn) fn(d);
}

// The offset of minus half the size puts the image's centre on the position at any scale: a width
// of 32 gives offsetX -16, and -16 + 32 * 0.5 is 0. A height of 0 would leave a circle as the
// collision shape, not a box.
void MGArcadeSprite::SetSize(float w, float h) {
  width = w;
  height = h;
  offsetX = -w * 0.5f;
  offsetY = -h * 0.5f;
  collX = w;
  collY = h;
}

// Velocity is advanced before position, so the position uses the new velocity. From rest, an
// acceleration of 10 over 0.1 s gives a velocity of 1 and a move of 0.1 in that same step.
void MGArcadeSprite::Integrate(float dt) {
  velX += accX * dt;
  velY += accY * dt;
  posX += velX * dt;
  posY += velY * dt;
  rotation += rotSpeed * dt;
  scaleX += scaleSpeedX * dt;
  scaleY += scaleSpeedY * dt;
}

namespace {
// What the overlap test reads of a sprite: its centre, and its radius as a
// circle or half-extents as a box (a circle's being the square around it).
struct CollisionShape {
  float cx, cy, hx, hy, radius;
  bool circle;
};

CollisionShape ShapeOf(const MGArcadeSprite& s) {
  CollisionShape c{};
  SpriteCentre(s, &c.cx, &c.cy);
  HalfExtents(s, &c.hx, &c.hy);
  c.circle = s.collY == 0.0f;
  c.radius = c.hx;
  return c;
}

// Circles compare squared distances, which needs no square root: radii 8 and 8 with centres 16
// apart give 256 >= 256, a hit. For a box against a circle the square around the circle is used,
// so a corner can hit where the round shape would not.
bool ShapesOverlap(const CollisionShape& a, const CollisionShape& b) {
  if (a.circle && b.circle) {
    const float dx = b.cx - a.cx, dy = b.cy - a.cy;
    return (a.radius + b.radius) * (a.radius + b.radius) >= dx * dx + dy * dy;
  }
  return !(a.cx + a.hx < b.cx - b.hx || b.cx + b.hx < a.cx - a.hx || a.cy + a.hy < b.cy - b.hy ||
           b.cy + b.hy < a.cy - a.hy);
}
}  // namespace

bool ArcadeSpritesOverlap(const MGArcadeSprite& a, const MGArcadeSprite& b) {
  return ShapesOverlap(ShapeOf(a), ShapeOf(b));
}

// Callback slots do not release themselves. All 200 sprites are walked, not just the live ones,
// because Sprite() hands out slots beyond the count and a script may have set callbacks there.
MGArcadeLayer::~MGArcadeLayer() {
  update.Release();
  for (MGArcadeSprite& s : sprites) {
    s.update.Release();
    s.collision.Release();
  }
}

// Live sprites are always the slots below count, and the slot is not reset here: values set
// earlier through Sprite() stay. A default sprite is invisible, yet it moves and takes part in
// overlap tests from now on.
int32_t MGArcadeLayer::AddSprite() {
  if (count >= kArcadeSprites) return -1;
  return count++;
}

MGArcadeSprite* MGArcadeLayer::Sprite(int32_t index) {
  return index >= 0 && index < kArcadeSprites ? &sprites[index] : nullptr;
}

// Sprites are handled one at a time: sprite i moves, its overlaps are reported, then its update
// call runs. Those after i have not moved yet this frame, so i is tested against their positions
// from before their step.
void MGArcadeLayer::Update(float dt) {
  const auto layerId = static_cast<float>(id);
  // The shapes of the live sprites as they stand; any script call may move,
  // resize or add sprites, after which they are taken again when next needed.
  CollisionShape shapes[kArcadeSprites];
  // Starting stale delays the work until a sprite with a collision callback needs the shapes; a
  // layer without such callbacks never computes them.
  bool stale = true;
  const auto refresh = [&] {
    for (int32_t k = 0; k < count; ++k) shapes[k] = ShapeOf(sprites[k]);
    stale = false;
  };
  // A callback may add sprites; the count is read again each turn.
  for (int32_t i = 0; i < count; ++i) {
    // The sprites are a fixed array inside the layer, so this reference stays valid when a
    // callback adds more.
    MGArcadeSprite& s = sprites[i];
    s.Integrate(dt);
    // Only sprite i has moved since the shapes were taken, so one entry is enough to bring them up
    // to date.
    if (!stale) shapes[i] = ShapeOf(s);
    // The callback is checked again on each turn because the call itself may clear it. A pair is
    // reported once from each side that has a callback, so if sprites 2 and 5 both have one, each
    // can be called for the other.
    for (int32_t j = 0; j < count && s.collision.IsSet(); ++j) {
      if (stale) refresh();
      if (j == i || !ShapesOverlap(shapes[i], shapes[j])) continue;
      // Script arguments are plain floats, so layer ids and sprite indices are passed as floats:
      // own layer and sprite first, then the other's.
      const float args[4] = {layerId, float(i), layerId, float(j)};
      s.collision.Call(args, 4, true);
      stale = true;
    }
    if (s.update.IsSet()) {
      const float args[3] = {dt, layerId, float(i)};
      s.update.Call(args, 3, true);
      stale = true;
    }
  }
  if (update.IsSet()) {
    const float args[2] = {dt, layerId};
    update.Call(args, 2, true);
  }
}

MGArcadeScreen::~MGArcadeScreen() {
  FreeLayers();
  update.Release();
}

// Only the horizontal scale changes. At a scale of 0.75, left is 320 - 240 = 80, width 480 and
// right 560, while the centre stays at 320. Both Update and Render call this, so script code and
// drawing see the current display mode.
void MGArcadeScreen::Layout() {
  pixelsY = 1.0f;
  pixelsX = MGWideScreen() ? MGScaleX() : 1.0f;
  left = 320.0f - 320.0f * pixelsX;
  top = 0.0f;
  width = kScreenW * pixelsX;
  height = kScreenH;
  right = left + width;
  bottom = kScreenH;
  centreX = left + width * 0.5f;
  centreY = 240.0f;
}

// The layer must come from new, since FreeLayers deletes it. Adding at the tail keeps list order
// equal to drawing order, so later layers cover earlier ones. The largest id is searched for
// instead of counting layers.
int32_t MGArcadeScreen::AddLayer(MGArcadeLayer* layer) {
  layer->next = nullptr;
  if (!layers) {
    layer->id = 0;
    layers = layer;
    return 0;
  }
  int32_t largest = layers->id;
  MGArcadeLayer* tail = layers;
  for (MGArcadeLayer* l = layers; l; l = l->next) {
    largest = std::max(largest, l->id);
    tail = l;
  }
  layer->id = largest + 1;
  tail->next = layer;
  return layer->id;
}

MGArcadeLayer* MGArcadeScreen::FindLayer(int32_t id) const {
  for (MGArcadeLayer* l = layers; l; l = l->next)
    if (l->id == id) return l;
  return nullptr;
}

int32_t MGArcadeScreen::LayerCount() const {
  int32_t n = 0;
  for (const MGArcadeLayer* l = layers; l; l = l->next) ++n;
  return n;
}

// The key is copied into a buffer of 16 characters, so the caller's string need not outlive the
// call.
bool MGArcadeScreen::QueueText(float x, float y, const char* key, float p1, float p2) {
  if (textCount >= kArcadeTexts) return false;
  MGArcadeText& t = texts[textCount++];
  MGCopyKey(t.key, key, kArcadeKeySize);
  t.x = x;
  t.y = y;
  t.paramCount = 2;
  t.params[0] = p1;
  t.params[1] = p2;
  return true;
}

void MGArcadeScreen::Update(float dt) {
  // Layers are only freed with the screen, so the walk survives callbacks
  // that append more.
  for (MGArcadeLayer* l = layers; l; l = l->next) l->Update(dt);
  // The screen's callback runs after all layers, and unlike the sprite and layer callbacks it is
  // called with asItsScript false.
  if (update.IsSet()) update.Call(&dt, 1, false);
}

void MGArcadeScreen::FreeLayers() {
  while (layers) {
    // The link is read before the delete, as it lives inside the layer being freed.
    MGArcadeLayer* next = layers->next;
    delete layers;
    layers = next;
  }
}

MGArcade::MGArcade() {
  category = kMinigameOther;
  kind = 15;
}

// Works whether or not End ran: each release step checks what is still held. The screen's own
// destructor then finds no layers and an empty callback.
MGArcade::~MGArcade() {
  FreeTablesAndRaster();
  screen.FreeLayers();
  screen.update.Release();
}

void MGArcade::FreeTablesAndRaster() {
  if (g_noise) RwDestroyRaster(g_noise);
  g_noise = nullptr;
  // The ambience is let go only if this object stopped it, so destroying an arcade that never
  // started leaves the sound state alone.
  if (ambiencesStopped_) {
    cSNDAmbienceManager::Get().StopAmbiences(false);
    Emitters().HoldStopped(false);
  }
  ambiencesStopped_ = false;
  ReleaseArcadeTextures();
  ReleaseArcadeSounds();
}

// Drawing of the game stays off until hudEnabled is set elsewhere, and leaving asks for
// confirmation by default. Running without the noise raster is allowed; RenderNoise then draws
// nothing.
void MGArcade::Start() {
  active = 1;
  hudEnabled = 0;
  cancelConfirm = 1;
  cSNDAmbienceManager::Get().StopAmbiences(true);
  Emitters().HoldStopped(true);
  ambiencesStopped_ = true;
  if (!g_noise)
    g_noise =
        RwCreateRaster(kArcadeNoiseSize, kArcadeNoiseSize, 32, kTextureRaster | kRasterDynamicFlag);
  if (!g_noise) plat::Log("arcade: the noise raster cannot be made; the overlay stays off");
  FillNoise(false);
}

// Textures, sounds and the raster go here, but the layers and their script callbacks stay until
// the object is destroyed.
void MGArcade::End() {
  FreeTablesAndRaster();
  active = 0;
  hudEnabled = 0;
  ReleaseTextures();
  ReleaseSounds();
}

// The textures are released before the dictionary slot they were found in. Setting the pointer,
// count and slot back to their empty values makes a repeated call harmless.
void MGArcade::ReleaseArcadeTextures() {
  if (arcadeTextures) {
    for (int32_t i = 0; i < arcadeTextureCount; ++i)
      if (arcadeTextures[i]) RwReleaseTexture(arcadeTextures[i]);
    delete[] arcadeTextures;
    arcadeTextures = nullptr;
  }
  arcadeTextureCount = 0;
  if (arcadeTextureSlot >= 0) {
    if (CTxdStore::GetNumRefs(arcadeTextureSlot) > 0) CTxdStore::DropSlotRef(arcadeTextureSlot);
    CTxdStore::DeleteSlot(arcadeTextureSlot);
    arcadeTextureSlot = -1;
  }
}

void MGArcade::ReleaseArcadeSounds() {
  // The held bank is tracked apart from arcadeSoundBank because 0 is a valid bank index there as
  // well as its empty value; heldBank_ uses -1 for none.
  if (heldBank_ >= 0) BankManager().UnloadManualBank(heldBank_, true, false);
  heldBank_ = -1;
  delete[] arcadeSounds;
  arcadeSounds = nullptr;
  arcadeSoundCount = 0;
  arcadeSoundBank = 0;
}

void MGArcade::LoadTextures(const char* name) {
  // The old set must go first: each load uses the same slot name, so the slot found below would
  // otherwise be the one still in use.
  ReleaseArcadeTextures();
  // The name becomes part of a path: it names a file of the arcade folder only.
  if (!ArcadeAssetNameSafe(name)) {
    plat::Log("arcade: texture dictionary name \"%s\" refused", name ? name : "");
    return;
  }
  ScopedMemoryTag tag(MemoryTagName::kStreaming);
  const int32_t slot = CTxdStore::FindOrAddSlot("agscrtex");
  if (slot < 0) {
    plat::Log("arcade: no texture-dictionary slot is free for \"%s\"", name ? name : "");
    return;
  }
  char path[96];
  std::snprintf(path, sizeof path, "TXD\\Arcade\\%s.nft", name ? name : "");
  if (!CTxdStore::LoadSlotFile(slot, path))
    plat::Log("arcade: the texture dictionary \"%s\" is not loaded", path);
  CTxdStore::AddSlotRef(slot);
  arcadeTextureSlot = slot;
  arcadeTextures = new (std::nothrow) NiTexture*[kArcadeTextures]();
  // Without a table no texture could be handed out, so the slot just taken is given back and the
  // state returns to empty.
  if (!arcadeTextures) {
    CTxdStore::DropSlotRef(slot);
    CTxdStore::DeleteSlot(slot);
    arcadeTextureSlot = -1;
  }
}

// Returns the table index that sprites, layers and borders store, or -1 when nothing is loaded,
// the table is full or the name is not found. Asking again for a name takes a new entry, unlike
// GetSoundId.
int32_t MGArcade::GetTextureId(const char* name, const char* maskName) {
  if (!arcadeTextures || arcadeTextureSlot < 0 || !name) return -1;
  if (arcadeTextureCount >= arcadeTextureCapacity) return -1;
  // The store finds by name alone; the mask is the dictionary's business.
  (void)maskName;
  // The lookup searches the current dictionary, which is shared state, so the previous one is put
  // back before any return that follows.
  CTxdStore::SaveCurrent();
  CTxdStore::MakeCurrent(arcadeTextureSlot);
  NiTexture* texture = RwFindTexture(name);
  CTxdStore::RestoreCurrent();
  if (!texture) return -1;
  arcadeTextures[arcadeTextureCount] = texture;
  return arcadeTextureCount++;
}

void MGArcade::LoadSounds(const char* name) {
  ReleaseArcadeSounds();
  if (!ArcadeAssetNameSafe(name)) {
    plat::Log("arcade: sound bank name \"%s\" refused", name ? name : "");
    return;
  }
  char file[96];
  std::snprintf(file, sizeof file, "MINIGAME\\%s.bnk", name ? name : "");
  const int32_t bank = BankManager().FindBankByFileName(file);
  if (bank >= 0) {
    BankManager().LoadManualBank(bank, true, false);
    heldBank_ = bank;
    arcadeSoundBank = bank;
  } else {
    plat::Log("arcade: no sound bank is named \"%s\"", file);
  }
  arcadeSounds = new (std::nothrow) int32_t[kArcadeSounds]();
  if (!arcadeSounds) arcadeSoundBank = 0;
}

// Repeated requests return the index already given, so a script can ask for the same sound many
// times without filling the table.
int32_t MGArcade::GetSoundId(const char* name) {
  if (!name || !arcadeSounds) return -1;
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  for (int32_t i = 0; i < arcadeSoundCount; ++i)
    if (arcadeSounds[i] == id) return i;
  if (arcadeSoundCount >= arcadeSoundCapacity) return -1;
  arcadeSounds[arcadeSoundCount] = id;
  return arcadeSoundCount++;
}

NiTexture* MGArcade::ArcadeTexture(int32_t index) const {
  return arcadeTextures && index >= 0 && index < arcadeTextureCount ? arcadeTextures[index]
                                                                    : nullptr;
}

int32_t MGArcade::ArcadeSoundAt(int32_t index) const {
  return arcadeSounds && index >= 0 && index < arcadeSoundCount ? arcadeSounds[index] : -1;
}

// The layout is refreshed even while a dialog is open. An open dialog of style 1, the quit
// question asked below, takes the whole frame, and its result 2 ends the game. Other open dialogs
// simply pause the game. The back button also uses up its frame, so no script runs in it.
void MGArcade::Update() {
  if (!active) return;
  screen.Layout();
  if (dialog.open && dialog.style == 1) {
    if (dialog.Update() == 2) active = 0;
    return;
  }
  if (OpenDialogCount() > 0) return;
  if (MGButtonPressed(kButtonBack)) {
    if (cancelConfirm)
      dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonSelect, kButtonBack);
    else
      active = 0;
    return;
  }
  // While callbacks run the framework keeps this object alive.
  ++inCallbacks;
  screen.Update(MinigameFrameSeconds());
  --inCallbacks;
}

// An open dialog replaces the game picture entirely. The blend, depth and filter states are set
// before the hudEnabled check, so they are changed even when the game draws nothing.
void MGArcade::Render() {
  if (dialog.open) {
    dialog.Render();
    return;
  }
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
  RwSetRenderState(kRsTextureFilterMode, kFilterPoint);
  if (!hudEnabled) return;
  RenderScreen();
  if (rasterEffect) RenderNoise();
}

void MGArcade::RenderScreen() {
  screen.Layout();
  MGFillBox(screen.left, screen.top, screen.right, screen.bottom, screen.background);
  for (const MGArcadeLayer* l = screen.layers; l; l = l->next) RenderLayer(*l);
  RenderTexts();
  // The queue is emptied once drawn, so a script must queue a text again for each frame it should
  // appear in.
  screen.textCount = 0;
  // Drawn last so that the borders cover sprites and texts reaching past the play area's sides.
  RenderBorders();
}

// The layer's scale affects its contents but not its own position. With pixelsX 0.75, posX 100 and
// scaleX 2, the origin is 320 + 75 = 395 and a layer unit is 1.5 pixels wide.
ArcadeLayerFrame ArcadeLayerFrameOf(const MGArcadeScreen& screen, const MGArcadeLayer& layer) {
  ArcadeLayerFrame f;
  f.pixelsX = screen.pixelsX * layer.scaleX;
  f.pixelsY = screen.pixelsY * layer.scaleY;
  f.originX = screen.centreX + layer.posX * screen.pixelsX;
  f.originY = screen.centreY + layer.posY * screen.pixelsY;
  return f;
}

void MGArcade::RenderLayer(const MGArcadeLayer& layer) {
  const ArcadeLayerFrame f = ArcadeLayerFrameOf(screen, layer);
  const float lsx = f.pixelsX, lsy = f.pixelsY, ox = f.originX, oy = f.originY;
  const float left = ox + layer.offsetX * lsx;
  const float top = oy + layer.offsetY * lsy;
  const float right = left + layer.width * lsx;
  const float bottom = top + layer.height * lsy;
  // This skips the sprites as well, even ones placed outside the layer's box that would be
  // visible.
  if (OffScreen(left, top, right, bottom)) return;
  if (NiTexture* t = ArcadeTexture(layer.texture))
    MGTextureBox(left, top, right, bottom, t, layer.colour);
  else
    MGFillBox(left, top, right, bottom, layer.colour);
  for (int32_t i = 0; i < layer.count; ++i) RenderSprite(layer.sprites[i], ox, oy, lsx, lsy);
}

void MGArcade::RenderSprite(const MGArcadeSprite& s, float ox, float oy, float lsx, float lsy) {
  if (!s.visible) return;
  // Additive sprites add their colour to what is already drawn. The normal blend is set back at
  // the end, as the drawing that follows relies on it.
  if (s.additive) SetBlend(kBlendOne, kBlendOne);
  const float px = ox + s.posX * lsx;
  const float py = oy + s.posY * lsy;
  const float w = s.scaleX * lsx;
  const float h = s.scaleY * lsy;
  if (s.IsText()) {
    CTextFont::SetDefaultStyle();
    if (FontLoaded(s.font)) CTextFont::SetFont(s.font);
    if (FixedTextSizes())
      CTextFont::SetSize(2);
    else
      CTextFont::SetScaleXY(w, w);
    char16_t text[kMGTextCapacity] = {};
    if (s.scoreGame >= 0) {
      ArcadeScoreNameText(s, text);
    } else {
      for (int32_t p = 0; p < s.textParamCount && p < 2; ++p)
        CTextFont::PushNumberParam(s.textParams[p]);
      MGExpandKey(s.textKey, text, kMGTextCapacity);
    }
    MGPrintText(px + s.offsetX * w, py + s.offsetY * h, text, s.colour);
    // Drawing the text at once keeps it in order with the sprites around it and under this
    // sprite's blend mode.
    CTextFont::DrawQueuedText();
  } else {
    NiTexture* texture = ArcadeTexture(s.texture);
    // Flipping swaps the texture coordinates and leaves the corners alone, so a flipped sprite
    // keeps its place.
    const CUVPair uv0{s.flipX ? 1.0f : 0.0f, s.flipY ? 1.0f : 0.0f};
    const CUVPair uv1{s.flipX ? 0.0f : 1.0f, s.flipY ? 0.0f : 1.0f};
    if (s.rotation == 0.0f) {
      const float x0 = px + s.offsetX * w, y0 = py + s.offsetY * h;
      const float x1 = x0 + s.width * w, y1 = y0 + s.height * h;
      if (!OffScreen(x0, y0, x1, y1)) {
        if (texture)
          DrawTexturedBox(x0, y0, x1, y1, texture, s.colour, uv0, uv1);
        else
          MGFillBox(x0, y0, x1, y1, s.colour);
      }
    } else {
      // Corners are turned around the sprite's position in layer units, and the pixel scale is
      // applied afterwards, so a turned sprite is narrowed in 16:9 just like the rest. They run
      // top left, top right, bottom left, bottom right.
      const float ax = s.offsetX * s.scaleX, ay = s.offsetY * s.scaleY;
      const float bx = ax + s.width * s.scaleX, cy = ay + s.height * s.scaleY;
      const float cx[4] = {ax, bx, ax, bx};
      const float cyy[4] = {ay, ay, cy, cy};
      const float c = std::cos(s.rotation), sn = std::sin(s.rotation);
      float qx[4], qy[4];
      // The turned corners' bounding box serves the off-screen test; the extreme start values make
      // the first corner set all four limits.
      float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
      for (int32_t k = 0; k < 4; ++k) {
        qx[k] = px + (cx[k] * c - cyy[k] * sn) * lsx;
        qy[k] = py + (cx[k] * sn + cyy[k] * c) * lsy;
        minX = std::min(minX, qx[k]);
        maxX = std::max(maxX, qx[k]);
        minY = std::min(minY, qy[k]);
        maxY = std::max(maxY, qy[k]);
      }
      if (!OffScreen(minX, minY, maxX, maxY)) {
        if (texture)
          DrawTexturedQuad(qx[0], qy[0], qx[1], qy[1], qx[2], qy[2], qx[3], qy[3], texture,
                           s.colour, uv0, uv1);
        else
          DrawColouredQuad(qx[0], qy[0], qx[1], qy[1], qx[2], qy[2], qx[3], qy[3], s.colour);
      }
    }
  }
  if (s.additive) SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
}

void MGArcade::RenderTexts() {
  for (int32_t i = 0; i < screen.textCount && i < kArcadeTexts; ++i) {
    const MGArcadeText& t = screen.texts[i];
    CTextFont::SetDefaultStyle();
    if (FontLoaded(screen.font)) CTextFont::SetFont(screen.font);
    CTextFont::SetScaleXY(screen.fontScale * screen.pixelsX, screen.fontScale * screen.pixelsY);
    // Both numbers are pushed before the key is printed, in order, for the text to use as its
    // parameters.
    CTextFont::PushNumberParam(t.params[0]);
    CTextFont::PushNumberParam(t.params[1]);
    MGPrintKey(screen.centreX + t.x * screen.pixelsX, screen.centreY + t.y * screen.pixelsY, t.key,
               CColourRGBA{128, 128, 128, 255});
  }
}

void MGArcade::RenderBorders() {
  // Borders are drawn only where the layout leaves a gap, so nothing is drawn when the play area
  // fills the full 640 units.
  if (screen.left > 0.0f) {
    if (NiTexture* t = ArcadeTexture(screen.leftBorder))
      MGTextureBox(0.0f, 0.0f, screen.left, kScreenH, t, screen.border);
    else
      MGFillBox(0.0f, 0.0f, screen.left, kScreenH, screen.border);
  }
  if (screen.right < kScreenW) {
    if (NiTexture* t = ArcadeTexture(screen.rightBorder))
      MGTextureBox(screen.right, 0.0f, kScreenW, kScreenH, t, screen.border);
    else
      MGFillBox(screen.right, 0.0f, kScreenW, kScreenH, screen.border);
  }
}

void MGArcade::RenderNoise() {
  if (!g_noise || !g_noise->texture) return;
  // New noise is made on each drawing, which makes the pattern flicker.
  FillNoise(true);
  SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
  RwSetRenderState(kRsTextureFilterMode, kFilterPoint);
  // The pattern repeats by wrapping; whatever draws next keeps its addressing.
  int32_t addressing = 0;
  RwGetRenderState(kRsTextureMode, &addressing);
  RwSetRenderState(kRsTextureMode, kAddressWrap);
  // The 64-texel raster repeats 160 / 64 = 2.5 times across and 224 / 64 = 3.5 times down, so a
  // texel covers about 4 by 2 units. Coordinates above 1 depend on the wrap mode set just before.
  const float uMax = 160.0f / kArcadeNoiseSize, vMax = 224.0f / kArcadeNoiseSize;
  DrawTexturedQuad(0.0f, 0.0f, 639.0f, 0.0f, 0.0f, 447.0f, 639.0f, 447.0f, g_noise->texture,
                   CColourRGBA{64, 64, 64, 255}, CUVPair{0.0f, 0.0f}, CUVPair{uMax, vMax});
  RwSetRenderState(kRsTextureMode, addressing);
}
