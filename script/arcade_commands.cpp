// The arcade cabinets' commands: the script builds and runs its game on the
// sprite engine through them. Every command works on a current arcade game
// only; without one, or naming a layer id no layer has or a sprite index
// that is not live, a command logs the fault, changes nothing and answers
// -1, 0 or false.
#include "script/arcade_commands.h"

#include <cmath>
#include <cstdint>

#include "app/core/memory_heap.h"
#include "minigames/arcade/mg_arcade.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "script/script_binding.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// A stored script function as the engine holds it. A call may let go of the
// very function it runs; the record then outlives the call.
struct ArcadeCallbackData {
  CScriptCallbackRef ref;
  // Calls now running on this record; above 1 when the function is entered again from inside
  // itself.
  int32_t calling = 0;
  // Set when the record is let go during a call; the last call to return then deletes it.
  bool released = false;
};

// Carries the arguments through an untyped pointer to PushArgs. The values are borrowed and the
// pack lives on CallArcadeCallback's stack, so neither may be kept.
struct ArgPack {
  const float* values;
  int32_t count;
};

void PushArgs(lua_State* L, void* p) {
  const auto* a = static_cast<const ArgPack*>(p);
  for (int32_t i = 0; i < a->count; ++i) LuaPushFloat(L, a->values[i]);
}

// The function's own script is made current for every call (the screen's
// too), so a script's commands inside see themselves as that script.
void CallArcadeCallback(void* d, const float* args, int32_t count, bool /*asItsScript*/) {
  auto* data = static_cast<ArcadeCallbackData*>(d);
  ArgPack pack{args, count};
  // The count goes up before the script runs. If an update function replaces itself,
  // ReleaseArcadeCallback finds calling at 1 and only marks the record; once the script returns,
  // the count falls to 0 and the record is deleted. Deleting it any earlier would leave the
  // decrement writing to freed memory.
  ++data->calling;
  LuaCallCallback(&data->ref, PushArgs, &pack, count);
  --data->calling;
  if (data->released && data->calling == 0) delete data;
}

// Lets go of the script reference at once, but leaves the record to CallArcadeCallback while a
// call is running. The holder must not use the data again after this.
void ReleaseArcadeCallback(void* d) {
  auto* data = static_cast<ArcadeCallbackData*>(d);
  data->ref.Release();
  if (data->calling > 0)
    data->released = true;
  else
    delete data;
}

// Replaces the slot's function with the argument's when it is a function;
// anything else leaves the slot as it was.
void StoreFunction(lua_State* L, int i, ArcadeCallback* slot) {
  if (LuaGetArgCount(L) <= i || !LuaIsFunction(L, i)) return;
  auto* data = new ArcadeCallbackData;
  // The new reference is stored before the old function is released. From the assignment on, the
  // slot holds the record together with the function that frees it.
  LuaStoreCallback(L, i, &data->ref);
  slot->Release();
  *slot = ArcadeCallback{CallArcadeCallback, ReleaseArcadeCallback, data};
}

// The handler's name without its prefix, for the log.
const char* Name(const char* handler) { return handler + sizeof "ScriptCmd_" - 1; }

// The kind is checked before the cast, which is valid for an arcade game only. Commands pass their
// own __func__, because Name skips the ten characters of the prefix without checking:
// ScriptCmd_MGArcade_SetFont is logged as MGArcade_SetFont.
MGArcade* Arcade(const char* handler) {
  Minigame* m = GetCurrentMinigame();
  if (m && m->kind == kMinigameArcade) return static_cast<MGArcade*>(m);
  plat::Log("%s: no arcade game is current; refused", Name(handler));
  return nullptr;
}

// Looks for the game first and the layer second, so a refused call logs one line, naming the first
// thing that was wrong.
MGArcadeLayer* LayerArg(lua_State* L, int i, const char* handler) {
  MGArcade* a = Arcade(handler);
  if (!a) return nullptr;
  const int32_t id = LuaGetInt(L, i);
  MGArcadeLayer* layer = a->screen.FindLayer(id);
  if (!layer) plat::Log("%s: no arcade layer has id %d; refused", Name(handler), id);
  return layer;
}

// A live sprite of the layer named at argument i, its index at i + 1.
MGArcadeSprite* SpriteArg(lua_State* L, int i, const char* handler) {
  MGArcadeLayer* layer = LayerArg(L, i, handler);
  if (!layer) return nullptr;
  const int32_t index = LuaGetInt(L, i + 1);
  // Only the first count entries are live: with a count of 3, indexes 0 to 2 are accepted, while 3
  // and -1 are refused.
  if (index >= 0 && index < layer->count) return &layer->sprites[index];
  plat::Log("%s: arcade layer %d has no live sprite %d; refused", Name(handler), layer->id, index);
  return nullptr;
}

int PushMinusOne(lua_State* L) {
  LuaPushInt(L, -1);
  return 1;
}

// Keeps the low eight bits, so a value out of range wraps and is not clamped: 256 becomes 0, 300
// becomes 44 and -1 becomes 255.
uint8_t Component(lua_State* L, int i) { return static_cast<uint8_t>(LuaGetInt(L, i) & 0xFF); }

CColourRGBA ColourArgs(lua_State* L, int i) {
  return CColourRGBA{Component(L, i), Component(L, i + 1), Component(L, i + 2),
                     Component(L, i + 3)};
}

// Null stands for an argument that is missing or not a string. Callers pass it on unchecked, so
// whatever takes the result must accept null.
const char* OptionalString(lua_State* L, int i) {
  return LuaGetArgCount(L) > i && LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
}

int PushPair(lua_State* L, float x, float y) {
  LuaPushFloat(L, x);
  LuaPushFloat(L, y);
  return 2;
}

float Degrees(float radians) { return radians * 180.0f / kPi; }
}  // namespace

// --- Assets and screen --------------------------------------------------------
int ScriptCmd_MGArcade_LoadTextures(lua_State* L) {
  if (MGArcade* a = Arcade(__func__)) a->LoadTextures(OptionalString(L, 0));
  return 0;
}

int ScriptCmd_MGArcade_GetTextureID(lua_State* L) {
  MGArcade* a = Arcade(__func__);
  LuaPushInt(L, a ? a->GetTextureId(OptionalString(L, 0), OptionalString(L, 1)) : -1);
  return 1;
}

int ScriptCmd_MGArcade_LoadSounds(lua_State* L) {
  if (MGArcade* a = Arcade(__func__)) a->LoadSounds(OptionalString(L, 0));
  return 0;
}

int ScriptCmd_MGArcade_GetSoundID(lua_State* L) {
  MGArcade* a = Arcade(__func__);
  LuaPushInt(L, a ? a->GetSoundId(OptionalString(L, 0)) : -1);
  return 1;
}

int ScriptCmd_MGArcade_InitScreen(lua_State* L) {
  MGArcade* a = Arcade(__func__);
  if (!a) return 0;
  MGArcadeScreen& s = a->screen;
  // Scripts give three components here; alpha is fixed at 255.
  s.background = CColourRGBA{Component(L, 0), Component(L, 1), Component(L, 2), 255};
  const int n = LuaGetArgCount(L);
  // Borders left out keep their present values, and so does the update function, so a later call
  // with fewer arguments changes only what it names.
  if (n > 3) s.leftBorder = LuaGetInt(L, 3);
  if (n > 4) s.rightBorder = LuaGetInt(L, 4);
  StoreFunction(L, 5, &s.update);
  return 0;
}

int ScriptCmd_MGArcade_SetFont(lua_State* L) {
  if (MGArcade* a = Arcade(__func__)) {
    a->screen.font = static_cast<int16_t>(LuaGetInt(L, 0));
    // Left out, the scale goes back to 1, not to the one set before.
    a->screen.fontScale = LuaGetFloatOrDefault(L, 1, 1.0f);
  }
  return 0;
}

int ScriptCmd_MGArcade_DrawText(lua_State* L) {
  if (MGArcade* a = Arcade(__func__))
    a->screen.QueueText(LuaGetFloat(L, 0), LuaGetFloat(L, 1), OptionalString(L, 2),
                        LuaGetFloatOrDefault(L, 3, 0.0f), LuaGetFloatOrDefault(L, 4, 0.0f));
  return 0;
}

int ScriptCmd_MGArcade_SetRasteryEffect(lua_State* L) {
  if (MGArcade* a = Arcade(__func__)) a->rasterEffect = LuaGetBool(L, 0) ? 1 : 0;
  return 0;
}

int ScriptCmd_MGArcade_SetCancelConfirm(lua_State* L) {
  if (MGArcade* a = Arcade(__func__)) a->cancelConfirm = LuaGetBool(L, 0) ? 1 : 0;
  return 0;
}

int ScriptCmd_MGArcade_GetDialogActive(lua_State* L) {
  const MGArcade* a = Arcade(__func__);
  LuaPushBool(L, a && a->dialog.open);
  return 1;
}

// --- Layers ---------------------------------------------------------------------
int ScriptCmd_MGArcade_CreateLayer(lua_State* L) {
  MGArcade* a = Arcade(__func__);
  if (!a) return PushMinusOne(L);
  const float w = LuaGetFloat(L, 0), h = LuaGetFloat(L, 1);
  MGArcadeLayer* layer = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kStreaming);
    layer = new MGArcadeLayer;
  }
  layer->width = w;
  layer->height = h;
  // The offset starts at minus half the size, so a layer of 640 by 480 gets (-320, -240).
  // Layer_SetOffset replaces it.
  layer->offsetX = -w * 0.5f;
  layer->offsetY = -h * 0.5f;
  const int32_t id = a->screen.AddLayer(layer);
  StoreFunction(L, 3, &layer->update);
  LuaPushInt(L, id);
  return 1;
}

int ScriptCmd_MGArcade_Layer_SetOffset(lua_State* L) {
  if (MGArcadeLayer* l = LayerArg(L, 0, __func__)) {
    l->offsetX = LuaGetFloat(L, 1);
    l->offsetY = LuaGetFloat(L, 2);
  }
  return 0;
}

int ScriptCmd_MGArcade_Layer_SetPos(lua_State* L) {
  if (MGArcadeLayer* l = LayerArg(L, 0, __func__)) {
    l->posX = LuaGetFloat(L, 1);
    l->posY = LuaGetFloat(L, 2);
  }
  return 0;
}

int ScriptCmd_MGArcade_Layer_SetScale(lua_State* L) {
  if (MGArcadeLayer* l = LayerArg(L, 0, __func__)) {
    l->scaleX = LuaGetFloat(L, 1);
    l->scaleY = LuaGetFloat(L, 2);
  }
  return 0;
}

int ScriptCmd_MGArcade_Layer_SetCol(lua_State* L) {
  if (MGArcadeLayer* l = LayerArg(L, 0, __func__)) l->colour = ColourArgs(L, 1);
  return 0;
}

int ScriptCmd_MGArcade_Layer_SetTexture(lua_State* L) {
  if (MGArcadeLayer* l = LayerArg(L, 0, __func__)) l->texture = LuaGetInt(L, 1);
  return 0;
}

int ScriptCmd_MGArcade_Layer_AddSprite(lua_State* L) {
  MGArcadeLayer* l = LayerArg(L, 0, __func__);
  // The index is -1 when the layer was refused. A negative answer from AddSprite goes the same
  // way: no function is stored and the script gets the number as it is.
  const int32_t index = l ? l->AddSprite() : -1;
  if (index >= 0) {
    StoreFunction(L, 1, &l->sprites[index].update);
    StoreFunction(L, 2, &l->sprites[index].collision);
  }
  LuaPushInt(L, index);
  return 1;
}

// --- Sprites --------------------------------------------------------------------
int ScriptCmd_MGArcade_Sprite_SetSize(lua_State* L) {
  // Arguments 0 and 1 name the sprite, so the values start at 2, as in the other sprite setters.
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__))
    s->SetSize(LuaGetFloat(L, 2), LuaGetFloat(L, 3));
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetOffset(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->offsetX = LuaGetFloat(L, 2);
    s->offsetY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetCollSize(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->collX = LuaGetFloat(L, 2);
    // With a single number given, collY is 0.
    s->collY = LuaGetFloatOrDefault(L, 3, 0.0f);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetPos(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->posX = LuaGetFloat(L, 2);
    s->posY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetVel(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->velX = LuaGetFloat(L, 2);
    s->velY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetAcc(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->accX = LuaGetFloat(L, 2);
    s->accY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetRot(lua_State* L) {
  // Scripts speak in degrees, the sprite keeps radians. The remainder brings the angle to within
  // half a turn either way: 270 degrees is 4.712 radians, and taking off a full turn of 6.283
  // leaves -1.571.
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__))
    s->rotation = std::remainder(LuaGetFloat(L, 2) * kPi / 180.0f, 2.0f * kPi);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetRotSpeed(lua_State* L) {
  // Converted like the angle but not wrapped, because wrapping would turn a speed of 720 degrees,
  // 12.566 radians, into 0.
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->rotSpeed = LuaGetFloat(L, 2) * kPi / 180.0f;
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetRotAcc(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->rotSpeed = LuaGetFloat(L, 2) * kPi / 180.0f;
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetScale(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->scaleX = LuaGetFloat(L, 2);
    s->scaleY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetScaleSpeed(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->scaleSpeedX = LuaGetFloat(L, 2);
    s->scaleSpeedY = LuaGetFloat(L, 3);
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetCol(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->colour = ColourArgs(L, 2);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetTexture(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->texture = LuaGetInt(L, 2);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_GetTexture(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  LuaPushInt(L, s ? s->texture : -1);
  return 1;
}

int ScriptCmd_MGArcade_Sprite_SetVisible(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->visible = LuaGetBool(L, 2) ? 1 : 0;
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetAdditive(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->additive = LuaGetBool(L, 2) ? 1 : 0;
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetFlip(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    s->flipX = LuaGetBool(L, 2) ? 1 : 0;
    s->flipY = LuaGetBool(L, 3) ? 1 : 0;
  }
  return 0;
}

int ScriptCmd_MGArcade_Sprite_GetPos(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  // A refused sprite still yields two numbers, so a script that takes a pair gets zeros and not
  // nil.
  return s ? PushPair(L, s->posX, s->posY) : PushPair(L, 0.0f, 0.0f);
}

int ScriptCmd_MGArcade_Sprite_GetVel(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  return s ? PushPair(L, s->velX, s->velY) : PushPair(L, 0.0f, 0.0f);
}

int ScriptCmd_MGArcade_Sprite_GetRot(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  // The wrapped angle is what comes back: 270 given to Sprite_SetRot reads as about -90.
  LuaPushFloat(L, s ? Degrees(s->rotation) : 0.0f);
  return 1;
}

int ScriptCmd_MGArcade_Sprite_GetRotSpeed(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  LuaPushFloat(L, s ? Degrees(s->rotSpeed) : 0.0f);
  return 1;
}

int ScriptCmd_MGArcade_Sprite_GetScale(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  return s ? PushPair(L, s->scaleX, s->scaleY) : PushPair(L, 0.0f, 0.0f);
}

int ScriptCmd_MGArcade_Sprite_GetScaleSpeed(lua_State* L) {
  const MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  return s ? PushPair(L, s->scaleSpeedX, s->scaleSpeedY) : PushPair(L, 0.0f, 0.0f);
}

int ScriptCmd_MGArcade_Sprite_SetUpdateFunc(lua_State* L) {
  // A sprite's update function may replace itself through this, since its record outlives the
  // running call. An argument that is not a function keeps the old one, so the command cannot
  // clear it.
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) StoreFunction(L, 2, &s->update);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetCollFunc(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) StoreFunction(L, 2, &s->collision);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetText(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__))
    MGCopyKey(s->textKey, OptionalString(L, 2), kArcadeKeySize);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetFont(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) s->font = LuaGetInt(L, 2);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_AddTextParam(lua_State* L) {
  MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  int32_t index = -1;
  // A sprite holds two parameters. Starting with none, the first call answers 0, the second 1 and
  // the third -1, with nothing stored.
  if (s && s->textParamCount < 2) {
    index = s->textParamCount++;
    s->textParams[index] = LuaGetFloat(L, 2);
  }
  LuaPushInt(L, index);
  return 1;
}

int ScriptCmd_MGArcade_Sprite_SetTextParam(lua_State* L) {
  MGArcadeSprite* s = SpriteArg(L, 0, __func__);
  const int32_t index = LuaGetInt(L, 2);
  // Writes the slot without raising textParamCount, so with a count of 0 the next AddTextParam
  // overwrites slot 0. An index other than 0 or 1 changes nothing.
  if (s && (index == 0 || index == 1)) s->textParams[index] = LuaGetFloat(L, 3);
  return 0;
}

int ScriptCmd_MGArcade_Sprite_SetTextToScoreName(lua_State* L) {
  if (MGArcadeSprite* s = SpriteArg(L, 0, __func__)) {
    // The numbers are cut to eight bits. Game and character are signed, so -1 survives; the place
    // is unsigned, from 0 to 255. A character left out becomes -1.
    s->scoreGame = static_cast<int8_t>(LuaGetInt(L, 2));
    s->scorePlace = static_cast<uint8_t>(LuaGetInt(L, 3));
    s->scoreChar = static_cast<int8_t>(LuaGetIntOrDefault(L, 4, -1));
  }
  return 0;
}

// --- Maths and geometry -----------------------------------------------------------
int ScriptCmd_MGArcade_Cos(lua_State* L) {
  // The angle is in radians and is not converted, unlike those of the sprite rotation commands.
  // Like the other plain maths commands, this works without a current arcade game.
  LuaPushFloat(L, std::cos(LuaGetFloat(L, 0)));
  return 1;
}

int ScriptCmd_MGArcade_Sin(lua_State* L) {
  LuaPushFloat(L, std::sin(LuaGetFloat(L, 0)));
  return 1;
}

int ScriptCmd_MGArcade_Tan(lua_State* L) {
  LuaPushFloat(L, std::tan(LuaGetFloat(L, 0)));
  return 1;
}

int ScriptCmd_MGArcade_Sqrt(lua_State* L) {
  // The sign is dropped first, so a negative number gives a root and not a NaN: -9 answers 3.
  LuaPushFloat(L, std::sqrt(std::fabs(LuaGetFloat(L, 0))));
  return 1;
}

int ScriptCmd_MGArcade_GetDistanceBetweenSprites(lua_State* L) {
  const MGArcadeSprite* a = SpriteArg(L, 0, __func__);
  // The second sprite is looked up only when the first was found, so one call logs at most one
  // fault, and a b that is not null means both exist.
  const MGArcadeSprite* b = a ? SpriteArg(L, 2, __func__) : nullptr;
  // Compares the stored positions as they are; the layers' position, offset and scale take no
  // part, which matters for sprites of different layers. (0, 0) and (3, 4) give 5.
  LuaPushFloat(L, b ? std::hypot(b->posX - a->posX, b->posY - a->posY) : 0.0f);
  return 1;
}

int ScriptCmd_MGArcade_GetOrientationBetweenSprites(lua_State* L) {
  const MGArcadeSprite* a = SpriteArg(L, 0, __func__);
  const MGArcadeSprite* b = a ? SpriteArg(L, 2, __func__) : nullptr;
  if (!b) return PushPair(L, 0.0f, 0.0f);
  const float dx = b->posX - a->posX, dy = b->posY - a->posY;
  const float d = std::hypot(dx, dy);
  // Sprites at the same spot have no direction, so (1, 0) is answered to avoid dividing by 0; the
  // negated test catches a NaN distance too. A refused sprite gives (0, 0), which a script can
  // tell apart.
  if (!(d > 0.0f)) return PushPair(L, 1.0f, 0.0f);
  // A unit vector from the first sprite to the second: (1, 2) to (4, 6) is (3, 4) with length 5,
  // answered as (0.6, 0.8).
  return PushPair(L, dx / d, dy / d);
}
