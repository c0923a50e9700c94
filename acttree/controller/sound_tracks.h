#pragma once
// The sound tracks: a node's sound effects (once, each time its animation
// passes a moment, after a dialogue line or as its parametric value rises
// through a point), its loops, emitter groups, timed banks and streams, and
// the ambience, crowd, camera-fade and cutscene-music switches. Each turns
// its parameters into a call or two of the audio service at its start.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/sound_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "SoundFX": one sound at the context's entity or prop, else without a place.
class SoundTrack : public Track {
 public:
  SoundTrack() : SoundTrack(sizeof(SoundTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }

 protected:
  explicit SoundTrack(uint32_t size, bool plainDefaults = false);
  void Play();
  ActionContext* m_context = nullptr;
};

// "SoundFXRecycle": the sound each time the channel's animation passes the
// trigger time, a looping one once a loop.
class SoundRecycleTrack : public SoundTrack {
 public:
  SoundRecycleTrack() : SoundTrack(sizeof(SoundRecycleTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  void* m_model = nullptr;
};

// "DialogSoundFX": the sound a delay after the current dialogue line is ready.
class DialogSoundFXTrack : public SoundTrack {
 public:
  DialogSoundFXTrack() : SoundTrack(sizeof(DialogSoundFXTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// "SoundFXParametric": the sound as the parametric value rises through the
// trigger point, at most once each half second.
class SoundParametricTrack : public SoundTrack {
 public:
  SoundParametricTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// "SoundFX2D": a sound without a place.
class SoundTrack2D : public Track {
 public:
  SoundTrack2D() : Track(sizeof(SoundTrack2DImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundLoop": a loop started or stopped on the entity, the prop or a point;
// "CleanupDeadSoundLoops": the loops a ped requested end with its tree.
class SoundLoopTrack : public ContextTrack {
 public:
  SoundLoopTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class CleanupDeadSoundLoopsTrack : public ContextTrack {
 public:
  CleanupDeadSoundLoopsTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// "EmitterEnable": an emitter group by name on or off.
class EmitterEnableTrack : public Track {
 public:
  EmitterEnableTrack() : Track(sizeof(SoundNameWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundTimedBankLoad": a bank by file name held for a time.
class SoundTimedBankLoadTrack : public Track {
 public:
  SoundTimedBankLoadTrack() : Track(sizeof(SoundNameWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundStream": a stream played by number or the current one stopped; on
// number 2 the prop's positional stream removed.
class SoundStreamTrack : public Track {
 public:
  SoundStreamTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundPreloadStream": a stream preloaded, played on the cutscene channel,
// or (number 2) queued at the prop.
class SoundPreloadStreamTrack : public Track {
 public:
  SoundPreloadStreamTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundPlayPreloadStream": the preloaded stream of a number (0 any) starts.
class PlayPreloadStreamTrack : public Track {
 public:
  PlayPreloadStreamTrack() : Track(sizeof(SoundWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SoundStreamFadeout": the current stream fades out.
class SoundStreamFadeoutTrack : public Track {
 public:
  SoundStreamFadeoutTrack() : Track(sizeof(SoundWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// The switches without parameters: ambience on and off, the crowd's four
// reactions.
template <int Kind>
class SoundSwitchTrack : public Track {
 public:
  SoundSwitchTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
using SoundAmbienceOnTrack = SoundSwitchTrack<0>;
using SoundAmbienceOffTrack = SoundSwitchTrack<1>;
using CrowdCheerTrack = SoundSwitchTrack<2>;
using CrowdBooTrack = SoundSwitchTrack<3>;
using CrowdExciteTrack = SoundSwitchTrack<4>;
using CrowdRelaxTrack = SoundSwitchTrack<5>;

// "SoundFadeWithCamera": the sound categories fade with the camera or not.
class SoundFadeWithCameraTrack : public Track {
 public:
  SoundFadeWithCameraTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "MusicAllowPlayDuringCutscenes": the music plays on through cutscenes or not.
class MusicAllowPlayDuringCutscenesTrack : public Track {
 public:
  MusicAllowPlayDuringCutscenesTrack() : Track(sizeof(SoundWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
