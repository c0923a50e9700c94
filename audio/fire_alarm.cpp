/*
 * Holds one handle per bell, slot 0 for indoors and slots 1 to 6 for the outdoor points, and
 * refills empty ones on each Update while the alarm is active and its bank is loaded. Area code 0
 * means outdoors and decides which set rings. Update also renews the bank request and restarts the
 * alarm when the player's side changes.
 */
#include "audio/fire_alarm.h"

#include "app/core/frame_timer.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/volume_rules.h"

namespace {
constexpr const char* kAlarmBank = "SB_Int.bnk";
constexpr uint32_t kKeepBankMs = 10000;
constexpr int32_t kOutdoorCurve = 5;
constexpr int32_t kCategory = 6;
}  // namespace

const CVector kFireAlarmPoints[kFireAlarmOutdoorPoints] = {
    {39.0f, -73.0f, 25.0f},   {103.0f, -134.0f, 25.0f}, {183.0f, -75.0f, 25.0f},
    {271.0f, -122.0f, 25.0f}, {271.0f, -25.0f, 25.0f},  {186.0f, -156.0f, 25.0f}};

FireAlarm& FireAlarm::Get() {
  static FireAlarm alarm;
  return alarm;
}

void FireAlarm::Reset() {
  // Lets go of the items without stopping them; Stop is the call that does both.
  for (SFXItemHandle& h : m_handles) h.Clear();
  m_active = false;
  m_bank = -1;
  m_indoorsNow = m_indoorsBefore = false;
}

int32_t FireAlarm::Ringing() const {
  int32_t n = 0;
  for (const SFXItemHandle& h : m_handles) n += h.Get() ? 1 : 0;
  return n;
}

void FireAlarm::StartOutdoorPoints() {
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  const float range = static_cast<float>(VolumeTable::GetCutOff(kOutdoorCurve));
  for (int i = 0; i < kFireAlarmOutdoorPoints; ++i) {
    SFXItemHandle& h = m_handles[1 + i];
    if (h.Get()) continue;
    const CVector d = kFireAlarmPoints[i] - listener;
    // Height counts for a fifth: a listener 50 units straight above a point has d.z = -50, scaled
    // to -10, and so is treated as 10 away. Both sides are squared, which saves a root.
    if (!(d.x * d.x + d.y * d.y + (0.2f * d.z) * (0.2f * d.z) < range * range)) continue;
    SFXItem* item =
        cSNDAudioManager::PlaySFX(m_outdoorId, &kFireAlarmPoints[i], kOutdoorCurve, nullptr, 0, 0,
                                  0, 0, nullptr, nullptr, kCategory, true, 1.0f);
    // The slot stays empty, so a later Update tries this point again.
    if (!item) continue;
    item->SetDoppler(false);
    item->SetOcclusionTest(false);
    SFXItemHandle::Set(&h, item);
  }
}

void FireAlarm::Start() {
  if (m_active) return;
  m_bank = BankManager().FindBankByFileName(kAlarmBank);
  m_indoorId = cSNDAudioManager::GetSoundId("F_Alrm_On_Int");
  m_outdoorId = cSNDAudioManager::GetSoundId("F_Alrm_On_Ext");
  m_indoorsNow = cSNDBankManager::GameAreaCode() != 0;
  if (m_indoorsNow) {
    SFXItemHandle::Set(&m_handles[0],
                       cSNDAudioManager::PlaySFX(m_indoorId, nullptr, 1, nullptr, 0, 0, 0, 0,
                                                 nullptr, nullptr, kCategory, true, 1.0f));
  } else {
    StartOutdoorPoints();
  }
  cSNDAmbienceManager::Get().SetFireAlarm(true, CFrameTimer::m_gameTimeMs);
  m_active = true;
}

void FireAlarm::Stop() {
  for (SFXItemHandle& h : m_handles) {
    if (SFXItem* item = h.Get()) item->Stop();
    h.Clear();
  }
  cSNDAmbienceManager::Get().SetFireAlarm(false, 0);
  m_active = false;
}

void FireAlarm::Update() {
  m_indoorsNow = cSNDBankManager::GameAreaCode() != 0;
  if (!m_active) {
    m_indoorsBefore = m_indoorsNow;
    return;
  }
  if (m_bank >= 0) {
    BankManager().RequestBankFor(m_bank, kKeepBankMs, false);
    // Leaving here keeps m_indoorsBefore as it was, so a move in or out while the bank loads is
    // still noticed afterwards.
    if (!BankManager().IsBankLoaded(m_bank)) return;
  }
  if (m_indoorsNow != m_indoorsBefore) {
    // Stop has to come first, because Start returns at once while m_active is set. The ambience
    // manager is thereby given a fresh start time.
    Stop();
    Start();
  } else if (m_indoorsNow) {
    if (!m_handles[0].Get())
      SFXItemHandle::Set(&m_handles[0],
                         cSNDAudioManager::PlaySFX(m_indoorId, nullptr, 1, nullptr, 0, 0, 0, 0,
                                                   nullptr, nullptr, kCategory, true, 1.0f));
  } else {
    StartOutdoorPoints();
  }
  m_indoorsBefore = m_indoorsNow;
}
