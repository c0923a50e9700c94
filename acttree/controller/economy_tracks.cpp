/*
 * These tracks turn amounts stored in a track's image into requests to the ped, gameplay and HUD
 * services, with nearly all the work done in Start. Start also keeps the context, which Update and
 * End use to find the same ped again. The meter-rate track is a pair: Start saves the old rate in
 * the image and End puts it back. The energy and purchase tracks may go on in Update, steered by a
 * byte in the image. Money leaves here as whole hundredths, so prices and payments share one
 * conversion.
 */
#include "acttree/controller/economy_tracks.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"

namespace {
// Whole currency units to hundredths, truncated toward zero; an amount past
// the 32-bit range is held at its end rather than wrapped.
int32_t Hundredths(float units) {
  // Working in double keeps the product of a large float from rounding again: 1.5 gives 150, and
  // -0.125 gives -12.5 and then -12.
  const double c = std::trunc(static_cast<double>(units) * 100.0);
  // Only NaN differs from itself. It would pass both range tests below and reach a cast with no
  // defined result, so it becomes 0.
  if (!(c == c)) return 0;
  if (c >= 2147483647.0) return INT32_MAX;
  if (c <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(c);
}

// A null context and a context without a ped both come out as null, so callers have one pointer to
// test.
CPed* PedOf(ActionContext* context) { return context ? context->Ped : nullptr; }

// The null test comes first so that a missing entity never matches a missing player ped.
bool IsThePlayer(PedService& peds, const CEntity* e) { return e && e == peds.PlayerPedEntity(); }
}  // namespace

AddMoneyTrack::AddMoneyTrack() : ContextTrack(sizeof(FloatAmountTrackImage)) {
  Image().Set<float>(offsetof(FloatAmountTrackImage, amount), 1.0f);
}

bool AddMoneyTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return false;
  // Unlike the purchase track, this one does not ask HasMoney first; a negative amount goes to the
  // service as it is.
  svc::Peds().AddPedMoney(ped,
                          Hundredths(Image().Get<float>(offsetof(FloatAmountTrackImage, amount))));
  return false;
}

bool SetPunishmentPointsTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::Peds().SetPedPunishmentPoints(ped,
                                       Image().Get<int32_t>(offsetof(IntAmountTrackImage, amount)));
  return false;
}

bool SpecialIncreaseTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::Peds().AddSpecialPoints(
        ped, static_cast<float>(Image().Get<int32_t>(offsetof(IntAmountTrackImage, amount))));
  return false;
}

bool SpecialPointsAddTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::Peds().AddSpecialLevel(ped, Image().Get<int32_t>(offsetof(IntAmountTrackImage, amount)));
  return false;
}

bool ComboCounterAddTrack::Start(ActionContext* context) {
  m_context = context;
  // The service returns a pointer to the counter itself, so the sum is written in place; a null
  // pointer means there is nothing to change.
  if (float* combo = svc::Peds().ComboCounter(PedOf(context)))
    *combo += Image().Get<float>(offsetof(FloatAmountTrackImage, amount));
  return false;
}

bool ComboCounterSetTrack::Start(ActionContext* context) {
  m_context = context;
  if (float* combo = svc::Peds().ComboCounter(PedOf(context)))
    *combo = Image().Get<float>(offsetof(FloatAmountTrackImage, amount));
  return false;
}

bool TransferComboToSpecialTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (float* combo = svc::Peds().ComboCounter(ped)) {
    // The points are handed over before the counter is cleared; in the other order the ped would
    // be given 0.
    svc::Peds().AddSpecialPoints(ped, *combo);
    *combo = 0.0f;
  }
  return false;
}

// Both rates are read and written as a pair, so the meter not chosen is given back its present
// value. With special 2, sprint 5 and a track rate of 9, the special version saves 2 and sets 9
// and 5; the sprint version saves 5 and sets 2 and 9.
bool SpecialIncrementChargeTrack::Start(ActionContext* context) {
  using Img = ChargeRateTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  float special = 0.0f, sprint = 0.0f;
  if (!svc::Peds().MeterRates(ped, &special, &sprint)) return false;
  const float rate = Image().Get<float>(offsetof(Img, rate));
  Image().Set<float>(offsetof(Img, saved), Sprint() ? sprint : special);
  svc::Peds().SetMeterRates(ped, Sprint() ? special : rate, Sprint() ? rate : sprint);
  return true;
}

bool SpecialIncrementChargeTrack::End() {
  CPed* ped = PedOf(m_context);
  // The rates are read afresh, so a change made to the other meter while the track ran survives;
  // only this track's meter returns to its saved rate.
  float special = 0.0f, sprint = 0.0f;
  if (!svc::Peds().MeterRates(ped, &special, &sprint)) return true;
  const float saved = Image().Get<float>(offsetof(ChargeRateTrackImage, saved));
  svc::Peds().SetMeterRates(ped, Sprint() ? special : saved, Sprint() ? saved : sprint);
  return true;
}

bool SprintIncreaseTrack::Start(ActionContext* context) {
  using Img = SprintIncreaseTrackImage;
  m_context = context;
  if (!Image().Get<uint8_t>(offsetof(Img, continuous)))
    svc::Peds().AddPedEnergy(PedOf(context),
                             static_cast<float>(Image().Get<int32_t>(offsetof(Img, amount))));
  return true;
}

bool SprintIncreaseTrack::Update(float) {
  using Img = SprintIncreaseTrackImage;
  if (!Image().Get<uint8_t>(offsetof(Img, continuous))) return false;
  const float amount = static_cast<float>(Image().Get<int32_t>(offsetof(Img, amount)));
  // The step is converted to seconds, which makes the amount a rate: an amount of 10 over a step
  // of half a second adds 5.
  svc::Peds().AddPedEnergy(PedOf(m_context),
                           kTimeStepUnitSeconds * CFrameTimer::m_timeStep * amount);
  return true;
}

AttributesForCashTrack::AttributesForCashTrack()
    : ContextTrack(sizeof(AttributesForCashTrackImage)) {
  Image().Set<float>(offsetof(AttributesForCashTrackImage, price), 1.5f);
  Image().Set<int32_t>(offsetof(AttributesForCashTrackImage, amount), 100);
}

bool AttributesForCashTrack::Start(ActionContext* context) {
  using Img = AttributesForCashTrackImage;
  m_context = context;
  // Cleared on each start, or a prompt left over from an earlier run would show again after a
  // successful purchase.
  Image().Set<uint8_t>(offsetof(Img, prompting), 0);
  CPed* ped = PedOf(context);
  if (!ped) return true;
  PedService& peds = svc::Peds();
  const int32_t price = Hundredths(Image().Get<float>(offsetof(Img, price)));
  if (peds.HasMoney(ped, price)) {
    peds.AddPedMoney(ped, -price);
    const int32_t amount = Image().Get<int32_t>(offsetof(Img, amount));
    switch (Image().Get<int32_t>(offsetof(Img, what))) {
      case 0:
        peds.HealPed(ped, static_cast<float>(amount));
        break;
      case 1:
        peds.AddSpecialPoints(ped, static_cast<float>(amount));
        break;
      default:
        break;
    }
  } else if (IsThePlayer(peds, peds.PedEntity(ped))) {
    // Only the player is told about missing money; another ped short of it gets nothing and no
    // prompt. A start at 10000 ms sets the end at 12000 ms.
    Image().Set<uint8_t>(offsetof(Img, prompting), 1);
    Image().Set<uint32_t>(offsetof(Img, promptEndMs), CFrameTimer::m_gameTimeMs + 2000u);
  }
  return true;
}

bool AttributesForCashTrack::Update(float) {
  using Img = AttributesForCashTrackImage;
  if (!Image().Get<uint8_t>(offsetof(Img, prompting))) return false;
  // The text is asked for again on each update, before the clock is tested, so the update that
  // reaches the end time still shows it and the next one returns false.
  svc::Hud().ShowPromptText("CMN_STR_06");
  if (CFrameTimer::m_gameTimeMs >= Image().Get<uint32_t>(offsetof(Img, promptEndMs)))
    Image().Set<uint8_t>(offsetof(Img, prompting), 0);
  return true;
}

StatSetTrack::StatSetTrack(Op op) : ContextTrack(sizeof(StatSetTrackImage)), m_op(op) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // One four-byte field serves both integer and float operations. The adding ones default to one,
  // the setting ones to zero, and the float 1.0 is stored as its bit pattern because Start reads
  // it back as a float.
  const uint32_t value = [op] {
    const float one = 1.0f;
    uint32_t bits = 0;
    switch (op) {
      case kAddInt:
        return 1u;
      case kAddFloat:
        std::memcpy(&bits, &one, sizeof bits);
        return bits;
      default:
        return 0u;
    }
  }();
  Image().Set<uint32_t>(offsetof(StatSetTrackImage, value), value);
}

bool StatSetTrack::Start(ActionContext* context) {
  using Img = StatSetTrackImage;
  m_context = context;
  PedService& peds = svc::Peds();
  CPed* ped = PedOf(context);
  // This filter refuses a missing ped, while the target filter below applies only when there is a
  // ped.
  if (Image().Get<uint8_t>(offsetof(Img, onlyPlayer)) &&
      !(ped && IsThePlayer(peds, peds.PedEntity(ped))))
    return false;
  if (Image().Get<uint8_t>(offsetof(Img, onlyTargetIsPlayer)) && ped &&
      !IsThePlayer(peds, peds.TargetEntity(ped)))
    return false;
  const int32_t index = Image().Get<int32_t>(offsetof(Img, index));
  GameplayService& stats = svc::Gameplay();
  // The operation decides how the value's bytes are read, so it must agree with the type written
  // into the image.
  switch (m_op) {
    case kSetInt:
      stats.SetStatInt(index, Image().Get<int32_t>(offsetof(Img, value)));
      break;
    case kSetFloat:
      stats.SetStatFloat(index, Image().Get<float>(offsetof(Img, value)));
      break;
    case kAddInt:
      stats.AddStatInt(index, Image().Get<int32_t>(offsetof(Img, value)));
      break;
    case kAddFloat:
      stats.AddStatFloat(index, Image().Get<float>(offsetof(Img, value)));
      break;
  }
  return false;
}
