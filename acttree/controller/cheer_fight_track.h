#pragma once
// A bystander joins the ring of spectators round a fight: it finds the
// fight's centre, walks to a free spot on a ring round it and stands there
// cheering, moving again when pushed too close, left too far away or when its
// spot is taken.
#include <cstdint>

#include "acttree/core/fight_track_images.h"
#include "acttree/controller/target_facing_tracks.h"
#include "app/core/frame_timer.h"
#include "app/core/vector.h"

class CheerFightTrack : public PedDecisionTrack {
 public:
  static constexpr int32_t kStanding = 0;
  static constexpr int32_t kMoving = 1;
  static constexpr uint32_t kTooCloseMs = 5000;
  static constexpr int32_t kSpotTries = 8;

  CheerFightTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool FindFightCentre(CVector* centre);
  bool IsSpotFree(const CVector& p);

 private:
  void SetState(int32_t n);
  bool PickSpot();
  float F(size_t off) const { return Image().Get<float>(static_cast<uint32_t>(off)); }
  void SetF(size_t off, float v) { Image().Set<float>(static_cast<uint32_t>(off), v); }
  CVector Vec(size_t off) const;
  void PutVec(size_t off, const CVector& v);
  CCountdownTimer m_tooClose;
};
