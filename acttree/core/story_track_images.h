/*
 * Lays out the memory of dialogue, camera, script, mission, text and face tracks as plain structs
 * without methods. Each begins with the shared 24-byte base, so a track's own parameters start at
 * 24, and the fields marked run time follow them. Flags are bytes and references are 32-bit words,
 * which keeps the layout the same on 32-bit and 64-bit builds. A static_assert pins each size, and
 * offsetof checks cover places where a shifted byte could leave the size unchanged.
 */
#pragma once
// Object images of the story's tracks: dialogue, shots, scripted cameras,
// script calls, missions and text. Templates patch these by byte offset, so
// every size and offset is part of the tree file format. Text fields are
// slots resolved through the template's tree (Track::TextField); a context
// field only keeps its place, the object holds the pointer.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

// --- Dialogue and shots ------------------------------------------------------------

struct CinematicTrackImage {
  TrackBaseImage track;        // 0
  uint8_t useCinematicCamera;  // 24
  uint8_t backToFollowCamera;  // 25
  uint8_t widescreen;          // 26
  // Four one-byte flags fill 24 to 27 exactly, so the first text slot lands on 28 with no padding.
  uint8_t giveShot;            // 27 (1)
  uint32_t shot;               // 28: text
  uint32_t settings;           // 32: text
  int32_t firstSubject;        // 36
  int32_t secondSubject;       // 40 (1)
  int32_t option;              // 44
  // Stays a 32-bit word even where pointers take eight bytes; a real pointer here would make the
  // struct 56 bytes on such a build.
  uint32_t context;            // 48 (run time)
};
// 24 for the base, 4 for the flags and six words make 52. Swapping two members of the same type,
// such as the two subjects, would still pass these checks, so compare the order by hand.
static_assert(sizeof(CinematicTrackImage) == 52);
static_assert(offsetof(CinematicTrackImage, shot) == 28);
static_assert(offsetof(CinematicTrackImage, context) == 48);

struct DialogLineTrackImage {
  TrackBaseImage track;   // 0
  float leadIn;           // 24
  float pause;            // 28
  uint32_t textKey;       // 32: text
  uint32_t eventName;     // 36: text
  int32_t line;           // 40
  uint8_t alternate;      // 44 (1)
  uint8_t setSpeaker;     // 45
  // Explicit padding fills the gap the compiler would leave anyway before the aligned speaker
  // word: flags at 44 and 45, padding at 46 and 47, speaker at 48.
  uint8_t pad0[2];        // 46
  int32_t speaker;        // 48
  uint8_t faceEachOther;  // 52 (1)
  uint8_t showSubtitle;   // 53 (1)
  uint8_t playSpeech;     // 54 (1)
  uint8_t pad1;           // 55
  uint32_t shot;          // 56: text
  uint8_t reverseShot;    // 60 (1)
  uint8_t pad2[3];        // 61
  int32_t option;         // 64
  uint8_t chain;          // 68 (1)
  uint8_t lookAhead;      // 69 (1)
  uint8_t requestOption;  // 70
  uint8_t pad3;           // 71
  // The parameters end at 71. From here to the end, 32 bytes hold the state of a running line, so
  // tree data has no parameter to patch in this range.
  uint32_t context;       // 72 (run time)
  uint8_t lookAheadToDo;  // 76 (run time)
  uint8_t pad4[3];        // 77
  uint32_t dueTime;       // 80 (run time): game timer, ms
  int32_t minimumMs;      // 84 (run time)
  uint8_t skipWasUp;      // 88 (run time)
  uint8_t released;       // 89 (run time)
  // Needed to hold noLookAhead at 91. Without it that flag would slide to 90, while eventNumber
  // stayed at 92 and the size at 104.
  uint8_t pad5;           // 90
  uint8_t noLookAhead;    // 91 (run time)
  int32_t eventNumber;    // 92 (run time)
  int32_t lineInUse;      // 96 (run time)
  uint32_t speakingPed;   // 100 (run time)
};
static_assert(sizeof(DialogLineTrackImage) == 104);
static_assert(offsetof(DialogLineTrackImage, speaker) == 48);
static_assert(offsetof(DialogLineTrackImage, shot) == 56);
static_assert(offsetof(DialogLineTrackImage, chain) == 68);
static_assert(offsetof(DialogLineTrackImage, released) == 89);
// This is the check that catches a lost pad5, since the size and the other offsets would not
// change.
static_assert(offsetof(DialogLineTrackImage, noLookAhead) == 91);
static_assert(offsetof(DialogLineTrackImage, speakingPed) == 100);

struct DialogShotTrackImage {
  TrackBaseImage track;         // 0
  uint32_t shot;                // 24: text
  uint32_t settings;            // 28: text
  int32_t option;               // 32 (1000)
  uint8_t flagA;                // 36 (1)
  uint8_t flagB;                // 37
  uint8_t subjectsFromContext;  // 38
  uint8_t passFlag;             // 39 (1)
  uint8_t flagC;                // 40 (1)
  uint8_t lockChanges;          // 41
  uint8_t pad[2];               // 42
  uint32_t context;             // 44 (run time)
};
static_assert(sizeof(DialogShotTrackImage) == 48);
// Six flags run from 36 to 41. If one were dropped, alignment would still put the context at 44
// and keep the size at 48, so only this check would notice.
static_assert(offsetof(DialogShotTrackImage, lockChanges) == 41);

struct CancelConversationTrackImage {
  TrackBaseImage track;  // 0
};
// With the base as its sole member, this also proves that the base is 24 bytes; the offsets noted
// in the other structs rest on that.
static_assert(sizeof(CancelConversationTrackImage) == 24);

// --- Scripted cameras ----------------------------------------------------------------

struct CameraPathTrackImage {
  TrackBaseImage track;  // 0
  uint8_t active;        // 24
  uint8_t restore;       // 25
  uint8_t pad[2];        // 26
  uint32_t path;         // 28: text
  uint32_t pointList;    // 32: text
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(CameraPathTrackImage) == 40);

struct CameraCutscenePathTrackImage {
  TrackBaseImage track;  // 0
  uint32_t file;         // 24: text
  uint8_t load;          // 28 (1)
  uint8_t restore;       // 29 (1)
  uint8_t switchOption;  // 30
  uint8_t keepPlayer;    // 31 (1)
  uint8_t hidePlayer;    // 32 (1)
  // Five flags from 28 to 32 spill into a second word, so three bytes of padding bring nearClip to
  // 36.
  uint8_t pad[3];        // 33
  float nearClip;        // 36 (-1)
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(CameraCutscenePathTrackImage) == 44);
static_assert(offsetof(CameraCutscenePathTrackImage, nearClip) == 36);

struct CameraXYZTrackImage {
  TrackBaseImage track;     // 0
  uint8_t takeInput;        // 24
  uint8_t restore;          // 25
  uint8_t switchOption;     // 26 (1)
  uint8_t pad0;             // 27
  float position[3];        // 28 (0.3, -3, 0.5)
  float lookAt[3];          // 40
  uint8_t widescreen;       // 52 (1)
  uint8_t keepFov;          // 53
  uint8_t pad1[2];          // 54
  // Signed, so that it can hold -1.
  int32_t frame;            // 56 (-1)
  uint8_t cameraByte;       // 60
  uint8_t stickOrbit;       // 61
  uint8_t pad2[2];          // 62
  // Each limits pair is stored low value first, so the upper yaw limit is at 68 and the upper
  // pitch limit at 76.
  float yawLimits[2];       // 64 (-360, 360)
  float pitchLimits[2];     // 72 (-75, 75)
  uint8_t fromCurrent;      // 80
  uint8_t pad3[3];          // 81
  uint32_t context;         // 84 (run time)
  // Members declared on one line still take their offsets in the order written, so reordering the
  // names moves the fields.
  float yaw, yawSpeed;      // 88, 92 (run time)
  float pitch, pitchSpeed;  // 96, 100 (run time)
};
static_assert(sizeof(CameraXYZTrackImage) == 104);
static_assert(offsetof(CameraXYZTrackImage, frame) == 56);
static_assert(offsetof(CameraXYZTrackImage, fromCurrent) == 80);
static_assert(offsetof(CameraXYZTrackImage, pitchSpeed) == 100);

// Has no context slot. The slot's offset also differs between the structs that have one, so shared
// code cannot assume a common place for it.
struct CameraLookatPlayerTrackImage {
  TrackBaseImage track;  // 0
  uint8_t flag;          // 24
  uint8_t pad[3];        // 25
  float offset;          // 28
};
static_assert(sizeof(CameraLookatPlayerTrackImage) == 32);

struct CameraFadeSetupTrackImage {
  TrackBaseImage track;  // 0
  uint8_t use;           // 24
  uint8_t pad[3];        // 25
  // One array of three words, patched separately at 28, 32 and 36.
  int32_t words[3];      // 28 (30, 0, 180)
};
static_assert(sizeof(CameraFadeSetupTrackImage) == 40);

// --- Script, mission and text ------------------------------------------------------

struct ScriptTrackImage {
  TrackBaseImage track;   // 0
  uint8_t passArguments;  // 24
  uint8_t pad0[3];        // 25
  float number;           // 28
  uint8_t passPedHandle;  // 32
  uint8_t passTrigger;    // 33
  uint8_t pad1[2];        // 34
  uint32_t script;        // 36: text
  uint32_t function;      // 40: text
  uint8_t branch;         // 44
  uint8_t pad2[3];        // 45
  uint32_t context;       // 48 (run time)
  // Holds the word between context and found. Removing it would move found to 52 and updates to
  // 56, and shrink the struct to 60.
  uint32_t spare;         // 52
  uint32_t found;         // 56 (run time)
  int32_t updates;        // 60 (run time)
};
static_assert(sizeof(ScriptTrackImage) == 64);
static_assert(offsetof(ScriptTrackImage, branch) == 44);

struct MissionTrackImage {
  TrackBaseImage track;  // 0
  // A name key, unlike the script and text tracks' names, which are text slots; the two are not
  // interchangeable.
  uint32_t mission;      // 24: name key
  uint8_t option;        // 28
  uint8_t pad[3];        // 29
  uint32_t context;      // 32 (run time)
  // Follows the context, so the context is not the last word of this image.
  int32_t started;       // 36 (run time, -1)
};
static_assert(sizeof(MissionTrackImage) == 40);

struct TextLineTrackImage {
  TrackBaseImage track;  // 0
  uint32_t textKey;      // 24: text
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(TextLineTrackImage) == 32);

struct TextTrackImage {
  TrackBaseImage track;  // 0
  uint32_t textKey;      // 24: text
  int32_t font;          // 28: a 16-bit index in a 32-bit word
  // A byte array has no alignment of its own and takes up exactly 32 to 47, which keeps x at 48.
  uint8_t unused0[16];   // 32
  int32_t x;             // 48
  int32_t y;             // 52
  uint8_t unused1[4];    // 56
  uint8_t style2;        // 60 (1)
  uint8_t right;         // 61 (1)
  uint8_t pad[2];        // 62
  uint32_t context;      // 64 (run time)
};
static_assert(sizeof(TextTrackImage) == 68);
// Together with the style2 check, this guards the two unused blocks, whose lengths set the offsets
// of the fields after them.
static_assert(offsetof(TextTrackImage, x) == 48);
static_assert(offsetof(TextTrackImage, style2) == 60);

struct DrawTextTrackImage {
  TrackBaseImage track;  // 0
  uint32_t textKey;      // 24: text
  // This extra word moves the context from 28, its place in TextLineTrackImage, to 32, so the two
  // images cannot stand in for each other.
  int32_t line;          // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(DrawTextTrackImage) == 36);

struct MenuTrackImage {
  TrackBaseImage track;  // 0
};
static_assert(sizeof(MenuTrackImage) == 24);

// --- Faces ---------------------------------------------------------------------------------

struct FacialEyeTrackImage {
  TrackBaseImage track;  // 0
  int32_t mode;          // 24
  float lookX;           // 28
  float lookY;           // 32
  float speed;           // 36
  // At 40 here but at 32 in FacialValueTrackImage, so a patch for one face layout would hit the
  // wrong field in the other. Only mode shares both its offset and its meaning.
  int32_t participant;   // 40
};
static_assert(sizeof(FacialEyeTrackImage) == 44);

// The eyelid, eyebrow and mouth tracks share one layout.
struct FacialValueTrackImage {
  TrackBaseImage track;  // 0
  int32_t mode;          // 24
  float value;           // 28
  int32_t participant;   // 32
  uint32_t context;      // 36 (run time)
};
// A change to this size or to a field's offset affects the eyelid, eyebrow and mouth tracks
// together.
static_assert(sizeof(FacialValueTrackImage) == 40);
