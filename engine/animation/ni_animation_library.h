#pragma once
// The animation library's share of engine start-up: the key operation table
// is ready before main, and the library's init and shutdown are registered
// with the engine, which runs them with its own.
#include "engine/core/ni_fixed_string.h"

class NiObject;
class NiStream;
class NiTimeController;

// Fills the key operation table; true the first time only.
bool NiRegisterKeyOperations();
// Counts a user of the library; the first one registers init and shutdown.
void NiRegisterAnimationLibrary();
// Teaches the scene-file reader the library's class names and installs the
// conversion of older files; a second call does nothing.
void NiAnimationLibraryInit();
// Undoes the init; nothing before it.
void NiAnimationLibraryShutdown();
bool NiAnimationLibraryIsInitialised();

// Files older than this carry controllers the reader converts after loading.
constexpr uint32_t NI_ANIMATION_CONVERT_BEFORE = 0x0A010068;  // 10.1.0.104
// The conversion of one top object of an older file.
void NiConvertOldAnimation(NiStream& stream, NiObject* object);
// The same for an object whatever file it came from.
void NiConvertOldAnimationObject(NiObject* object);

// Mode, cycle, active and direction flags, frequency and key-time range;
// not the phase.
void NiCopyControllerTiming(const NiTimeController* from, NiTimeController* to);

// The names of a sequence's end and start text keys while the library runs.
const NiFixedString& NiAnimationEndKeyName();
const NiFixedString& NiAnimationStartKeyName();
