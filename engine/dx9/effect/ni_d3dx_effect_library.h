#pragma once
// The effect library's start-up and shutdown, run once each with the
// engine's libraries: the parser's object-property names live between them.
void NiD3DXEffectShaderLibInit();
void NiD3DXEffectShaderLibShutdown();
// Counts a user of the library; the first one registers its start-up and
// shutdown with the engine's.
void NiRegisterD3DXEffectShaderLibrary();
