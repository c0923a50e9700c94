#pragma once
// The front end's texture sets: the colour ramps (loaded once), the title set
// (logo and backgrounds, while the start menu is up or about to open) and the
// in-game set (the menus' pictures and backgrounds). One of the two sets is
// loaded at a time; its textures are held here until the set is unloaded.
#include "engine/core/ni_texture.h"

constexpr int kFrontEndTextureCount = 14;
constexpr int kFrontEndFirstBackground = 9;
constexpr int kFrontEndLogoTexture = 13;
constexpr int kFrontEndPeriodTexture = 8;
constexpr int kColourRampCount = 3;

// The title set: the logo of the language and the four backgrounds.
void LoadFrontEndTitleTextures();
// The in-game set: textures 0-8 and the four backgrounds.
void LoadFrontEndGameTextures();
// Drops the loaded set (and the front-end text table it loaded, once the game
// has resumed); nothing when none is loaded.
void UnloadFrontEndTextures();
// One of the 14 (0-8 the in-game pictures, 9-12 the backgrounds, 13 the
// logo); null above 13 or when its set is not loaded.
NiTexture* GetFrontEndTexture(int index);
// "FE_colramps", "FE_genramps", "FE_startramps"; null before the ramps load.
NiTexture* GetColourRamp(int index);
// The game's shutdown: the ramps and their dictionary go while the engine
// still stands, and a later start loads them again.
void ReleaseColourRamps();
void ResetFrontEndTextureState();
