#pragma once
// The speech event names scripts use: an event's number is its place in the
// alphabetical table, ended by "NUM_SPEECH_EVENTS". Only the events the game
// names are known; the other places hold no name, so no script reaches them
// by name.
#include <cstdint>

// The event of that name, compared without case; -1 for none (the end marker
// included).
int32_t SpeechEventNumberOf(const char* name);
// The name at an event's place; null where none is known or out of range.
const char* SpeechEventName(int32_t event);
