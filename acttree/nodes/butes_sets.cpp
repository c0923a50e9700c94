/*
 * Holds the default field values of the Butes types as tables and builds objects from them. A
 * table row gives a kind, a byte offset and a default; kLayouts ties a type name to its table and
 * image size. A constructor looks its layout up by class name, has the Butes base made with that
 * size, and then writes the defaults into the image. Name fields take a detour: the image receives
 * a marker, and Name() later turns the marker back into the table's string. Types that differ just
 * in data therefore share one constructor body and need no code of their own.
 */
#include "acttree/nodes/butes_sets.h"

#include <cstring>
#include <iterator>

namespace {

using F = ButesField;

// Rows read as kind, byte offset in the object image, default value. Offsets start at 24, so the
// bytes before that get nothing from the tables. A U8 fills one byte: after the one at 40 the next
// row is at 44, and bytes 41 to 43 have no row and are not written. The flags at 124, 125 and 126
// are packed side by side. The last float starts at 204 and ends at 208, the size given in
// kLayouts.
const ButesField kFightCamButes[] = {
    {F::F32, 24, 0.0},   {F::F32, 28, -2.5},  {F::F32, 32, 1.5},   {F::F32, 36, -0.1},
    {F::U8, 40, 1},      {F::F32, 44, 3.0},   {F::F32, 48, 5.0},   {F::U8, 52, 0},
    {F::F32, 56, 2.5},   {F::F32, 60, 2.5},   {F::F32, 64, 1.8},   {F::F32, 68, 0.65},
    {F::F32, 72, 1.0},   {F::F32, 76, 3.0},   {F::F32, 80, 1.0},   {F::F32, 84, 30.0},
    {F::F32, 88, 1.0},   {F::F32, 92, 60.0},  {F::F32, 96, 1.0},   {F::F32, 100, 1.0},
    {F::F32, 104, 1.0},  {F::F32, 108, 2.0},  {F::F32, 112, 0.6},  {F::F32, 116, 0.6},
    {F::F32, 120, 0.27}, {F::U8, 124, 1},     {F::U8, 125, 1},     {F::U8, 126, 1},
    {F::F32, 128, 1.0},  {F::F32, 132, 0.2},  {F::F32, 136, 0.5},  {F::F32, 140, 0.0},
    {F::F32, 144, 0.5},  {F::F32, 148, 0.05}, {F::F32, 152, 85.0}, {F::F32, 156, 0.2},
    {F::I32, 160, 0},    {F::F32, 164, 2.0},  {F::F32, 168, 5.0},  {F::F32, 172, 1.0},
    {F::F32, 176, 3.5},  {F::F32, 180, 4.0},  {F::F32, 184, 6.0},  {F::F32, 188, 2.0},
    {F::F32, 192, 6.0},  {F::F32, 196, 10.0}, {F::F32, 200, 0.75}, {F::F32, 204, 1.0}};

// Integers and floats are mixed here, and the kind decides the stored bits. The 10 at offset 24
// goes in as an integer; declared F32 it would be stored as 0x41200000, which an integer read
// returns as 1092616192. Keep the kind in step with the accessor that reads the offset.
const ButesField kCoasterCamButes[] = {
    {F::I32, 24, 10},   {F::F32, 28, 10.6}, {F::F32, 32, 10.7}, {F::F32, 36, 20.9},
    {F::I32, 40, 0},    {F::I32, 44, 0},    {F::I32, 48, 255},  {F::U8, 52, 0},
    {F::I32, 56, 220},  {F::U8, 60, 0},     {F::I32, 64, 3},    {F::I32, 68, 30},
    {F::I32, 72, 70},   {F::I32, 76, 85},   {F::I32, 80, 150},  {F::I32, 84, 50},
    {F::I32, 88, 105},  {F::U8, 92, 1},     {F::F32, 96, 0.8},  {F::F32, 100, 0.4},
    {F::F32, 104, 0.6}, {F::F32, 108, 0.8}, {F::F32, 112, 0.2}, {F::F32, 116, 0.4},
    {F::F32, 120, 0.4}, {F::F32, 124, 0.3}, {F::F32, 128, 0.3}, {F::F32, 132, 0.3}};

// Floats throughout apart from the single byte at 112. The next row stays at 116 so that the float
// remains four-byte aligned; bytes 113 to 115 have no row.
const ButesField kVehicleCamButes[] = {
    {F::F32, 24, 4.7},    {F::F32, 28, 4.7},  {F::F32, 32, 0.95},  {F::F32, 36, 0.95},
    {F::F32, 40, 0.9},    {F::F32, 44, 2.0},  {F::F32, 48, 1.0},   {F::F32, 52, 1.5},
    {F::F32, 56, 0.2},    {F::F32, 60, 0.2},  {F::F32, 64, 0.2},   {F::F32, 68, 0.3},
    {F::F32, 72, 0.9},    {F::F32, 76, 0.6},  {F::F32, 80, 0.1},   {F::F32, 84, 1.2},
    {F::F32, 88, 5.0},    {F::F32, 92, 6.0},  {F::F32, 96, 85.0},  {F::F32, 100, 64.0},
    {F::F32, 104, 0.2},   {F::F32, 108, 0.4}, {F::U8, 112, 0},     {F::F32, 116, 0.15},
    {F::F32, 120, -0.98}, {F::F32, 124, 0.9}, {F::F32, 128, 0.05}, {F::F32, 132, 10.0}};

// Nine one-byte fields run from 188 to 196, and the floats resume at 200, leaving 197 to 199
// without a row. The byte at 236 is likewise followed by a float at 240. Offsets are spelled out
// instead of being counted up, so a removed row doesn't shift the ones after it.
const ButesField kFollowCam3Butes[] = {
    {F::F32, 24, 0.3},    {F::F32, 28, 0.3},    {F::F32, 32, 0.5},    {F::F32, 36, 85.0},
    {F::F32, 40, 0.2},    {F::F32, 44, 0.5},    {F::F32, 48, 0.0},    {F::F32, 52, 0.0},
    {F::F32, 56, 0.25},   {F::F32, 60, 8.0},    {F::F32, 64, 8.0},    {F::F32, 68, 3.9},
    {F::F32, 72, 2.5},    {F::F32, 76, 4.5},    {F::F32, 80, 1.0},    {F::F32, 84, 1.0},
    {F::F32, 88, -3.0},   {F::F32, 92, 4.0},    {F::F32, 96, 1.0},    {F::F32, 100, 0.65},
    {F::F32, 104, 0.65},  {F::F32, 108, 0.65},  {F::F32, 112, -0.5},  {F::F32, 116, 2.0},
    {F::F32, 120, 0.5},   {F::F32, 124, 0.1},   {F::F32, 128, 1.5},   {F::F32, 132, 0.5},
    {F::F32, 136, 0.5},   {F::F32, 140, 1.0},   {F::F32, 144, 0.5},   {F::F32, 148, -30.0},
    {F::F32, 152, 30.0},  {F::F32, 156, 1.0},   {F::F32, 160, 2.0},   {F::F32, 164, 0.5},
    {F::F32, 168, 1.5},   {F::F32, 172, 2.0},   {F::F32, 176, 0.5},   {F::F32, 180, 0.3},
    {F::F32, 184, 0.05},  {F::U8, 188, 0},      {F::U8, 189, 1},      {F::U8, 190, 0},
    {F::U8, 191, 0},      {F::U8, 192, 0},      {F::U8, 193, 0},      {F::U8, 194, 1},
    {F::U8, 195, 0},      {F::U8, 196, 0},      {F::F32, 200, 0.5},   {F::F32, 204, 0.45},
    {F::F32, 208, 720.0}, {F::F32, 212, 0.003}, {F::F32, 216, 360.0}, {F::F32, 220, 0.1},
    {F::F32, 224, 0.25},  {F::F32, 228, 0.25},  {F::F32, 232, 0.65},  {F::U8, 236, 0},
    {F::F32, 240, 1.0},   {F::F32, 244, 1.0}};

// Ten floats with no gaps: 24 + 10 * 4 = 64, which is the size in kLayouts.
const ButesField kDodgeballCamButes[] = {{F::F32, 24, 6.0},  {F::F32, 28, 11.0}, {F::F32, 32, 1.0},
                                         {F::F32, 36, 1.0},  {F::F32, 40, 0.75}, {F::F32, 44, 0.0},
                                         {F::F32, 48, 2.0},  {F::F32, 52, 0.6},  {F::F32, 56, 0.25},
                                         {F::F32, 60, 104.0}};

// Defaults such as 0.0015 and 0.985 have no exact binary form and end up in the image at float
// precision. Comparing a stored value with the double literal 0.985 would therefore fail; compare
// with 0.985f.
const ButesField kDodgeballPhysicsButes[] = {
    {F::F32, 24, 0.0015}, {F::F32, 28, 0.05}, {F::F32, 32, 0.99},  {F::F32, 36, 0.985},
    {F::F32, 40, 0.3},    {F::F32, 44, 0.6},  {F::F32, 48, 0.6},   {F::F32, 52, 0.97},
    {F::F32, 56, 0.1},    {F::F32, 60, 0.07}, {F::F32, 64, -10.0}, {F::F32, 68, 75.0},
    {F::F32, 72, 0.01},   {F::F32, 76, 0.4},  {F::F32, 80, 0.15}};

// Integers sit among the floats at 44, 48, 96, 100, 104 and 172. Both kinds take four bytes, so
// the spacing of the offsets gives no hint which is which; the kind column is the place to look.
const ButesField kDodgeballAIButes[] = {
    {F::F32, 24, 20.0}, {F::F32, 28, 1.0},   {F::F32, 32, 1.0},   {F::F32, 36, 0.5},
    {F::F32, 40, 0.7},  {F::I32, 44, 4000},  {F::I32, 48, 3000},  {F::F32, 52, 2.0},
    {F::F32, 56, 8.0},  {F::F32, 60, 6.0},   {F::F32, 64, 5.0},   {F::F32, 68, 1.0},
    {F::F32, 72, 1.0},  {F::F32, 76, 1.0},   {F::F32, 80, 1.0},   {F::F32, 84, 1.0},
    {F::F32, 88, 0.0},  {F::F32, 92, 0.0},   {F::I32, 96, 50},    {F::I32, 100, 200},
    {F::I32, 104, 30},  {F::F32, 108, 1.0},  {F::F32, 112, 1.0},  {F::F32, 116, 1.0},
    {F::F32, 120, 1.0}, {F::F32, 124, 1.0},  {F::F32, 128, 1.0},  {F::F32, 132, 0.0},
    {F::F32, 136, 0.0}, {F::F32, 140, 0.5},  {F::F32, 144, 1.0},  {F::F32, 148, 1.0},
    {F::F32, 152, 2.0}, {F::F32, 156, 0.0},  {F::F32, 160, -0.1}, {F::F32, 164, 0.1},
    {F::F32, 168, 0.5}, {F::I32, 172, 5000}, {F::F32, 176, 0.5},  {F::F32, 180, 0.5},
    {F::F32, 184, 0.5}};

// Four floats, 24 + 4 * 4 = 40 bytes. Several other types in kLayouts are also 40 bytes long, so a
// size can't identify a type.
const ButesField kDodgeballAIRampButes[] = {
    {F::F32, 24, 1.0}, {F::F32, 28, 1.0}, {F::F32, 32, 0.0}, {F::F32, 36, 1.0}};

// The four bytes at 32 to 35 fill a whole word, so the float at 36 follows without a gap, while
// the lone byte at 24 leaves 25 to 27 unwritten. The last field ends at 90, and the size is
// rounded up to the next multiple of four, 92.
const ButesField kDodgeballGameButes[] = {
    {F::U8, 24, 0},    {F::F32, 28, 50.0}, {F::U8, 32, 1},      {F::U8, 33, 1},
    {F::U8, 34, 1},    {F::U8, 35, 0},     {F::F32, 36, 60.0},  {F::U8, 40, 0},
    {F::F32, 44, 0.0}, {F::F32, 48, 0.0},  {F::F32, 52, 0.0},   {F::F32, 56, 1.0},
    {F::F32, 60, 1.0}, {F::F32, 64, 1.0},  {F::F32, 68, 0.001}, {F::F32, 72, 1.0},
    {F::F32, 76, 1.0}, {F::F32, 80, 1.0},  {F::F32, 84, 0.001}, {F::U8, 88, 0},
    {F::U8, 89, 0}};

// Thirty-six four-byte fields, 24 + 36 * 4 = 168. Whole numbers appear under both kinds, for
// example 2 as I32 at 24 and 2.0 as F32 at 48, so the look of a value doesn't settle its kind.
const ButesField kAIButes[] = {
    {F::I32, 24, 2},     {F::I32, 28, 2},     {F::I32, 32, 3},     {F::I32, 36, 10},
    {F::F32, 40, 0.5},   {F::F32, 44, 1.0},   {F::F32, 48, 2.0},   {F::F32, 52, 3.5},
    {F::F32, 56, 5.0},   {F::I32, 60, 1},     {F::I32, 64, 2},     {F::I32, 68, 1},
    {F::I32, 72, 1},     {F::F32, 76, 2.0},   {F::F32, 80, 20.0},  {F::F32, 84, 2.0},
    {F::F32, 88, 0.866}, {F::F32, 92, 1.5},   {F::F32, 96, 0.8},   {F::F32, 100, 7.0},
    {F::F32, 104, 30.0}, {F::I32, 108, 1},    {F::F32, 112, 1.0},  {F::F32, 116, 3.0},
    {F::F32, 120, 5.0},  {F::F32, 124, 8.0},  {F::F32, 128, 10.0}, {F::I32, 132, 50},
    {F::I32, 136, 50},   {F::I32, 140, 5},    {F::I32, 144, 50},   {F::I32, 148, 2},
    {F::I32, 152, 3},    {F::F32, 156, 30.0}, {F::F32, 160, 30.0}, {F::F32, 164, 1.5}};

// Six pairs of an integer and a float, eight bytes apart: pair n starts at 24 + 8 * n. Pair 2 is
// at 40 and holds 16 and 0.2. When changing an entry, keep both halves of the pair together.
const ButesField kFightCollisionButes[] = {
    {F::I32, 24, 2},  {F::F32, 28, 0.35}, {F::I32, 32, 11}, {F::F32, 36, 0.35},
    {F::I32, 40, 16}, {F::F32, 44, 0.2},  {F::I32, 48, 2},  {F::F32, 52, 0.1},
    {F::I32, 56, 4},  {F::F32, 60, 0.2},  {F::I32, 64, 7},  {F::F32, 68, 0.2}};

// The values would fit in a byte but the fields are 32 bits wide. With the U8 kind the constructor
// would write one byte of the four and leave the other three as they were.
const ButesField kButtonTriggerButes[] = {
    {F::I32, 24, 215}, {F::I32, 28, 215}, {F::I32, 32, 215}, {F::I32, 36, 255}};

// In a Name row the third column is ignored and the fourth holds the default text. The constructor
// stores a marker at 24, and Name(24) answers "DODGEBALL_CORNER1" for as long as that marker is
// there. Once something else is written to the slot, the table's text no longer applies.
const ButesField kDodgeballArenaButes[] = {{F::Name, 24, 0, "DODGEBALL_CORNER1"},
                                           {F::Name, 28, 0, "DODGEBALL_CORNER2"},
                                           {F::Name, 32, 0, "DODGEBALL_CENTER"},
                                           {F::F32, 36, 0.2},
                                           {F::F32, 40, 0.2},
                                           {F::F32, 44, 0.2},
                                           {F::F32, 48, 0.2}};

// Twenty-one one-byte fields packed from 24 to 44, zero except for 42 and 44. They end at 45 and
// the image size is rounded up to 48. A wider kind on one of these rows would overwrite the
// neighbouring fields.
const ButesField kDebugPlayerButes[] = {
    {F::U8, 24, 0}, {F::U8, 25, 0}, {F::U8, 26, 0}, {F::U8, 27, 0}, {F::U8, 28, 0}, {F::U8, 29, 0},
    {F::U8, 30, 0}, {F::U8, 31, 0}, {F::U8, 32, 0}, {F::U8, 33, 0}, {F::U8, 34, 0}, {F::U8, 35, 0},
    {F::U8, 36, 0}, {F::U8, 37, 0}, {F::U8, 38, 0}, {F::U8, 39, 0}, {F::U8, 40, 0}, {F::U8, 41, 0},
    {F::U8, 42, 1}, {F::U8, 43, 0}, {F::U8, 44, 1}};

// The Name at 252 has a default text, so it is answered from this table until its slot is
// overwritten. Towards the end come three pairs of a Hash and a float, at 268, 276 and 284. The
// Hash half is skipped by the constructor, so the zero in its value column is not what puts a zero
// there; the 0.1 in the other half is written.
const ButesField kPlayerButes[] = {{F::I32, 24, 1000},   {F::I32, 28, 175},
                                   {F::F32, 32, 1.2},    {F::F32, 36, 0.4},
                                   {F::I32, 40, 333},    {F::F32, 44, 160.0},
                                   {F::F32, 48, 160.0},  {F::F32, 52, 1.0},
                                   {F::F32, 56, 4.1},    {F::F32, 60, 1.0},
                                   {F::F32, 64, 0.1},    {F::F32, 68, 0.75},
                                   {F::F32, 72, 2.0},    {F::F32, 76, 0.5},
                                   {F::F32, 80, 0.05},   {F::F32, 84, 1.0},
                                   {F::F32, 88, 5.0},    {F::F32, 92, 0.1},
                                   {F::F32, 96, 20.0},   {F::F32, 100, 0.15},
                                   {F::I32, 104, 1000},  {F::I32, 108, 85},
                                   {F::I32, 112, 200},   {F::F32, 116, 4.0},
                                   {F::F32, 120, 3.0},   {F::F32, 124, 16.0},
                                   {F::F32, 128, 9.0},   {F::F32, 132, 102.0},
                                   {F::F32, 136, 8.0},   {F::F32, 140, 3.0},
                                   {F::F32, 144, 0.2},   {F::F32, 148, 0.1},
                                   {F::F32, 152, 0.001}, {F::F32, 156, 0.01},
                                   {F::F32, 160, 0.05},  {F::F32, 164, 0.2},
                                   {F::F32, 168, 1.0},   {F::F32, 172, 1.0},
                                   {F::F32, 176, 0.75},  {F::F32, 180, 0.25},
                                   {F::F32, 184, 8.0},   {F::F32, 188, 5.0},
                                   {F::F32, 192, 60.0},  {F::F32, 196, 50.0},
                                   {F::I32, 200, 180},   {F::I32, 204, 180},
                                   {F::I32, 208, 60},    {F::F32, 212, -0.5},
                                   {F::F32, 216, 20.0},  {F::F32, 220, -102.5},
                                   {F::F32, 224, 102.5}, {F::F32, 228, -40.0},
                                   {F::F32, 232, 40.0},  {F::F32, 236, -0.3},
                                   {F::F32, 240, 4.0},   {F::F32, 244, 7.0},
                                   {F::F32, 248, -1.75}, {F::Name, 252, 0, "meleetarget"},
                                   {F::F32, 256, 2.0},   {F::F32, 260, 0.5},
                                   {F::F32, 264, 2.0},   {F::Hash, 268, 0},
                                   {F::F32, 272, 0.1},   {F::Hash, 276, 0},
                                   {F::F32, 280, 0.1},   {F::Hash, 284, 0},
                                   {F::F32, 288, 0.1}};

// Same shape and size as kDodgeballCamButes: ten floats, 64 bytes. Using the wrong one of the two
// tables would go unnoticed by a size check, so the type name in kLayouts has to be right.
const ButesField kFrisbeeButes[] = {{F::F32, 24, 1.0},  {F::F32, 28, 15.0}, {F::F32, 32, 0.02},
                                    {F::F32, 36, 0.99}, {F::F32, 40, 0.9},  {F::F32, 44, -9.8},
                                    {F::F32, 48, 0.2},  {F::F32, 52, 3.0},  {F::F32, 56, 0.05},
                                    {F::F32, 60, 3.0}};

// The first five defaults, at 24 to 40, equal those of kOffsetCamButes. The layouts part after
// that: 1.64 is at 44 here but at 60 there, so an offset above 40 can't be carried over from one
// type to the other.
const ButesField kFirstPersonCamButes[] = {
    {F::F32, 24, 0.9},   {F::F32, 28, 0.9},  {F::F32, 32, 35.0},
    {F::F32, 36, 160.0}, {F::F32, 40, 0.45}, {F::F32, 44, 1.64},
    {F::F32, 48, 0.4},   {F::F32, 52, 0.25}, {F::F32, 56, 2.0}};

// The Name rows at 88, 92, 100 and 128 have no default text, so no marker is written and Name()
// passes those offsets on to TextField. Single bytes at 96, 104 and 112 are each followed by a
// field on the next four-byte boundary, whereas the bytes at 120 to 123 fill their word
// completely. The -1 at 124 relies on I32 being signed.
const ButesField kOffsetCamButes[] = {{F::F32, 24, 0.9},
                                      {F::F32, 28, 0.9},
                                      {F::F32, 32, 35.0},
                                      {F::F32, 36, 160.0},
                                      {F::F32, 40, 0.45},
                                      {F::F32, 44, 0.0},
                                      {F::F32, 48, 0.0},
                                      {F::F32, 52, 0.0},
                                      {F::F32, 56, 0.0},
                                      {F::F32, 60, 1.64},
                                      {F::F32, 64, -0.5},
                                      {F::F32, 68, -0.8},
                                      {F::F32, 72, 0.8},
                                      {F::F32, 76, 0.25},
                                      {F::F32, 80, -0.9},
                                      {F::F32, 84, 1.6},
                                      {F::Name, 88, 0, nullptr},
                                      {F::Name, 92, 0, nullptr},
                                      {F::U8, 96, 0},
                                      {F::Name, 100, 0, nullptr},
                                      {F::U8, 104, 0},
                                      {F::F32, 108, 85.0},
                                      {F::U8, 112, 0},
                                      {F::F32, 116, 1.0},
                                      {F::U8, 120, 0},
                                      {F::U8, 121, 1},
                                      {F::U8, 122, 0},
                                      {F::U8, 123, 0},
                                      {F::I32, 124, -1},
                                      {F::Name, 128, 0, nullptr},
                                      {F::F32, 132, 3.0},
                                      {F::F32, 136, 0.0},
                                      {F::F32, 140, 5.0},
                                      {F::F32, 144, -1.0},
                                      {F::F32, 148, 0.004},
                                      {F::F32, 152, 0.4}};

// Eight integers of 255 run from 32 to 60, and the row at 64 holds -1. A missing text is given as
// nullptr, which the constructor tests for; an empty string would count as a default and get the
// marker.
const ButesField kCrosshairButes[] = {
    {F::Name, 24, 0, nullptr}, {F::F32, 28, 1.0}, {F::I32, 32, 255}, {F::I32, 36, 255},
    {F::I32, 40, 255},         {F::I32, 44, 255}, {F::I32, 48, 255}, {F::I32, 52, 255},
    {F::I32, 56, 255},         {F::I32, 60, 255}, {F::I32, 64, -1}};

// Twenty integers, entry n at 24 + 4 * n, so the last is at 100 and the image ends at 104. The
// zeros are written explicitly, unlike those in Hash rows.
const ButesField kActionMapButes[] = {
    {F::I32, 24, 0}, {F::I32, 28, 0}, {F::I32, 32, 0}, {F::I32, 36, 0}, {F::I32, 40, 0},
    {F::I32, 44, 0}, {F::I32, 48, 0}, {F::I32, 52, 0}, {F::I32, 56, 0}, {F::I32, 60, 0},
    {F::I32, 64, 0}, {F::I32, 68, 0}, {F::I32, 72, 0}, {F::I32, 76, 0}, {F::I32, 80, 0},
    {F::I32, 84, 0}, {F::I32, 88, 0}, {F::I32, 92, 0}, {F::I32, 96, 0}, {F::I32, 100, 0}};

// The bytes at 24 and 32 leave three bytes each without a row before the float that follows. The
// last two bytes, 44 and 45, end at 46, and the size is rounded up to 48.
const ButesField kPickupButes[] = {{F::U8, 24, 0},     {F::F32, 28, 30.0}, {F::U8, 32, 1},
                                   {F::F32, 36, 30.0}, {F::I32, 40, 1},    {F::U8, 44, 0},
                                   {F::U8, 45, 1}};

// Integers and floats alternate in blocks: integers at 24 to 36 and 48 to 60, floats at 40, 44 and
// from 64 on. The last float ends at 92.
const ButesField kCinematicButes[] = {
    {F::I32, 24, 70},  {F::I32, 28, 350}, {F::I32, 32, 610}, {F::I32, 36, 443}, {F::F32, 40, 0.8},
    {F::F32, 44, 1.0}, {F::I32, 48, 225}, {F::I32, 52, 225}, {F::I32, 56, 225}, {F::I32, 60, 90},
    {F::F32, 64, 0.2}, {F::F32, 68, 1.0}, {F::F32, 72, 0.2}, {F::F32, 76, 0.5}, {F::F32, 80, 1.0},
    {F::F32, 84, 1.0}, {F::F32, 88, 5.0}};

// The floats at 120 and 124 stand in a long run of integers. Marked I32, their 0.7 and 0.9 would
// both be cut to 0 by the constructor's cast. Three bytes at 136 to 138 close the table, and the
// size is rounded up from 139 to 140.
const ButesField kMenuButes[] = {
    {F::I32, 24, 447},  {F::I32, 28, 300},  {F::I32, 32, 80},   {F::I32, 36, 620},
    {F::I32, 40, 255},  {F::I32, 44, 255},  {F::I32, 48, 255},  {F::I32, 52, 255},
    {F::I32, 56, 0},    {F::I32, 60, 0},    {F::I32, 64, 0},    {F::I32, 68, 255},
    {F::I32, 72, 255},  {F::I32, 76, 255},  {F::I32, 80, 255},  {F::I32, 84, 90},
    {F::I32, 88, 40},   {F::I32, 92, 40},   {F::I32, 96, 40},   {F::I32, 100, 200},
    {F::I32, 104, 255}, {F::I32, 108, 255}, {F::I32, 112, 255}, {F::I32, 116, 255},
    {F::F32, 120, 0.7}, {F::F32, 124, 0.9}, {F::I32, 128, 0},   {F::I32, 132, 17},
    {F::U8, 136, 0},    {F::U8, 137, 0},    {F::U8, 138, 1}};

// Fifteen floats, 24 + 15 * 4 = 84. The zeros are F32 rows and are therefore really written, so
// these fields don't depend on what the base class leaves in the image.
const ButesField kCinematicShotButes[] = {{F::F32, 24, 0.0}, {F::F32, 28, 1.0},  {F::F32, 32, 1.0},
                                          {F::F32, 36, 0.0}, {F::F32, 40, 1.0},  {F::F32, 44, 0.0},
                                          {F::F32, 48, 0.0}, {F::F32, 52, 0.0},  {F::F32, 56, 30.0},
                                          {F::F32, 60, 0.0}, {F::F32, 64, 85.0}, {F::F32, 68, 0.0},
                                          {F::F32, 72, 0.0}, {F::F32, 76, 0.0},  {F::F32, 80, 0.0}};

// Ten Name rows without a default text, so the constructor writes nothing at all for this type.
// The image keeps the state the Butes base gave it, and Name() goes to TextField unless a slot has
// since come to hold the marker.
const ButesField kCinematicShotGroupButes[] = {
    {F::Name, 24, 0, nullptr}, {F::Name, 28, 0, nullptr}, {F::Name, 32, 0, nullptr},
    {F::Name, 36, 0, nullptr}, {F::Name, 40, 0, nullptr}, {F::Name, 44, 0, nullptr},
    {F::Name, 48, 0, nullptr}, {F::Name, 52, 0, nullptr}, {F::Name, 56, 0, nullptr},
    {F::Name, 60, 0, nullptr}};

// Three bytes at 52 to 54 end the table at 55, rounded up to a size of 56. The first two rows
// match those of kPunishmentButes, but from 32 on the kinds differ: a float here, single bytes
// there.
const ButesField kStimulusButes[] = {
    {F::I32, 24, 87},  {F::I32, 28, 0},   {F::F32, 32, 0.0}, {F::F32, 36, 0.0}, {F::F32, 40, 0.0},
    {F::F32, 44, 0.0}, {F::F32, 48, 0.0}, {F::U8, 52, 0},    {F::U8, 53, 0},    {F::U8, 54, 0}};

// The two bytes at 32 and 33 are followed by an integer at 36; 34 and 35 have no row. The Name at
// 44 has no default text and is left alone by the constructor.
const ButesField kPunishmentButes[] = {{F::I32, 24, 87},         {F::I32, 28, 0}, {F::U8, 32, 0},
                                       {F::U8, 33, 0},           {F::I32, 36, 7}, {F::I32, 40, 0},
                                       {F::Name, 44, 0, nullptr}};

// Three groups of two Hash fields and an integer start at 48, 60 and 72, twelve bytes apart. In
// each group the constructor writes just the integer. Single bytes come in runs: 116 to 119 fill a
// word, while those from 124, 132 and 140 are three long and leave one byte without a row. The
// last run ends at 143, and the size is 144.
const ButesField kPropButes[] = {{F::I32, 24, 0},
                                 {F::I32, 28, 1},
                                 {F::I32, 32, 1},
                                 {F::U8, 36, 1},
                                 {F::F32, 40, 4.0},
                                 {F::U8, 44, 0},
                                 {F::Hash, 48, 0},
                                 {F::Hash, 52, 0},
                                 {F::I32, 56, 0},
                                 {F::Hash, 60, 0},
                                 {F::Hash, 64, 0},
                                 {F::I32, 68, 0},
                                 {F::Hash, 72, 0},
                                 {F::Hash, 76, 0},
                                 {F::I32, 80, 0},
                                 {F::Name, 84, 0, nullptr},
                                 {F::Hash, 88, 0},
                                 {F::Hash, 92, 0},
                                 {F::Hash, 96, 0},
                                 {F::U8, 100, 0},
                                 {F::Name, 104, 0, nullptr},
                                 {F::Name, 108, 0, nullptr},
                                 {F::Name, 112, 0, nullptr},
                                 {F::U8, 116, 1},
                                 {F::U8, 117, 1},
                                 {F::U8, 118, 1},
                                 {F::U8, 119, 1},
                                 {F::F32, 120, 2.0},
                                 {F::U8, 124, 0},
                                 {F::U8, 125, 1},
                                 {F::U8, 126, 1},
                                 {F::Hash, 128, 0},
                                 {F::U8, 132, 0},
                                 {F::U8, 133, 0},
                                 {F::U8, 134, 0},
                                 {F::I32, 136, -1},
                                 {F::U8, 140, 0},
                                 {F::U8, 141, 0},
                                 {F::U8, 142, 1}};

// GetStateValues() reads these fields by calculated offset, 24 + 4 * s, without consulting the
// table. They have to stay consecutive I32 fields starting at 24. The rows end at 64 while the
// layout size is 68, so the last four bytes of the image have no default.
const ButesField kPropExtraButes[] = {
    {F::I32, 24, 1}, {F::I32, 28, 1}, {F::I32, 32, 1}, {F::I32, 36, 1}, {F::I32, 40, 1},
    {F::I32, 44, 1}, {F::I32, 48, 1}, {F::I32, 52, 1}, {F::I32, 56, 1}, {F::I32, 60, 1}};

// Seven pairs of a Name and a float, pair n at 24 + 8 * n. The first pair's float is 1.0 and the
// others are 0.0. No pair has a default text, so the floats are the only part the constructor
// fills in.
const ButesField kPickupListButes[] = {
    {F::Name, 24, 0, nullptr}, {F::F32, 28, 1.0}, {F::Name, 32, 0, nullptr}, {F::F32, 36, 0.0},
    {F::Name, 40, 0, nullptr}, {F::F32, 44, 0.0}, {F::Name, 48, 0, nullptr}, {F::F32, 52, 0.0},
    {F::Name, 56, 0, nullptr}, {F::F32, 60, 0.0}, {F::Name, 64, 0, nullptr}, {F::F32, 68, 0.0},
    {F::Name, 72, 0, nullptr}, {F::F32, 76, 0.0}};

// Twenty-nine floats without gaps, 24 + 29 * 4 = 140. MenuButes has the same size with mostly
// integer fields, so equal sizes say nothing about equal content.
const ButesField kBikeButes[] = {
    {F::F32, 24, 0.2},   {F::F32, 28, 0.6},   {F::F32, 32, 1000.0}, {F::F32, 36, 0.01},
    {F::F32, 40, 0.7},   {F::F32, 44, 0.2},   {F::F32, 48, 4.0},    {F::F32, 52, 45.0},
    {F::F32, 56, 0.2},   {F::F32, 60, 0.2},   {F::F32, 64, 3.0},    {F::F32, 68, 0.2},
    {F::F32, 72, 0.08},  {F::F32, 76, 0.1},   {F::F32, 80, 0.2},    {F::F32, 84, 0.3},
    {F::F32, 88, 0.04},  {F::F32, 92, 1.15},  {F::F32, 96, 0.5},    {F::F32, 100, 0.5},
    {F::F32, 104, 0.08}, {F::F32, 108, 0.01}, {F::F32, 112, 0.08},  {F::F32, 116, 0.01},
    {F::F32, 120, 0.18}, {F::F32, 124, 0.0},  {F::F32, 128, 0.0},   {F::F32, 132, 250.0},
    {F::F32, 136, 72.0}};

// Twenty-eight integers, 24 + 28 * 4 = 136. CoasterCamButes and VehicleCamButes are 136 bytes too,
// but offset 28 is the integer 100 here and a float in both of those.
const ButesField kPhotoButes[] = {
    {F::I32, 24, 100},  {F::I32, 28, 100},  {F::I32, 32, 100},  {F::I32, 36, 540},
    {F::I32, 40, 348},  {F::I32, 44, 420},  {F::I32, 48, 370},  {F::I32, 52, 420},
    {F::I32, 56, 400},  {F::I32, 60, 320},  {F::I32, 64, 370},  {F::I32, 68, 270},
    {F::I32, 72, 260},  {F::I32, 76, 128},  {F::I32, 80, 22},   {F::I32, 84, 6},
    {F::I32, 88, 200},  {F::I32, 92, 50},   {F::I32, 96, 50},   {F::I32, 100, 200},
    {F::I32, 104, 180}, {F::I32, 108, 180}, {F::I32, 112, 180}, {F::I32, 116, 200},
    {F::I32, 120, 180}, {F::I32, 124, 180}, {F::I32, 128, 180}, {F::I32, 132, 200}};

// Another table of ten floats and 64 bytes, like kDodgeballCamButes and kFrisbeeButes. What tells
// them apart is the type name they are registered under.
const ButesField kTaggingButes[] = {{F::F32, 24, 0.7},  {F::F32, 28, 0.35},  {F::F32, 32, 1.5},
                                    {F::F32, 36, 0.75}, {F::F32, 40, 4.0},   {F::F32, 44, 2.0},
                                    {F::F32, 48, 10.0}, {F::F32, 52, 0.333}, {F::F32, 56, 60.0},
                                    {F::F32, 60, 3.0}};

// Sixty-six floats, entry n at 24 + 4 * n. Entry 45, for instance, is at 204 and holds 2.5.
// Position is the sole key to an entry, so an inserted value would give every later one a new
// meaning.
const ButesField kSurfaceSoundRangeButes[] = {
    {F::F32, 24, 2.0},  {F::F32, 28, 2.0},  {F::F32, 32, 2.0},  {F::F32, 36, 1.0},
    {F::F32, 40, 3.0},  {F::F32, 44, 2.0},  {F::F32, 48, 2.0},  {F::F32, 52, 2.0},
    {F::F32, 56, 2.0},  {F::F32, 60, 2.0},  {F::F32, 64, 2.0},  {F::F32, 68, 2.0},
    {F::F32, 72, 2.0},  {F::F32, 76, 2.0},  {F::F32, 80, 2.0},  {F::F32, 84, 3.0},
    {F::F32, 88, 1.0},  {F::F32, 92, 2.0},  {F::F32, 96, 2.0},  {F::F32, 100, 2.0},
    {F::F32, 104, 2.0}, {F::F32, 108, 2.0}, {F::F32, 112, 4.0}, {F::F32, 116, 2.0},
    {F::F32, 120, 2.0}, {F::F32, 124, 3.0}, {F::F32, 128, 3.0}, {F::F32, 132, 2.0},
    {F::F32, 136, 2.0}, {F::F32, 140, 2.0}, {F::F32, 144, 3.0}, {F::F32, 148, 3.0},
    {F::F32, 152, 3.0}, {F::F32, 156, 2.0}, {F::F32, 160, 2.0}, {F::F32, 164, 3.0},
    {F::F32, 168, 3.0}, {F::F32, 172, 3.0}, {F::F32, 176, 2.0}, {F::F32, 180, 2.0},
    {F::F32, 184, 2.0}, {F::F32, 188, 2.0}, {F::F32, 192, 2.0}, {F::F32, 196, 2.0},
    {F::F32, 200, 2.0}, {F::F32, 204, 2.5}, {F::F32, 208, 2.0}, {F::F32, 212, 2.0},
    {F::F32, 216, 2.0}, {F::F32, 220, 2.0}, {F::F32, 224, 2.0}, {F::F32, 228, 2.0},
    {F::F32, 232, 2.0}, {F::F32, 236, 2.0}, {F::F32, 240, 2.0}, {F::F32, 244, 2.0},
    {F::F32, 248, 4.0}, {F::F32, 252, 1.0}, {F::F32, 256, 1.5}, {F::F32, 260, 3.0},
    {F::F32, 264, 2.0}, {F::F32, 268, 3.0}, {F::F32, 272, 1.0}, {F::F32, 276, 1.0},
    {F::F32, 280, 1.0}, {F::F32, 284, 1.0}};

// Four floats; the rows end at 40, the size in kLayouts.
const ButesField kAreaTransitionButes[] = {
    {F::F32, 24, 1.0}, {F::F32, 28, 1.5}, {F::F32, 32, 200.0}, {F::F32, 36, 0.35}};

// Two integers followed by two floats. The change of kind comes at 32, with no gap to mark it.
const ButesField kTrafficButes[] = {
    {F::I32, 24, 2}, {F::I32, 28, 5000}, {F::F32, 32, 8.0}, {F::F32, 36, 0.17}};

// The 15 at 36 is the one integer among floats; reading it as a float would give a tiny number
// close to zero instead of 15.
const ButesField kPlayerAwarenessButes[] = {{F::F32, 24, 0.3}, {F::F32, 28, 3.0}, {F::F32, 32, 5.0},
                                            {F::I32, 36, 15},  {F::F32, 40, 0.2}, {F::F32, 44, 0.4},
                                            {F::F32, 48, 0.4}, {F::F32, 52, 1.0}};

// Single bytes at 24 and 40 are both followed by a four-byte field on the next boundary, so 25 to
// 27 and 41 to 43 have no row.
const ButesField kStoreCamButes[] = {{F::U8, 24, 1},     {F::F32, 28, 0.005}, {F::F32, 32, 0.0},
                                     {F::F32, 36, 0.08}, {F::U8, 40, 1},      {F::I32, 44, 0},
                                     {F::F32, 48, 1.0}};

// Seventeen floats, 24 + 17 * 4 = 92. At 32 and 36, and again at 40 and 44, a -1.0 is followed by
// 1.0; exchanging the two rows of such a pair would flip its signs.
const ButesField kSoccerPButes[] = {{F::F32, 24, 2.0},   {F::F32, 28, 2.0},   {F::F32, 32, -1.0},
                                    {F::F32, 36, 1.0},   {F::F32, 40, -1.0},  {F::F32, 44, 1.0},
                                    {F::F32, 48, 0.0},   {F::F32, 52, 0.0},   {F::F32, 56, 100.0},
                                    {F::F32, 60, 15.0},  {F::F32, 64, 1.0},   {F::F32, 68, 300.0},
                                    {F::F32, 72, 100.0}, {F::F32, 76, 300.0}, {F::F32, 80, 150.0},
                                    {F::F32, 84, 300.0}, {F::F32, 88, 250.0}};

// The integer 5 at 36 lies between floats and must be read as an integer.
const ButesField kRadarButes[] = {{F::F32, 24, 3000.0}, {F::F32, 28, 3000.0}, {F::F32, 32, 0.5},
                                  {F::I32, 36, 5},      {F::F32, 40, 10.0},   {F::F32, 44, 0.1}};

const ButesField kArmWrestlingButes[] = {
    {F::F32, 24, 30.0}, {F::F32, 28, 0.1}, {F::F32, 32, 30.0}, {F::F32, 36, 60.0}};

// The smallest layout: one float from 24 to 28. A further four-byte row at 28 would also need the
// size in kLayouts raised to 32, since only the row count adjusts itself.
const ButesField kMiscGameButes[] = {{F::F32, 24, 1.0}};

const ButesField kArcadeRaceCameraButes[] = {
    {F::F32, 24, 0.9}, {F::F32, 28, 60.0}, {F::F32, 32, 0.0}};

// The first twenty floats are ten pairs of equal magnitude, negative value first: -10 and 10 at 24
// and 28, -5 and 5 at 32 and 36, and so on up to 100. The five from 104 on are single positive
// values and don't follow that pattern.
const ButesField kGlobalSpineControlButes[] = {
    {F::F32, 24, -10.0}, {F::F32, 28, 10.0},  {F::F32, 32, -5.0},  {F::F32, 36, 5.0},
    {F::F32, 40, -15.0}, {F::F32, 44, 15.0},  {F::F32, 48, -10.0}, {F::F32, 52, 10.0},
    {F::F32, 56, -20.0}, {F::F32, 60, 20.0},  {F::F32, 64, -15.0}, {F::F32, 68, 15.0},
    {F::F32, 72, -20.0}, {F::F32, 76, 20.0},  {F::F32, 80, -15.0}, {F::F32, 84, 15.0},
    {F::F32, 88, -20.0}, {F::F32, 92, 20.0},  {F::F32, 96, -15.0}, {F::F32, 100, 15.0},
    {F::F32, 104, 30.0}, {F::F32, 108, 40.0}, {F::F32, 112, 2.0},  {F::F32, 116, 15.0},
    {F::F32, 120, 150.0}};

// The last two rows have the positive value first, 120 at 64 and -120 at 68, the reverse of the
// order in kGlobalSpineControlButes. The 14 at 60 is an integer between floats.
const ButesField kSpineControlWeightButes[] = {
    {F::F32, 24, 500.0}, {F::F32, 28, 200.0}, {F::F32, 32, 0.3},   {F::F32, 36, 0.3},
    {F::F32, 40, 0.4},   {F::F32, 44, 0.4},   {F::F32, 48, 0.4},   {F::F32, 52, 0.5},
    {F::F32, 56, 0.5},   {F::I32, 60, 14},    {F::F32, 64, 120.0}, {F::F32, 68, -120.0}};

// Eight single bytes from 36 to 43 fill two words exactly, so the float at 44 follows directly.
// The -2 at 132 needs the signed I32 kind. Name rows without a text and the Hash rows at 144, 148,
// 156 and 160 are not written by the constructor.
const ButesField kObjectButes[] = {{F::I32, 24, 0},
                                   {F::Name, 28, 0, nullptr},
                                   {F::I32, 32, 2},
                                   {F::U8, 36, 1},
                                   {F::U8, 37, 0},
                                   {F::U8, 38, 1},
                                   {F::U8, 39, 0},
                                   {F::U8, 40, 0},
                                   {F::U8, 41, 1},
                                   {F::U8, 42, 0},
                                   {F::U8, 43, 0},
                                   {F::F32, 44, 1.0},
                                   {F::F32, 48, 0.5},
                                   {F::I32, 52, 10},
                                   {F::I32, 56, 0},
                                   {F::I32, 60, 0},
                                   {F::I32, 64, 0},
                                   {F::F32, 68, 0.1},
                                   {F::Name, 72, 0, nullptr},
                                   {F::Name, 76, 0, nullptr},
                                   {F::Name, 80, 0, nullptr},
                                   {F::Name, 84, 0, nullptr},
                                   {F::Name, 88, 0, nullptr},
                                   {F::Name, 92, 0, nullptr},
                                   {F::I32, 96, 0},
                                   {F::I32, 100, 0},
                                   {F::U8, 104, 0},
                                   {F::U8, 105, 1},
                                   {F::U8, 106, 0},
                                   {F::F32, 108, 1.0},
                                   {F::F32, 112, 0.0},
                                   {F::Name, 116, 0, nullptr},
                                   {F::Name, 120, 0, nullptr},
                                   {F::I32, 124, 1},
                                   {F::I32, 128, 1},
                                   {F::I32, 132, -2},
                                   {F::I32, 136, 0},
                                   {F::Name, 140, 0, nullptr},
                                   {F::Hash, 144, 0},
                                   {F::Hash, 148, 0},
                                   {F::I32, 152, 0},
                                   {F::Hash, 156, 0},
                                   {F::Hash, 160, 0}};

// The one table that uses the U16 kind. Six single bytes end at 329, which puts the 16-bit field
// at 330 on an even offset with no gap. Its 65534 fits an unsigned 16-bit value, and a four-byte
// kind there would run into the integer at 332. The fields at 336 and 338 share one word in the
// same way.
const ButesField kProjectileButes[] = {{F::F32, 24, 0.2},
                                       {F::I32, 28, 255},
                                       {F::I32, 32, 255},
                                       {F::I32, 36, 255},
                                       {F::I32, 40, 255},
                                       {F::F32, 44, 0.8},
                                       {F::I32, 48, 5},
                                       {F::U8, 52, 1},
                                       {F::F32, 56, 10.0},
                                       {F::F32, 60, 10.0},
                                       {F::U8, 64, 0},
                                       {F::I32, 68, 87},
                                       {F::I32, 72, 5000},
                                       {F::F32, 76, 0.2},
                                       {F::F32, 80, 0.4},
                                       {F::Name, 84, 0, nullptr},
                                       {F::Name, 88, 0, nullptr},
                                       {F::F32, 92, 0.001},
                                       {F::F32, 96, 0.2},
                                       {F::F32, 100, 0.4},
                                       {F::F32, 104, -1.0},
                                       {F::F32, 108, -1.0},
                                       {F::F32, 112, -1.0},
                                       {F::F32, 116, -1.0},
                                       {F::F32, 120, -1.0},
                                       {F::U8, 124, 0},
                                       {F::F32, 128, 1.0},
                                       {F::F32, 132, 1.0},
                                       {F::I32, 136, 0},
                                       {F::U8, 140, 0},
                                       {F::U8, 141, 0},
                                       {F::U8, 142, 0},
                                       {F::U8, 143, 1},
                                       {F::U8, 144, 1},
                                       {F::F32, 148, 0.0},
                                       {F::F32, 152, 1.0},
                                       {F::F32, 156, 0.0},
                                       {F::F32, 160, 0.2},
                                       {F::Name, 164, 0, nullptr},
                                       {F::Name, 168, 0, nullptr},
                                       {F::Name, 172, 0, nullptr},
                                       {F::I32, 176, 2},
                                       {F::Name, 180, 0, nullptr},
                                       {F::Name, 184, 0, nullptr},
                                       {F::I32, 188, 2},
                                       {F::Name, 192, 0, nullptr},
                                       {F::I32, 196, 2},
                                       {F::I32, 200, 300},
                                       {F::I32, 204, 0},
                                       {F::F32, 208, 0.0},
                                       {F::U8, 212, 0},
                                       {F::F32, 216, 30.0},
                                       {F::U8, 220, 0},
                                       {F::U8, 221, 0},
                                       {F::I32, 224, 0},
                                       {F::U8, 228, 1},
                                       {F::F32, 232, 0.0},
                                       {F::F32, 236, 1.0},
                                       {F::I32, 240, 0},
                                       {F::F32, 244, 0.2},
                                       {F::F32, 248, 0.03},
                                       {F::F32, 252, 0.008},
                                       {F::F32, 256, 0.2},
                                       {F::F32, 260, 0.0},
                                       {F::F32, 264, 0.4},
                                       {F::F32, 268, 0.0},
                                       {F::F32, 272, 0.0},
                                       {F::F32, 276, 0.4},
                                       {F::F32, 280, 10.0},
                                       {F::F32, 284, 2.0},
                                       {F::F32, 288, 0.0},
                                       {F::U8, 292, 0},
                                       {F::F32, 296, 1.0},
                                       {F::Name, 300, 0, nullptr},
                                       {F::U8, 304, 0},
                                       {F::Hash, 308, 0},
                                       {F::Hash, 312, 0},
                                       {F::Hash, 316, 0},
                                       {F::Hash, 320, 0},
                                       {F::U8, 324, 0},
                                       {F::U8, 325, 0},
                                       {F::U8, 326, 0},
                                       {F::U8, 327, 0},
                                       {F::U8, 328, 0},
                                       {F::U8, 329, 0},
                                       {F::U16, 330, 65534},
                                       {F::I32, 332, 0},
                                       {F::U16, 336, 65534},
                                       {F::U16, 338, 65534},
                                       {F::I32, 340, 1}};

// Both sorts of Name row occur side by side. Name(28) yields "F_Start" from this table while its
// marker stands, whereas the slot at 24 gets no marker and its lookup goes to TextField.
const ButesField kTimePeriodButes[] = {{F::Name, 24, 0, nullptr}, {F::Name, 28, 0, "F_Start"},
                                       {F::Name, 32, 0, "F_End"}, {F::I32, 36, 0},
                                       {F::I32, 40, 0},           {F::I32, 44, 24},
                                       {F::I32, 48, 0},           {F::I32, 52, 0}};

// One integer and four Name rows that have a default text, so the constructor writes the number 5
// and four markers. The strings themselves stay in this table and are found again by offset.
const ButesField kTimeCycleButes[] = {{F::I32, 24, 5},
                                      {F::Name, 28, 0, "STimeCycle.lua"},
                                      {F::Name, 32, 0, "F_AttendedClass"},
                                      {F::Name, 36, 0, "F_MissedClass"},
                                      {F::Name, 40, 0, "F_MissedCurfew"}};

// A row holds the type name, image size in bytes, table and row count. std::size keeps the count
// right when a table changes, but the size is typed by hand: it must reach past the last field, as
// with DebugPlayerButes, whose fields end at 45 and whose size is 48. Names must match the class
// names letter for letter, because the constructors search by the spelled-out class name. The
// order of rows doesn't affect the result, since no name occurs twice.
const ButesLayout kLayouts[] = {
    {"ObjectButes", 164, kObjectButes, std::size(kObjectButes)},
    {"ProjectileButes", 344, kProjectileButes, std::size(kProjectileButes)},
    {"TimePeriodButes", 56, kTimePeriodButes, std::size(kTimePeriodButes)},
    {"TimeCycleButes", 44, kTimeCycleButes, std::size(kTimeCycleButes)},
    {"FightCamButes", 208, kFightCamButes, std::size(kFightCamButes)},
    {"CoasterCamButes", 136, kCoasterCamButes, std::size(kCoasterCamButes)},
    {"VehicleCamButes", 136, kVehicleCamButes, std::size(kVehicleCamButes)},
    {"FollowCam3Butes", 248, kFollowCam3Butes, std::size(kFollowCam3Butes)},
    {"DodgeballCamButes", 64, kDodgeballCamButes, std::size(kDodgeballCamButes)},
    {"DodgeballPhysicsButes", 84, kDodgeballPhysicsButes, std::size(kDodgeballPhysicsButes)},
    {"DodgeballAIButes", 188, kDodgeballAIButes, std::size(kDodgeballAIButes)},
    {"DodgeballAIRampButes", 40, kDodgeballAIRampButes, std::size(kDodgeballAIRampButes)},
    {"DodgeballGameButes", 92, kDodgeballGameButes, std::size(kDodgeballGameButes)},
    {"AIButes", 168, kAIButes, std::size(kAIButes)},
    {"FightCollisionButes", 72, kFightCollisionButes, std::size(kFightCollisionButes)},
    {"ButtonTriggerButes", 40, kButtonTriggerButes, std::size(kButtonTriggerButes)},
    {"DodgeballArenaButes", 52, kDodgeballArenaButes, std::size(kDodgeballArenaButes)},
    {"DebugPlayerButes", 48, kDebugPlayerButes, std::size(kDebugPlayerButes)},
    {"PlayerButes", 292, kPlayerButes, std::size(kPlayerButes)},
    {"FrisbeeButes", 64, kFrisbeeButes, std::size(kFrisbeeButes)},
    {"FirstPersonCamButes", 60, kFirstPersonCamButes, std::size(kFirstPersonCamButes)},
    {"OffsetCamButes", 156, kOffsetCamButes, std::size(kOffsetCamButes)},
    {"CrosshairButes", 68, kCrosshairButes, std::size(kCrosshairButes)},
    {"ActionMapButes", 104, kActionMapButes, std::size(kActionMapButes)},
    {"PickupButes", 48, kPickupButes, std::size(kPickupButes)},
    {"CinematicButes", 92, kCinematicButes, std::size(kCinematicButes)},
    {"MenuButes", 140, kMenuButes, std::size(kMenuButes)},
    {"CinematicShotButes", 84, kCinematicShotButes, std::size(kCinematicShotButes)},
    {"CinematicShotGroupButes", 64, kCinematicShotGroupButes, std::size(kCinematicShotGroupButes)},
    {"StimulusButes", 56, kStimulusButes, std::size(kStimulusButes)},
    {"PunishmentButes", 48, kPunishmentButes, std::size(kPunishmentButes)},
    {"PropButes", 144, kPropButes, std::size(kPropButes)},
    {"PropExtraButes", 68, kPropExtraButes, std::size(kPropExtraButes)},
    {"PickupListButes", 80, kPickupListButes, std::size(kPickupListButes)},
    {"BikeButes", 140, kBikeButes, std::size(kBikeButes)},
    {"PhotoButes", 136, kPhotoButes, std::size(kPhotoButes)},
    {"TaggingButes", 64, kTaggingButes, std::size(kTaggingButes)},
    {"SurfaceSoundRangeButes", 288, kSurfaceSoundRangeButes, std::size(kSurfaceSoundRangeButes)},
    {"AreaTransitionButes", 40, kAreaTransitionButes, std::size(kAreaTransitionButes)},
    {"TrafficButes", 40, kTrafficButes, std::size(kTrafficButes)},
    {"PlayerAwarenessButes", 56, kPlayerAwarenessButes, std::size(kPlayerAwarenessButes)},
    {"StoreCamButes", 52, kStoreCamButes, std::size(kStoreCamButes)},
    {"SoccerPButes", 92, kSoccerPButes, std::size(kSoccerPButes)},
    {"RadarButes", 48, kRadarButes, std::size(kRadarButes)},
    {"ArmWrestlingButes", 40, kArmWrestlingButes, std::size(kArmWrestlingButes)},
    {"MiscGameButes", 28, kMiscGameButes, std::size(kMiscGameButes)},
    {"ArcadeRaceCameraButes", 36, kArcadeRaceCameraButes, std::size(kArcadeRaceCameraButes)},
    {"GlobalSpineControlButes", 124, kGlobalSpineControlButes, std::size(kGlobalSpineControlButes)},
    {"SpineControlWeightButes", 72, kSpineControlWeightButes, std::size(kSpineControlWeightButes)},
};

// For the constructors below, which need a reference to hand on to LaidOutButes. The result of the
// lookup is dereferenced without a test, so the name must be in kLayouts; for names that may be
// unknown, call FindButesLayout() and check for null.
const ButesLayout& LayoutOf(const char* type) { return *FindButesLayout(type); }

}  // namespace

// Linear search by exact, case-sensitive name. The returned pointer refers to an entry of the
// static table, so it stays valid for the life of the program and must not be freed. Null means
// that the type has no layout here.
const ButesLayout* FindButesLayout(const char* type) {
  // strcmp must not be given a null pointer, so a missing name is answered before the search
  // starts.
  if (!type) return nullptr;
  // The loop variable has to be a reference: the address returned is then that of the table entry,
  // not of a copy that dies with the loop pass.
  for (const ButesLayout& l : kLayouts)
    if (std::strcmp(l.type, type) == 0) return &l;
  // An unknown name is an ordinary outcome for callers, reported by null.
  return nullptr;
}

// The base is constructed first with the layout's size, so the image exists before the first
// default is written. The rows are then applied one at a time at their own offsets, which makes
// their order irrelevant as long as no two overlap. Bytes that have no row, Hash fields and Name
// fields without a text keep what the base put there.
LaidOutButes::LaidOutButes(const ButesLayout& layout) : Butes(layout.size), m_layout(layout) {
  ObjectImage& image = Image();
  for (uint32_t i = 0; i < layout.count; ++i) {
    const ButesField& f = layout.fields[i];
    // The cast in each case picks how many bytes are written and in which format, because the
    // table keeps its numbers in one common type. There is no default branch: a kind added without
    // a case here would leave its fields unwritten.
    switch (f.kind) {
      case F::F32:
        image.Set(f.offset, static_cast<float>(f.value));
        break;
      case F::I32:
        // The cast drops any fraction, so whole numbers belong in I32 rows. Negative defaults such
        // as the -1 at 124 in kOffsetCamButes are kept.
        image.Set(f.offset, static_cast<int32_t>(f.value));
        break;
      case F::U8:
        // One byte is written, which keeps packed neighbours intact: in kObjectButes the field at
        // 36 is set to 1 without touching the one at 37.
        image.Set(f.offset, static_cast<uint8_t>(f.value));
        break;
      case F::U16:
        image.Set(f.offset, static_cast<uint16_t>(f.value));
        break;
      case F::Name:
        // A slot is read back as 32 bits, so it gets a marker instead of the address of the text.
        // Name() recognises the marker and fetches the text from the layout. Without a default
        // text no marker may be set, or Name() would find the row and return its null instead of
        // asking TextField.
        if (f.name) image.Set(f.offset, kDefaultNameSlot);
        break;
      // Listed so that the kind is handled knowingly: the value column of a Hash row is ignored,
      // and a number other than zero entered there would have no effect.
      case F::Hash:
        break;
    }
  }
}

// Returns the text of the Name field at the given offset, from one of two sources. While the slot
// holds the marker set by the constructor, the text comes from the layout table; otherwise
// TextField handles the offset. For TimeCycleButes, Name(28) gives "STimeCycle.lua" until slot 28
// is overwritten. Strings from the table are literals and must not be freed or changed.
const char* LaidOutButes::Name(uint32_t offset) const {
  // Testing the slot first lets a value written after construction take priority over the table's
  // default.
  if (Image().Get<uint32_t>(offset) != kDefaultNameSlot) return TextField(offset);
  // Both offset and kind must match, so a number field whose bits happen to equal the marker is
  // not mistaken for a name.
  for (uint32_t i = 0; i < m_layout.count; ++i)
    if (m_layout.fields[i].offset == offset && m_layout.fields[i].kind == F::Name)
      return m_layout.fields[i].name;
  // Reached when the slot holds the marker but the layout has no Name row at that offset, for
  // example when a wrong offset is passed.
  return nullptr;
}

namespace butes {
// Defines a default constructor for one class. #cls turns the class name into the string that is
// looked up, so renaming a class also means renaming its entry in kLayouts; a mismatch shows up
// when an object is constructed, not when the code is compiled.
#define ACT_LAID_OUT_BUTES_CTOR(cls) \
  cls::cls() : LaidOutButes(LayoutOf(#cls)) {}
// ACT_LAID_OUT_BUTES applies the macro to its list of classes, giving them their constructors in
// one go. PropExtraButes has its constructor written out below and so can't be in that list, as it
// would then be defined twice.
ACT_LAID_OUT_BUTES(ACT_LAID_OUT_BUTES_CTOR)
#undef ACT_LAID_OUT_BUTES_CTOR

PropExtraButes::PropExtraButes() : LaidOutButes(LayoutOf("PropExtraButes")) {}

// Gathers the per-state integers into one array on the first call and returns the same array
// afterwards. Values must be in the image before that first call: later changes to the image don't
// reach the array. The object owns the memory, so callers must not free the pointer or use it
// after the object is gone.
const int32_t* PropExtraButes::GetStateValues() {
  if (!m_values) {
    m_values = std::make_unique<int32_t[]>(kStates);
    // State s is read from 24 + 4 * s, so state 0 comes from 24 and state 3 from 36. Fields not
    // changed since construction give 1, the default in kPropExtraButes.
    for (int32_t s = 0; s < kStates; ++s) m_values[s] = I32(24 + 4 * static_cast<uint32_t>(s));
  }
  return m_values.get();
}
}  // namespace butes
