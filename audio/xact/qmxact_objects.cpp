/*
 * Wraps engine wave banks, sound banks and cues, with fades and speaker levels done here rather
 * than in the engine. A sound bank prepares its cues, lists them and deletes them; each cue holds
 * one counted reference to its engine cue and gives it back in Release. Levels and fade requests
 * are only stored on the cue, and the bank's Update carries them out by stepping fades, sending
 * the level matrix and removing cues that have faded out. Update therefore has to run regularly
 * for a fading stop to finish.
 */
#include "audio/xact/qmxact_objects.h"

#include <algorithm>

#include "platform/recycled_blocks.h"

#include "audio/xact/speaker_levels.h"
#include "audio/xact/qmxact_internal.h"

namespace snd = plat::sound;

// ---- wave bank ----

void QMXact_WaveBank::Release() {
  QMXact_ReleaseEngineWaveBank(m_engineWaveBank);
  m_engineWaveBank = nullptr;
}

// ---- cue ----

void QMXact_Cue::Attach(snd::Cue* engineCue, const NiFixedString& name, uint16_t cueIndex) {
  // The new engine cue arrives with its reference already taken by the caller, so only the old one
  // is given back here.
  if (m_engineCue) QMXact_ReleaseEngineCue(m_engineCue);
  m_engineCue = engineCue;
  // Without a cue index only the engine cue is swapped; name, levels and index keep their earlier
  // values.
  if (cueIndex == kQMXactNoCueIndex) return;
  m_name = name;
  for (int i = 0; i < 6; ++i) {
    m_dryLevels[i] = Level{static_cast<uint8_t>(i), 0.0f};
    m_reverbLevels[i] = Level{static_cast<uint8_t>(i), 0.0f};
  }
  m_dryCount = m_reverbCount = 6;
  m_cueIndex = cueIndex;
  uint32_t state = 0;
  if (m_engineCue && m_engineCue->GetState(&state) >= 0 && state != snd::kStateCreated &&
      state != snd::kStatePreparing) {
    snd::CueInstanceProperties props;
    if (m_engineCue->GetProperties(&props) >= 0) m_propertiesRead = 1;
  }
}

// Returns false when there is no engine cue, so a second call does nothing.
bool QMXact_Cue::Release() {
  if (!m_engineCue) return false;
  uint32_t state = 0;
  if (m_engineCue->GetState(&state) >= 0 && (state & snd::kStatePlaying))
    m_engineCue->Stop(snd::kStopImmediate);
  snd::Cue* engineCue = m_engineCue;
  QMXact_ReleaseEngineCue(engineCue);
  m_playState = kCueIdle;
  m_engineCue = nullptr;
  // Must come before the caller deletes the cue, or the cue map would keep a pointer to freed
  // memory.
  QMXact_ForgetCue(this);
  return true;
}

int32_t QMXact_Cue::Play(int32_t fadeInMs, int32_t fadeOutMs) {
  if (!m_engineCue) return -1;
  if (!m_propertiesRead) {
    uint32_t count = 0;
    if (ProgressCount(&count)) {
      m_propertiesRead = 1;
      // A progress count above 0 makes the cue fade capable. Without that, Play ignores the fade
      // times passed in, and the bank's PauseAll and ResumeAll pass the cue by.
      if (count > 0) m_fadeCapable = 1;
    }
  }
  m_playState = kCuePlaying;
  if (m_fadeCapable) {
    m_fadeInTime = fadeInMs;
    m_fadeOutTime = fadeOutMs;
  }
  // Sent before the engine starts the cue, so that it begins at the stored levels.
  ApplyMatrix();
  uint32_t state = 0;
  if (m_engineCue->GetState(&state) < 0 || !(state & snd::kStatePrepared)) {
    m_playState = kCueIdle;
    return -1;
  }
  const int32_t result = m_engineCue->Play();
  if (result < 0) {
    m_playState = kCueIdle;
  } else {
    QMXact_CountCuePlayed();
    if (m_fadeInTime > 0) {
      // Zero means the fade has no start time yet; FadeUpdate fills in its own clock value on its
      // next call.
      m_fadeStart = 0;
      m_playState = kCueFadingIn;
    }
  }
  return result;
}

void QMXact_Cue::Stop(uint32_t flags) {
  if (!m_engineCue) return;
  uint32_t state = 0;
  if (m_engineCue->GetState(&state) < 0 || !(state & (snd::kStatePlaying | snd::kStatePaused)))
    return;
  // With a fade-out time the engine cue keeps running and flags is not used; the fade ends in
  // kCueFadedOut, and Stop called in that state goes straight to the engine.
  if (m_fadeOutTime > 0 && m_playState != kCueFadedOut) {
    m_playState = kCueFadingOut;
    m_fadeStart = 0;
  } else {
    m_engineCue->Stop(flags);
    m_playState = kCueIdle;
  }
}

void QMXact_Cue::Pause(uint8_t pause) {
  if (!m_engineCue) return;
  m_engineCue->Pause(pause != 0);
  m_playState = pause ? kCuePaused : kCuePlaying;
}

void QMXact_Cue::SetVolume(float value) {
  if (!m_engineCue) return;
  const uint16_t index = m_engineCue->GetVariableIndex("Volume");
  if (index != snd::kNoIndex) m_engineCue->SetVariable(index, value);
}

void QMXact_Cue::SetPitch(float value) {
  if (!m_engineCue) return;
  m_engineCue->SetVariable(m_engineCue->GetVariableIndex("Pitch"), value);
}

void QMXact_Cue::SetLevels(const float* six) {
  // Only stored; the engine receives them at the next ApplyMatrix, from Play or FadeUpdate.
  for (int i = 0; i < 6; ++i) m_dryLevels[i].level = six[i];
}

bool QMXact_Cue::ProgressCount(uint32_t* out) {
  if (!m_engineCue) return false;
  uint32_t state = 0;
  if (m_engineCue->GetState(&state) < 0 || state == snd::kStateCreated ||
      state == snd::kStatePreparing)
    return false;
  snd::CueInstanceProperties props;
  if (m_engineCue->GetProperties(&props) < 0) return false;
  *out = props.progressCount;
  return true;
}

bool QMXact_Cue::GetState(uint32_t* out) { return m_engineCue && m_engineCue->GetState(out) >= 0; }

void QMXact_Cue::ApplyMatrix() {
  if (!m_engineCue) return;
  const int32_t mode = GetOutputMode();
  // Output mode 0 drives one channel, 1 drives two and anything else six, the most the matrix has
  // room for.
  const uint32_t n = mode == 0 ? 1 : (mode == 1 ? 2 : 6);
  const float send = QMXact_ReverbSendFactor();
  float matrix[2 * 6] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const float dry = m_dryLevels[i].level;
    // The wet level follows the dry one: dry 0.5, send 0.4 and reverb level 0.5 give 0.1. A silent
    // channel or a zero send gives 0.
    const float wet = dry > 0.0f && send != 0.0f ? send * m_reverbLevel * dry : 0.0f;
    m_reverbLevels[i] = Level{static_cast<uint8_t>(i), wet};
    // Two values per channel, dry then wet, so channel 2 fills entries 4 and 5.
    matrix[i * 2] = dry;
    matrix[i * 2 + 1] = wet;
  }
  m_engineCue->SetMatrixCoefficients(2, n, matrix);
}

void QMXact_Cue::FadeUpdate(int32_t now) {
  if (m_playState != kCuePlaying && m_playState != kCueFadingIn && m_playState != kCueFadingOut)
    return;
  if (m_playState == kCueFadingIn || m_playState == kCueFadingOut) {
    if (m_fadeStart == 0) m_fadeStart = now;
    const int32_t elapsed = now - m_fadeStart;
    float f = 1.0f;
    if (m_playState == kCueFadingIn) {
      // The divisor is above 0, since a fade state is entered only with a positive time. With a
      // 200 ms fade-in, 50 ms elapsed gives 0.25.
      f = static_cast<float>(elapsed) / static_cast<float>(m_fadeInTime);
      if (f > 1.0f) {
        f = 1.0f;
        m_playState = kCuePlaying;
      }
    } else {
      f = 1.0f - static_cast<float>(elapsed) / static_cast<float>(m_fadeOutTime);
      if (f < 0.0f) {
        f = 0.0f;
        m_playState = kCueFadedOut;
      }
    }
    // Scaled where they stand: repeated updates compound unless the levels
    // are set again in between.
    for (Level& l : m_dryLevels) l.level *= f;
  }
  // Also reached by cues that are playing without a fade, which is how newly stored levels get to
  // the engine.
  ApplyMatrix();
}

void* QMXact_Cue::operator new(size_t size) {
  // Recycled blocks fit exactly this class; another size goes to the global heap. The delete below
  // makes the same test, so memory returns to where it came from.
  if (size != sizeof(QMXact_Cue)) return ::operator new(size);
  return plat::RecycledBlocks<sizeof(QMXact_Cue)>::Get().Take();
}
void QMXact_Cue::operator delete(void* p, size_t size) {
  if (size != sizeof(QMXact_Cue)) return ::operator delete(p);
  plat::RecycledBlocks<sizeof(QMXact_Cue)>::Get().Give(p);
}

// ---- sound bank ----

QMXact_Cue* QMXact_SoundBank::PrepareCue(const NiFixedString& name, uint16_t cueIndex) {
  if (cueIndex == kQMXactNoCueIndex || !m_engineSoundBank) return nullptr;
  snd::Cue* engineCue = nullptr;
  if (m_engineSoundBank->Prepare(cueIndex, 0, 0, &engineCue) != snd::kOk || !engineCue)
    return nullptr;
  // This reference belongs to the new cue object and is given back by its Release.
  QMXact_AcquireEngineCue(engineCue);
  // Names are indexed by cue index, so index 5 needs a size of at least 6.
  if (m_preparedNames.size() <= cueIndex) m_preparedNames.resize(cueIndex + 1u);
  if (m_preparedNames[cueIndex] != name) m_preparedNames[cueIndex] = name;
  auto* cue = new QMXact_Cue;
  cue->Attach(engineCue, name, cueIndex);
  m_cues.push_back(cue);
  return cue;
}

QMXact_Cue* QMXact_SoundBank::PrepareCueByName(const NiFixedString& name) {
  if (!m_engineSoundBank) return nullptr;
  return PrepareCue(name, m_engineSoundBank->GetCueIndex(name.c_str() ? name.c_str() : ""));
}

NiFixedString QMXact_SoundBank::CueName(uint16_t cueIndex) {
  snd::CueProperties props;
  if (!m_engineSoundBank || m_engineSoundBank->GetCueProperties(cueIndex, &props) != snd::kOk)
    return NiFixedString("");
  return NiFixedString(props.name);
}

void QMXact_SoundBank::StopCue(QMXact_Cue* cue, uint32_t flags) {
  if (m_engineSoundBank && cue) cue->Stop(flags);
}

void QMXact_SoundBank::RemoveCue(QMXact_Cue* cue) {
  auto it = std::find(m_cues.begin(), m_cues.end(), cue);
  // A cue that is not in this bank's list is neither released nor deleted.
  if (it == m_cues.end() || !cue) return;
  m_cues.erase(it);
  cue->Release();
  delete cue;
}

void QMXact_SoundBank::StopAndRemoveCue(QMXact_Cue* cue, uint32_t flags) {
  if (!m_engineSoundBank || !cue) return;
  cue->Stop(flags);
  // A cue still fading stays in the list; Update removes it once the fade is over.
  if (cue->m_playState == kCueFadingIn || cue->m_playState == kCueFadingOut) return;
  RemoveCue(cue);
}

void QMXact_SoundBank::ReleaseAll() {
  if (!m_engineSoundBank) return;
  // Cues go before the engine sound bank they were prepared from.
  for (size_t i = m_cues.size(); i-- > 0;) {
    QMXact_Cue* cue = m_cues[i];
    if (!cue) continue;
    cue->Release();
    delete cue;
  }
  m_cues.clear();
  m_preparedNames.clear();
  QMXact_ReleaseEngineSoundBank(m_engineSoundBank);
  m_engineSoundBank = nullptr;
}

void QMXact_SoundBank::Update(int32_t now) {
  if (!m_engineSoundBank || m_cues.empty()) return;
  // Walking backwards means a removal shifts only entries already visited.
  for (size_t i = m_cues.size(); i-- > 0;) {
    if (i >= m_cues.size()) continue;  // a removal shortened the list
    QMXact_Cue* cue = m_cues[i];
    if (!cue) continue;
    cue->FadeUpdate(now);
    if (cue->m_playState == kCueFadedOut) {
      cue->Stop(snd::kStopImmediate);
      // The cue is deleted here even if only Stop was called on it, so pointers to a cue must not
      // be kept across Update once it may fade out.
      if (cue->m_playState != kCueFadingIn && cue->m_playState != kCueFadingOut) RemoveCue(cue);
    }
  }
}

void QMXact_SoundBank::PauseAll() {
  if (!m_engineSoundBank) return;
  for (QMXact_Cue* cue : m_cues)
    if (cue && cue->m_fadeCapable) cue->Pause(1);
}

void QMXact_SoundBank::ResumeAll() {
  if (!m_engineSoundBank) return;
  // Also resumes fade-capable cues that were paused one by one, not just those stopped by
  // PauseAll.
  for (QMXact_Cue* cue : m_cues)
    if (cue && cue->m_fadeCapable && cue->m_playState == kCuePaused) cue->Pause(0);
}
