#pragma once
// The dodgeball node types' classes: tracks over their patched images and
// conditions over their stored records. They all act on the current game.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"
#include "app/core/vector.h"
#include "minigames/dodgeball/dodgeball_kinds.h"

class CDodgeballGame;
class CPed;

template <class ImageT, bool Alive>
class DbTrack : public Track {
 public:
  DbTrack() : Track(sizeof(ImageT)) {
    Image().template Set<uint8_t>(kTrackKeepAliveOffset, Alive ? 1 : 0);
  }
  bool Start(ActionContext* context) override {
    context_ = context;
    return true;
  }

 protected:
  template <class T>
  T P(uint32_t offset) const {
    return Image().template Get<T>(offset);
  }
  template <class T>
  void SetP(uint32_t offset, T v) {
    Image().template Set<T>(offset, v);
  }
  CPed* Ped() const;
  ActionContext* context_ = nullptr;
};

template <class ImageT>
class DbCondition : public Condition {
 public:
  DbCondition() : Condition(new uint8_t[sizeof(ImageT)](), sizeof(ImageT), true) {}
  explicit DbCondition(uint8_t* stored) : Condition(stored, sizeof(ImageT), false) {}

 protected:
  template <class T>
  T P(uint32_t offset) const {
    return Image().template Get<T>(offset);
  }
  template <class T>
  void SetP(uint32_t offset, T v) {
    Image().template Set<T>(offset, v);
  }
};

#define DB_TRACK_CLASS(name, cls, image, size, alive) \
  class cls : public DbTrack<image, alive != 0> {     \
   public:                                            \
    cls();                                            \
    bool Start(ActionContext* context) override;      \
    bool Update(float dt) override;                   \
    bool End() override;                              \
  };
DB_TRACK_KINDS(DB_TRACK_CLASS)
#undef DB_TRACK_CLASS

#define DB_CONDITION_CLASS(name, cls, image, size, alive)  \
  class cls : public DbCondition<image> {                  \
   public:                                                 \
    cls();                                                 \
    explicit cls(uint8_t* stored) : DbCondition(stored) {} \
    bool Evaluate(ActionContext* context) override;        \
  };
DB_CONDITION_KINDS(DB_CONDITION_CLASS)
#undef DB_CONDITION_CLASS

// The point a path track aims for: 0 the ped, 1 own half, 2 beyond the other
// end line, 3 the opposing lead, 4 the ball.
CVector GetDodgeballPathPoint(const CDodgeballGame& game, CPed* ped, int32_t kind);
// Where a team-mate of the lead stands to support it.
CVector DodgeballSupportPoint(const CDodgeballGame& game, int32_t index);
// Where an out player waits on the sideline, level with the opposing lead.
CVector DodgeballSidelinePoint(const CDodgeballGame& game, int32_t index);
// The keep-inside and keep-outside steps of the lead's boundary track over a
// court rectangle; the new position, and whether the ped is to move there.
bool KeepInsideCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax, float vMax,
                         const CVector& at, CVector* moved);
bool KeepOutsideCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax,
                          float vMax, const CVector& at, CVector* moved);
// The loose ball kept in a court rectangle and above the floor; false when
// nothing changed.
bool KeepBallInCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax, float vMax,
                         float floor, float tangential, float restitution, CVector* position,
                         CVector* velocity);
