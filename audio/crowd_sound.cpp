/*
 * Plays a crowd as two looping beds whose volumes always add up to 1,024. Start only requests the
 * bank; Update waits for it to load, plays the beds, and from then on drifts an excitement level
 * and raises the mix toward it. Kill stops the beds at once, but the crowd stays active until
 * Update sees the bank gone.
 */
#include "audio/crowd_sound.h"

#include <algorithm>

#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/xact/speaker_levels.h"
#include "platform/crand.h"

namespace {
constexpr const char* kCrowdBank = "MISSION\\Crowd.bnk";
constexpr int32_t kFull = 1024;
constexpr int32_t kBedCurve = 8;
constexpr int32_t kCategory = 6;

SFXItem* PlayBed(const char* cue, int32_t curve) {
  return cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), nullptr, curve, nullptr, 0,
                                   120, 0, 0, nullptr, nullptr, kCategory, true, 1.0f);
}

void SetBed(SFXItem* item, int32_t volume, float pitch) {
  item->SetVolume(volume);
  item->PanCues(volume, 0);
  item->SetCuesPitch(pitch);
}
}  // namespace

int32_t CrowdBank() {
  static KeptBank kept;
  return BankManager().FindBankKept(kCrowdBank, kept);
}

CrowdSound& CrowdSound::Get() {
  static CrowdSound crowd;
  return crowd;
}

void CrowdSound::Reset() {
  m_high.Clear();
  m_low.Clear();
  m_mix = 200;
  m_level = m_floor = 200.0f;
  m_active = m_killed = m_startRequested = 0;
}

void CrowdSound::Start() {
  const int32_t bank = CrowdBank();
  if (bank < 0) return;
  m_high.Clear();
  m_low.Clear();
  BankManager().LoadManualBank(bank, true, true);
  m_startRequested = 1;
}

void CrowdSound::Kill() {
  for (SFXItemHandle* h : {&m_high, &m_low}) {
    if (SFXItem* item = h->Get()) item->Stop();
    h->Clear();
  }
  const int32_t bank = CrowdBank();
  if (bank < 0) return;
  BankManager().UnloadManualBank(bank, true, true);
  m_killed = 1;
}

// The mix is the high bed's volume and the low bed has the rest: it stays in 0-1,024.
void CrowdSound::SetExcitementLevel(int32_t n) { m_mix = std::clamp(n, 0, kFull); }

void CrowdSound::PlayBoo() { PlayBed("Boo", 0); }

void CrowdSound::PlayCheer() {
  static const char* const kCheers[] = {"Oh_1", "Oh_2", "Yeah"};
  // Dividing by one more than the largest draw keeps the index at 0 to 2; a draw in the middle of
  // the range gives 1.
  PlayBed(kCheers[plat::CRand() * 3 / (plat::kCRandMax + 1)], 0);
  Excite();
}

void CrowdSound::Excite() { m_level = std::min(m_level + 100.0f, static_cast<float>(kFull)); }

void CrowdSound::Relax() { m_level -= 100.0f; }

void CrowdSound::Update() {
  const int32_t bank = CrowdBank();
  if (!m_active) {
    if (m_startRequested && bank >= 0 && BankManager().IsBankLoaded(bank)) {
      m_active = 1;
      m_startRequested = 0;
    }
    if (!m_active) return;
  }
  // Returning here while the bank unloads keeps the beds below from being started again.
  if (m_killed) {
    if (bank < 0 || !BankManager().IsBankLoaded(bank)) {
      m_active = 0;
      m_killed = 0;
    }
    return;
  }
  if (!m_low.Get() && !m_high.Get()) {
    SFXItemHandle::Set(&m_low, PlayBed("Lo_Crowd", kBedCurve));
    SFXItemHandle::Set(&m_high, PlayBed("Hi_Crowd", kBedCurve));
  }
  // The rise averages 25 an update and the decay takes 5%: (475 + 25) * 0.95 = 475, so an
  // undisturbed level hovers about there.
  m_level += static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax) * m_randomRise;
  m_level = std::min(m_level, static_cast<float>(kFull));
  m_level *= m_decay;
  m_level = std::max(m_level, m_floor);
  // The step isn't cut at the level: a mix of 200 under a level of 237.5 goes to 264, then waits
  // until the level passes it.
  if (static_cast<float>(m_mix) < m_level)
    m_mix = std::min(m_mix + static_cast<int32_t>(m_riseStep), kFull);
  m_level = std::min(m_level, static_cast<float>(kFull));
  SFXItem* low = m_low.Get();
  SFXItem* high = m_high.Get();
  if (!low || !high) return;
  const float pitch = PitchValueToSemitones(m_mix);
  SetBed(low, kFull - m_mix, pitch);
  SetBed(high, m_mix, pitch);
}
