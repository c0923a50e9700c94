#pragma once
// The effect library's start-up and shutdown, run once each with the
// engine's libraries: the parser's object-property names live between them.
void NiD3DXEffectShaderLibInit();
void NiD3DXEffectShaderLibShutdown();
