#pragma once
// The AI's vocabularies by name: factions, gangs, fighting styles, ped sizes,
// point-of-interest kinds and filters, feet-sync modes, stored counters,
// crimes, attitude levels, clothing styles and like/dislike. Numbers to names
// give "INVALID" beyond a table; names to numbers give -1 when not found and
// compare whole names case-sensitively, like/dislike alone ignoring case.
#include <cstdint>

constexpr int32_t kFactionCount = 15;
constexpr int32_t kAttitudeLevelCount = 5;

const char* GetFactionName(int32_t index);
int32_t GetFactionFromName(const char* name);
const char* GetGangName(int32_t index);
int32_t GetFightStyleFromName(const char* name);
int32_t GetPedSizeFromName(const char* name);
int32_t GetPOITypeFromName(const char* name);
int32_t GetPOISexFromName(const char* name);
const char* GetFeetSyncName(int32_t index);
int32_t GetGlobalStatFromName(const char* name);
int32_t GetCrimeFromName(const char* name);
int32_t GetPOIUserFromName(const char* name);
int32_t GetAttitudeFromName(const char* name);
int32_t GetClothingStyleFromName(const char* name);
int32_t GetLikeFromName(const char* name);
