#pragma once
// Tracks that pay or charge a ped, buy health or special points, set
// punishment points, feed the special meter, the special level and the
// energy, hold a meter's fill rate while a node plays, keep a combo counter
// and set or add to statistics. The ped keeps its own rules (money in steps,
// caps, level thresholds); these only choose what to ask with which amounts.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/economy_track_images.h"

// "AddMoney": whole units, truncated to hundredths; negative charges.
class AddMoneyTrack : public ContextTrack {
 public:
  AddMoneyTrack();
  bool Start(ActionContext* context) override;
};

class SetPunishmentPointsTrack : public ContextTrack {
 public:
  SetPunishmentPointsTrack() : ContextTrack(sizeof(IntAmountTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class SpecialIncreaseTrack : public ContextTrack {
 public:
  SpecialIncreaseTrack() : ContextTrack(sizeof(IntAmountTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

// Levels stay 0 to 5: the ped clamps.
class SpecialPointsAddTrack : public ContextTrack {
 public:
  SpecialPointsAddTrack() : ContextTrack(sizeof(IntAmountTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class ComboCounterAddTrack : public ContextTrack {
 public:
  ComboCounterAddTrack() : ContextTrack(sizeof(FloatAmountTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class ComboCounterSetTrack : public ContextTrack {
 public:
  ComboCounterSetTrack() : ContextTrack(sizeof(FloatAmountTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class TransferComboToSpecialTrack : public ContextTrack {
 public:
  TransferComboToSpecialTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

// The special (or sprint) meter fills at the track's rate until the track
// ends, however early; then the ped's own rate comes back.
class SpecialIncrementChargeTrack : public ContextTrack {
 public:
  SpecialIncrementChargeTrack() : ContextTrack(sizeof(ChargeRateTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;

 protected:
  virtual bool Sprint() const { return false; }
};

class SprintIncrementChargeTrack : public SpecialIncrementChargeTrack {
 protected:
  bool Sprint() const override { return true; }
};

// Energy once, or per second for as long as the track runs.
class SprintIncreaseTrack : public ContextTrack {
 public:
  SprintIncreaseTrack() : ContextTrack(sizeof(SprintIncreaseTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

// Health or special points for money; a player short of it sees
// "CMN_STR_06" for two seconds.
class AttributesForCashTrack : public ContextTrack {
 public:
  AttributesForCashTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class StatSetTrack : public ContextTrack {
 public:
  enum Op { kSetInt, kSetFloat, kAddInt, kAddFloat };
  explicit StatSetTrack(Op op);
  bool Start(ActionContext* context) override;

 private:
  Op m_op;
};

class StatSetAsIntTrack : public StatSetTrack {
 public:
  StatSetAsIntTrack() : StatSetTrack(kSetInt) {}
};
class StatSetAsFloatTrack : public StatSetTrack {
 public:
  StatSetAsFloatTrack() : StatSetTrack(kSetFloat) {}
};
class StatAddToIntTrack : public StatSetTrack {
 public:
  StatAddToIntTrack() : StatSetTrack(kAddInt) {}
};
class StatAddToFloatTrack : public StatSetTrack {
 public:
  StatAddToFloatTrack() : StatSetTrack(kAddFloat) {}
};
