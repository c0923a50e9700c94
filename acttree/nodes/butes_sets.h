#pragma once
// Every attribute-set type is its object image holding the defaults its
// initialiser writes, with the tree's patches over them; the types that are
// plain tuning values are declared here, those with code of their own in
// butes_tree.h. Owners read the fields by offset; the offsets, widths
// and encodings are the tree files' format.
//
// The classes live in `butes` because several owners keep records of their
// own under the same names (the world's prop, area and fight-collision
// records).
#include <cstdint>
#include <memory>

#include "acttree/core/hash_id.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

// One field of a type's image and its default. A name field's default is a
// constant name or none.
struct ButesField {
  enum Kind : uint8_t { F32, I32, U8, U16, Name, Hash } kind;
  uint16_t offset;
  double value;
  const char* name = nullptr;
};

struct ButesLayout {
  const char* type;
  uint32_t size;
  const ButesField* fields;
  uint32_t count;
};

// The layout of a registered attribute-set type; null for an unknown name.
const ButesLayout* FindButesLayout(const char* type);

class LaidOutButes : public Butes {
 public:
  explicit LaidOutButes(const ButesLayout& layout);
  const ButesLayout& Layout() const { return m_layout; }
  float F32(uint32_t offset) const { return Image().Get<float>(offset); }
  int32_t I32(uint32_t offset) const { return Image().Get<int32_t>(offset); }
  bool Flag(uint32_t offset) const { return Image().Get<uint8_t>(offset) != 0; }
  HashID Hash(uint32_t offset) const { return Image().Get<uint32_t>(offset); }
  // The authored name, else the type's constant default (null when none).
  const char* Name(uint32_t offset) const;

 private:
  const ButesLayout& m_layout;
};

namespace butes {

#define ACT_LAID_OUT_BUTES(X) \
  X(FightCamButes)            \
  X(CoasterCamButes)          \
  X(VehicleCamButes)          \
  X(FollowCam3Butes)          \
  X(DodgeballCamButes)        \
  X(DodgeballPhysicsButes)    \
  X(DodgeballAIButes)         \
  X(DodgeballAIRampButes)     \
  X(DodgeballGameButes)       \
  X(AIButes)                  \
  X(FightCollisionButes)      \
  X(ButtonTriggerButes)       \
  X(DodgeballArenaButes)      \
  X(DebugPlayerButes)         \
  X(PlayerButes)              \
  X(FrisbeeButes)             \
  X(FirstPersonCamButes)      \
  X(OffsetCamButes)           \
  X(CrosshairButes)           \
  X(ActionMapButes)           \
  X(PickupButes)              \
  X(CinematicButes)           \
  X(MenuButes)                \
  X(CinematicShotButes)       \
  X(CinematicShotGroupButes)  \
  X(StimulusButes)            \
  X(PunishmentButes)          \
  X(PropButes)                \
  X(PickupListButes)          \
  X(BikeButes)                \
  X(PhotoButes)               \
  X(TaggingButes)             \
  X(SurfaceSoundRangeButes)   \
  X(AreaTransitionButes)      \
  X(TrafficButes)             \
  X(PlayerAwarenessButes)     \
  X(StoreCamButes)            \
  X(SoccerPButes)             \
  X(RadarButes)               \
  X(ArmWrestlingButes)        \
  X(MiscGameButes)            \
  X(ArcadeRaceCameraButes)    \
  X(GlobalSpineControlButes)  \
  X(SpineControlWeightButes)

#define ACT_LAID_OUT_BUTES_CLASS(cls) \
  class cls : public LaidOutButes {   \
   public:                            \
    cls();                            \
  };
ACT_LAID_OUT_BUTES(ACT_LAID_OUT_BUTES_CLASS)
#undef ACT_LAID_OUT_BUTES_CLASS

// The points each prop damage state 1-10 adds to a prop's health.
class PropExtraButes : public LaidOutButes {
 public:
  static constexpr int32_t kStates = 10;
  PropExtraButes();
  // A copy of the ten values, made on the first call and kept.
  const int32_t* GetStateValues();

 private:
  std::unique_ptr<int32_t[]> m_values;
};

}  // namespace butes
