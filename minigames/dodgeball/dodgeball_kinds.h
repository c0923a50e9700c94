/*
 * Keeps two X-macro lists as the single record of each node type's name, class, image, size and
 * keep-alive default, so tables built from them cannot drift apart. Here the lists expand into
 * compile-time size checks, two counts and two name/size/alive tables; the node source expands
 * them again into registry rows with factories. The class column is ignored by the expansions
 * here, so this header needs the images but no class declarations.
 */
#pragma once
// The 41 node types that exist only while a dodgeball game exists, in
// registration order: 27 tracks, then 14 conditions. A row: registered name,
// class, image, object size in bytes, the heap factory's keep-alive default.
#include <cstddef>
#include <cstdint>

#include "minigames/dodgeball/dodgeball_images.h"

// The name column is turned into a string and hashed into the registry key, so renaming a row
// changes the key it is found by. Sizes include the 24-byte track base: DodgeballSetPath is 24 + 3
// * 4 = 36.
#define DB_TRACK_KINDS(X)                                                                          \
  X(DodgeballLeadAI, DodgeballLeadAITrack, DbLeadAIImage, 84, 1)                                   \
  X(DodgeballSupportAI, DodgeballSupportAITrack, DbMoveValueAIImage, 52, 1)                        \
  X(DodgeballSidelineLeadAI, DodgeballSidelineLeadAITrack, DbSidelineLeadAIImage, 64, 1)           \
  X(DodgeballSidelineAI, DodgeballSidelineAITrack, DbSidelineAIImage, 64, 1)                       \
  X(DodgeballFaceLead, DodgeballFaceLeadTrack, DbFaceLeadImage, 52, 1)                             \
  X(DodgeballCatchBall, DodgeballCatchBallTrack, DbCatchBallImage, 64, 1)                          \
  X(DodgeballGetBallAI, DodgeballGetBallAITrack, DbPlainAIImage, 44, 1)                            \
  X(DodgeballGotoAI, DodgeballGotoAITrack, DbMoveValueAIImage, 52, 1)                              \
  X(DodgeballIdleAI, DodgeballIdleAITrack, DbPlainAIImage, 44, 1)                                  \
  X(DodgeballSetPath, DodgeballSetPathTrack, DbPathImage, 36, 0)                                   \
  X(DodgeballFollowPath, DodgeballFollowPathTrack, DbFollowPathImage, 36, 1)                       \
  X(DodgeballChangePlayer, CDodgeballChangePlayerTrack, DbChangePlayerImage, 44, 1)                \
  X(DodgeballSetPedFlag, CDodgeballSetPedFlagTrack, DbFlagTrackImage, 36, 0)                       \
  X(DodgeballTargetSetPedFlag, CDodgeballTargetSetPedFlagTrack, DbFlagTrackImage, 36, 0)           \
  X(DodgeballTarget, CDodgeballTargetTrack, DbTargetImage, 36, 0)                                  \
  X(DodgeballSetGameFlag, CDodgeballSetGameFlagTrack, DbGameFlagTrackImage, 36, 1)                 \
  X(DodgeballGameIdle, DodgeballGameIdleTrack, DbWordTrackImage, 32, 1)                            \
  X(DodgeballGameTimer, DodgeballGameTimerTrack, DbGameTimerImage, 248, 1)                         \
  X(DodgeballReset, DodgeballResetTrack, DbWordTrackImage, 32, 1)                                  \
  X(DodgeballSetTurn, DodgeballSetTurnTrack, DbWordTrackImage, 32, 1)                              \
  X(DodgeballPedSetDuck, DodgeballPedSetDuckTrack, DbWordTrackImage, 32, 0)                        \
  X(DodgeballLocationCollision, CDodgeballLocationCollisionTrack, DbLocationCollisionImage, 48, 0) \
  X(DodgeballSetMessage, DodgeballSetMessageTrack, DbWordTrackImage, 32, 0)                        \
  X(DodgeballCameraView, DodgeballCameraViewTrack, DbCameraViewImage, 44, 0)                       \
  X(DodgeballBallLocationCollision, CDodgeballBallLocationCollisionTrack,                          \
    DbBallLocationCollisionImage, 52, 0)                                                           \
  X(DodgeballPickupBall, CDodgeballPickupBallTrack, DbPickupBallImage, 72, 0)                      \
  X(DodgeballPedMarker, CDodgeballPedMarkerTrack, DbPedMarkerImage, 60, 0)

// Conditions carry no track base, just a 4-byte dispatch slot ahead of the parameters:
// DodgeballPlayersIn is 4 + 3 * 4 = 16. A new row also means raising the 14 asserted below.
#define DB_CONDITION_KINDS(X)                                                    \
  X(DodgeballPedFlag, CDodgeballPedFlagCond, DbCondFlagImage, 12, 0)             \
  X(DodgeballGameFlag, CDodgeballGameFlagCond, DbCondFlagImage, 12, 0)           \
  X(DodgeballPedInArea, CDodgeballPedInAreaCond, DbCondFlagImage, 12, 0)         \
  X(DodgeballBallState, DodgeballBallStateCond, DbCondFlagImage, 12, 0)          \
  X(DodgeballGameOver, DodgeballGameOverCond, DbCondBaseImage, 4, 0)             \
  X(DodgeballBallLocation, DodgeballBallLocationCond, DbCondAreaImage, 24, 0)    \
  X(DodgeballPedLocation, DodgeballPedLocationCond, DbCondAreaImage, 24, 0)      \
  X(DodgeballMessage, DodgeballBallMessageCond, DbCondTextImage, 8, 0)           \
  X(DodgeballAttackerDist, DodgeballAttackerDistCond, DbCondFloatOpImage, 12, 0) \
  X(DodgeballPlayersIn, DodgeballPlayersInCond, DbCondPlayersInImage, 16, 0)     \
  X(DodgeballCanPickup, DodgeballCanPickupCond, DbCondFloatImage, 8, 0)          \
  X(DodgeballAttackTime, DodgeballAttackTimeCond, DbCondFloatOpImage, 12, 0)     \
  X(DodgeballCanPathTo, DodgeballCanPathToCond, DbCondByteImage, 8, 0)           \
  X(DodgeballBallCount, DodgeballBallCountCond, DbCondIntOpImage, 12, 0)

// The semicolon belongs to the macro because the lists put nothing between their rows. An image
// that grows without its row being changed stops the build here, with the row's name in the
// message.
#define DB_KIND_SIZE_CHECK(name, cls, image, size, alive) \
  static_assert(sizeof(image) == (size), #name " has the object size the trees expect");
DB_TRACK_KINDS(DB_KIND_SIZE_CHECK)
DB_CONDITION_KINDS(DB_KIND_SIZE_CHECK)
#undef DB_KIND_SIZE_CHECK

#define DB_KIND_COUNT(name, cls, image, size, alive) +1
constexpr int32_t kDbTrackKindCount = 0 DB_TRACK_KINDS(DB_KIND_COUNT);
// A row expands to +1 whatever its columns hold, so this reads 0 +1 +1 and so on, up to 14.
constexpr int32_t kDbConditionKindCount = 0 DB_CONDITION_KINDS(DB_KIND_COUNT);
#undef DB_KIND_COUNT
// The numbers are written by hand on purpose: a row lost or doubled by an edit fails to compile
// until they are changed too.
static_assert(kDbTrackKindCount == 27 && kDbConditionKindCount == 14);

// What is left of a row without its class and image: enough to find a size by name, not to
// construct a node.
struct DbKindInfo {
  const char* name;
  uint32_t size;
  bool alive;
};
// The lists write keep-alive as 0 or 1; the comparison turns it into a bool.
#define DB_KIND_INFO(name, cls, image, size, alive) {#name, size, alive != 0},
// Row order is kept, so index i here names the same kind as row i of the track registry table.
inline constexpr DbKindInfo kDbTrackKinds[] = {DB_TRACK_KINDS(DB_KIND_INFO)};
inline constexpr DbKindInfo kDbConditionKinds[] = {DB_CONDITION_KINDS(DB_KIND_INFO)};
#undef DB_KIND_INFO

// Some offsets the trees write, checked against the images.
static_assert(offsetof(DbGameTimerImage, limit) == 28 && offsetof(DbGameTimerImage, clear) == 34);
// 24 base + 4 bone + 7 floats (28) + 2 chances (8) = 64.
static_assert(offsetof(DbPickupBallImage, towardOnly) == 64);
// 24 base + 4 integers (16) + spin and size (8) = 48.
static_assert(offsetof(DbPedMarkerImage, height) == 48);
static_assert(offsetof(DbLocationCollisionImage, keepInside) == 41);
static_assert(offsetof(DbBallLocationCollisionImage, floor) == 40);
// The eight view bytes fill 24 to 31.
static_assert(offsetof(DbCameraViewImage, restore) == 32);
// Four one-byte switches start at 24, so stay, the last, is at 27.
static_assert(offsetof(DbChangePlayerImage, stay) == 27);
static_assert(offsetof(DbTargetImage, singleUpdate) == 30);
static_assert(offsetof(DbCondAreaImage, wanted) == 20);
// The operator follows dispatch, count and team.
static_assert(offsetof(DbCondPlayersInImage, op) == 12);
