// The technique bits of the world's effect family and the texts they stand
// for in a technique's name: the one table the game material, its tests and
// the demo data's effect read.
#pragma once
#include <cstddef>
#include <cstdint>

namespace technique {

constexpr uint32_t kSkin = 0x80000000u;
constexpr uint32_t kDepth = 0x40000000u;
constexpr uint32_t kVertNorm = 0x800000u;  // "norm_map" with kNormalMap
constexpr uint32_t kBaseMap = 0x400000u;
constexpr uint32_t kPd = 0x200000u;
constexpr uint32_t kSd = 0x100000u;
constexpr uint32_t kWd = 0x80000u;
constexpr uint32_t kVertexColourNotLit = 0x40000u;  // E
constexpr uint32_t kReflection = 0x10000u;          // R
constexpr uint32_t kGlowMap = 0x8000u;              // G
constexpr uint32_t kGlossMap = 0x4000u;             // L
constexpr uint32_t kSpecular = 0x2000u;             // S
constexpr uint32_t kNormalMap = 0x1000u;            // N
// The four slots of each light group, first slot first.
constexpr uint32_t kPointSlots[4] = {0x1u, 0x2u, 0x4u, 0x8u};             // P
constexpr uint32_t kShadowedSlots[4] = {0x100u, 0x200u, 0x400u, 0x800u};  // W
constexpr uint32_t kUnshadowedSlots[4] = {0x10u, 0x20u, 0x40u, 0x80u};    // S
// The lowest bit that is not dropped when a technique falls back.
constexpr uint32_t kHighestDroppable = kReflection;

struct NamedBit {
  uint32_t bit;
  const char* text;
};
// Every named bit with its text, in the order a name is written.
inline constexpr NamedBit kBitTexts[] = {
    {kSkin, "_skin_"},
    {kDepth, "depth"},
    {kBaseMap, "base_map"},
    {kVertNorm, "vert_norm"},
    {kWd, "wd_"},
    {kSd, "sd_"},
    {kPd, "pd_"},
    {kVertexColourNotLit, "E"},
    {kReflection, "R"},
    {kGlowMap, "G"},
    {kGlossMap, "L"},
    {kSpecular, "S"},
    {kNormalMap, "N"},
    {kPointSlots[0], "P"},
    {kPointSlots[1], "P"},
    {kPointSlots[2], "P"},
    {kPointSlots[3], "P"},
    {kShadowedSlots[0], "W"},
    {kShadowedSlots[1], "W"},
    {kShadowedSlots[2], "W"},
    {kShadowedSlots[3], "W"},
    {kUnshadowedSlots[0], "S"},
    {kUnshadowedSlots[1], "S"},
    {kUnshadowedSlots[2], "S"},
    {kUnshadowedSlots[3], "S"},
};
// The text of one named bit; null for a bit the table does not name.
const char* BitText(uint32_t bit);

// Longest name BuildTechniqueName writes, terminator included.
constexpr size_t kMaxTechniqueName = 32;

}  // namespace technique

// The technique part of a shader name for the bits, into a buffer of at
// least technique::kMaxTechniqueName characters: "_skin_" or "_", then
// "depth", "base_map", "norm_map"/"vert_norm", or the fixed-width code of a
// prefix or the letters E R G L S, then N, then the two light groups.
void BuildTechniqueName(uint32_t bits, char* out);
