#pragma once
// The stimulus type table from the "Stimuli" attribute sets: one set per
// type, the type's number first; a set naming type 87 is not entered and a
// later set of one type replaces an earlier one.
#include <cstdint>

struct StimulusTypeEntry;

void LoadStimulusButes(StimulusTypeEntry* entries, uint8_t* present);
