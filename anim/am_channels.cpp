// Putting tracks into an instance's seven channels, playing animations on
// their two layers, stopping tracks, and the layers' pause, speed and time.
#include <cmath>

#include "anim/am_manager.h"

namespace {

bool ValidLayer(int32_t layer) { return layer == 0 || layer == 1; }

// The first occupied channel's track, else a new one in channel 0.
AM_AnimTrack* FirstTrack(AM_RenObj* r) {
  for (AM_AnimTrack* t : r->channels)
    if (t) return t;
  AM_AnimTrack* t = r->AllocAnimTrack(0);
  if (!t) return nullptr;
  r->channels[0] = t;
  // occupiedChannels has to match the number of non-null channels, because StartChannel uses it to
  // tell when all are taken.
  ++r->occupiedChannels;
  return t;
}

// The track a layer operation works on: 36 for a given track fading out, 4
// for a layer above 2 (the caller's limit), 22 when no track can be had.
int LookupTrack(AM_RenObj* r, AM_AnimTrack*& track, int32_t layer) {
  if (!track) {
    track = FirstTrack(r);
    if (!track) return 22;
  } else if (track->fadeRemaining > 0.0f) {
    // A positive remainder means fading out. StartChannel stores fade-ins as negative values, so a
    // track fading in passes.
    return 36;
  }
  // Layers -1 and 2 pass here too, so callers check the range themselves before indexing.
  return layer > 2 ? 4 : 0;
}

int32_t ChannelOf(const AM_RenObj* r, const AM_AnimTrack* t) {
  for (int32_t c = 0; c < kRenObjChannels; ++c)
    if (r->channels[c] == t) return c;
  return -1;
}

// A layer of -1 changes both layers.
void SetLayerFlags(AM_AnimTrack* t, int32_t layer, bool play) {
  for (int32_t i = 0; i < 2; ++i) {
    if (layer != -1 && layer != i) continue;
    if (play)
      t->layers[i].flags |= kLayerPlaying;
    else
      t->layers[i].flags &= ~kLayerPlaying;
  }
}

}  // namespace

// Plays on layer 0 at full mix and then silences layer 1. That happens only after success, so a
// failed call leaves both layers of the track as they were.
int AM_Manager::PlayAnim(AM_RenObj* r, int32_t animIndex, AM_AnimTrack* track, uint32_t flags,
                         float speed, float fadeTime) {
  if (!r) return 22;
  if (!track) track = FirstTrack(r);
  if (!track) return 22;
  const int result = PlayAnimOnLayer(r, animIndex, track, flags, 1.0f, 0, speed, fadeTime);
  if (result == 0) {
    track->layers[1].flags = 0;
    track->mix = 0.0f;
  }
  return result;
}

// The channel comes from the track itself. A track not yet in that channel replaces the one there,
// which is released. The occupied count rises only if the channel was empty.
int AM_Manager::PlayAnimOnLayer(AM_RenObj* r, int32_t animIndex, AM_AnimTrack* track,
                                uint32_t flags, float mix, int32_t layer, float speed,
                                float fadeTime) {
  if (!r || !track || track->channel < 0 || track->channel >= kRenObjChannels) return 22;
  const int32_t c = track->channel;
  AM_AnimTrack* old = r->channels[c];
  if (old != track) {
    if (old) {
      // Only a track that has been sampled has a pose to blend away from. This precedes the
      // release, while the channel still holds the old track.
      if (old->layers[0].animation && (old->layers[0].flags & kLayerSampled))
        PushTransition(r, c, nullptr);
      old->Release();
    } else {
      ++r->occupiedChannels;
    }
    r->channels[c] = track;
  }
  track->SetLayerAnimation(r->model ? r->model->hierarchy : nullptr, animIndex, flags, mix, layer,
                           speed, fadeTime);
  return 0;
}

// Swaps the track in without starting an animation. It does not look in the other channels, so a
// track that already sits in one must be taken out first.
int AM_Manager::SetChannelTrack(AM_RenObj* r, AM_AnimTrack* track, int32_t channel) {
  if (!r || !track || channel < 0 || channel >= kRenObjChannels) return 22;
  if (AM_AnimTrack* old = r->channels[channel]) {
    if (old == track) return 0;
    PushTransition(r, channel, nullptr);
    old->Release();
  } else {
    ++r->occupiedChannels;
  }
  track->channel = channel;
  r->channels[channel] = track;
  return 0;
}

// Readies a channel's track, weight set and fade, and leaves the layers alone; an animation is set
// separately. A channel of -1 takes the first empty one, channel 0 included, and gives 14 when all
// are occupied. Other results are 22 for bad arguments, 2 for a weight outside 0 to 1, 11 without
// a model, 18 without a hierarchy and 1 when no track can be had.
int AM_Manager::StartChannel(AM_RenObj* r, AM_JointWeightSet* weights, AM_AnimTrack** out,
                             float fadeTime, float weight, int32_t channel) {
  if (!r || !weights || channel < -1 || channel >= kRenObjChannels) return 22;
  if (channel == -1 && r->occupiedChannels > 6) return 14;
  // -1 stands for the default start weight, so it is tested before the range check that would
  // reject it.
  if (weight == -1.0f)
    weight = 0.0f;
  else if (weight < 0.0f || weight > 1.0f)
    return 2;
  if (!r->model) return 11;
  AM_Hierarchy* h = r->model->hierarchy;
  if (!h) return 18;
  if (channel == -1) {
    for (int32_t c = 0; c < kRenObjChannels && channel == -1; ++c)
      if (!r->channels[c]) channel = c;
    // Reached only if the occupied count and the channels disagree.
    if (channel == -1) {
      if (out) *out = nullptr;
      return 1;
    }
  }
  if (channel == 0) {
    // The base channel carries the whole skeleton and never fades.
    weights = h->weightSetCount > 0 ? &h->weightSets[0] : weights;
    fadeTime = 0.0f;
  }
  AM_AnimTrack* t = r->channels[channel];
  if (!t) {
    t = r->AllocAnimTrack(channel);
    if (!t) {
      if (out) *out = nullptr;
      return 1;
    }
    r->channels[channel] = t;
    ++r->occupiedChannels;
  }
  t->weightSet = weights;
  if (fadeTime == -1.0f) fadeTime = weights->defaultFadeTime;
  // Fades shorter than 0.001 start at full weight at once.
  if (std::fabs(fadeTime) >= 0.001f) {
    t->weight = weight;
    // The sign carries the direction: a fade-in of 0.25 is stored as -0.25, while StopTrack stores
    // a fade-out as +0.25.
    t->fadeRemaining = t->fadeDuration = -fadeTime;
  } else {
    t->weight = 1.0f;
    t->fadeRemaining = t->fadeDuration = 0.0f;
  }
  if (out) *out = t;
  return 0;
}

// Either marks the track as fading out and leaves it in its channel, or takes it down at once. A
// track that is not in this instance counts as already stopped and gives 0.
int AM_Manager::StopTrack(AM_RenObj* r, AM_AnimTrack* t, float fadeTime) {
  if (!r || !t) return 22;
  const int32_t c = ChannelOf(r, t);
  if (c < 0) return 0;
  if (c == 0) {
    fadeTime = 0.0f;
  } else if (fadeTime == -1.0f) {
    // Without a weight set there is no default fade: the track stops at once
    // rather than taking -1 as a fade-in.
    fadeTime = t->weightSet ? t->weightSet->defaultFadeTime : 0.0f;
  }
  if (std::fabs(fadeTime) >= 0.001f) {
    t->fadeRemaining = t->fadeDuration = fadeTime;
    return 0;
  }
  t->weight = 1.0f;
  t->fadeRemaining = t->fadeDuration = 0.0f;
  // Comes before the layers are cleared, while the track still has its animations. The base
  // channel leaves no transition.
  if (c > 0) PushTransition(r, c, nullptr);
  t->weightSet = nullptr;
  for (AM_AnimLayer& l : t->layers) {
    // Each layer's animation group is released before the layer is reset, because the reset loses
    // the pointer to it.
    if (l.animation && l.animation->hierarchy)
      l.animation->hierarchy->ReleaseGroup(l.animation->groupIndex, false);
    l = AM_AnimLayer{};
  }
  t->mix = 0.0f;
  t->Release();
  // Works from the saved index, as the track may be gone after Release.
  r->channels[c] = nullptr;
  --r->occupiedChannels;
  return 0;
}

int AM_Manager::PauseAnim(AM_RenObj* r, AM_AnimTrack* track, int32_t layer) {
  if (!r) return 22;
  // Pauses even a track that is fading out.
  LookupTrack(r, track, layer);
  if (track && (layer == -1 || ValidLayer(layer))) SetLayerFlags(track, layer, false);
  return 0;
}

int AM_Manager::ResumeAnim(AM_RenObj* r, AM_AnimTrack* track, int32_t layer) {
  if (!r) return 22;
  if (const int result = LookupTrack(r, track, layer)) return result;
  if (layer == -1 || ValidLayer(layer)) SetLayerFlags(track, layer, true);
  return 0;
}

int AM_Manager::SetAnimLayerFactor(AM_RenObj* r, AM_AnimTrack* track, int32_t layer, float speed) {
  if (!r) return 22;
  if (const int result = LookupTrack(r, track, layer)) return result;
  if (ValidLayer(layer)) track->layers[layer].speed = speed;
  return 0;
}

int AM_Manager::SetAnimTime(AM_RenObj* r, AM_AnimTrack* track, int32_t layer, float time) {
  if (!r) return 22;
  // A given track skips LookupTrack, so the time can be set even while it fades out.
  if (!track)
    if (const int result = LookupTrack(r, track, layer)) return result;
  if (!ValidLayer(layer)) return 4;
  AM_AnimLayer& l = track->layers[layer];
  if (!l.animation) return 30;
  int result = 0;
  // A time out of range is clamped and still applied, with 2 as the result: 2.5 on an animation
  // lasting 2.0 sets 2.0.
  if (time < 0.0f) {
    time = 0.0f;
    result = 2;
  } else if (time > l.animation->duration) {
    time = l.animation->duration;
    result = 2;
  }
  // Both times move together, so the jump does not look like a stretch that was played.
  l.time = l.previousTime = time;
  return result;
}

int AM_Manager::GetAnimTime(AM_RenObj* r, AM_AnimTrack* track, int32_t layer, float* out) {
  if (!r) return 22;
  if (!track)
    if (const int result = LookupTrack(r, track, layer)) return result;
  if (!ValidLayer(layer)) return 4;
  const AM_AnimLayer& l = track->layers[layer];
  if (!l.animation) return 30;
  // The output is optional; without it the call only tells whether the layer has an animation.
  if (out) *out = l.time;
  return 0;
}
