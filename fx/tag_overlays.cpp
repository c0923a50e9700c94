/*
 * Supplies what the overlays on tag and television props need: a tag's faction, the quad with its
 * brightness, and the textures. Callers register the dictionaries a frame needs; Update then
 * fetches those, gives back textures that were not registered again and clears the marks, and also
 * steps the television show and the timers. Nothing waits for loading: a dictionary is requested
 * in one call and its texture taken in a later one. Initialise has to come before Update, since it
 * finds the glow's dictionary. Kept tags are stored as paths of name keys and resolved to nodes on
 * demand.
 */
#include "fx/tag_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acttree/core/hash_id.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_indices.h"
#include "services/shell_service.h"
#include "world/region/triggers.h"

TagOverlayManager g_tagOverlays;

namespace {

int32_t Rival(int32_t faction) {
  switch (faction) {
    case kTagNerds:
      return kTagJocks;
    case kTagJocks:
      return kTagNerds;
    case kTagGreasers:
      return kTagPreps;
    case kTagPreps:
      return kTagGreasers;
    default:
      return faction;
  }
}

bool WorldZoneHolds(const char* trigger, const CVector& at) {
  const Trigger* t = GetTriggerByIndex(FindTriggerIndexByName(trigger));
  return t && t->IsPointInside2D(at);
}

// Truncated toward zero inside 0..255; NaN is 0.
uint8_t Byte(float v) {
  // Written as a negated comparison so that NaN fails it too. Both ends are handled before the
  // cast because converting an out-of-range float to an integer is undefined.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

int32_t RandomTagFaction(int32_t randomValue) {
  // The quotient runs from 0 to 5 for values of 0 to 32767, and 0, 1 and 5 all end at nerds, so
  // nerds get about two fifths and the others a fifth each. For example 16000 * 5 / 32767 is 2,
  // less 1 is 1: jocks.
  const int32_t r = std::clamp(randomValue * 5 / 32767 - 1, 0, 4);
  switch (r) {
    case 1:
      return kTagJocks;
    case 2:
      return kTagGreasers;
    case 3:
      return kTagPreps;
    default:
      return kTagNerds;
  }
}

int32_t ChooseTagFaction(const CVector& at, int32_t excluded, bool exterior, TagZoneTest inZone,
                         int (*random)()) {
  int32_t faction = 0;
  if (exterior && inZone && !inZone("ZoneCarnival", at)) {
    struct Zone {
      const char* name;
      int32_t faction;
    };
    // The first zone that holds the point wins, so the order is the priority: a point in both
    // ZonePoor and Nerds gives greasers.
    static const Zone kZones[] = {{"ZoneRich", kTagPreps},   {"ZonePoor", kTagGreasers},
                                  {"Jocks", kTagJocks},      {"Jocks_FootballField", kTagJocks},
                                  {"Nerds", kTagNerds},      {"Preps", kTagPreps},
                                  {"Greasers", kTagGreasers}};
    for (const Zone& z : kZones)
      if (inZone(z.name, at)) {
        faction = z.faction;
        break;
      }
  }
  // Zero means that no zone decided: indoors, inside the carnival, without a zone test or outside
  // every listed zone. A null random function counts as the value 0, which gives nerds.
  if (faction == 0) faction = RandomTagFaction(random ? random() : 0);
  return faction == excluded ? Rival(faction) : faction;
}

int32_t ChooseTagFaction(const CVector& at, int32_t excluded) {
  return ChooseTagFaction(at, excluded, svc::Shell().IsCurrentAreaExterior(), WorldZoneHolds,
                          plat::CRand);
}

// Corners run from the +right, +up one towards -right and then down, so u grows against the
// frame's right axis. Kind 0 scales colour and alpha by the light, kind 1 only sets alpha from it,
// and other kinds keep the given alpha.
OverlayQuad MakeOverlayQuad(const CMatrix& frame, const uint8_t colour[4], float halfHeight,
                            float halfWidth, float strength, int32_t kind) {
  OverlayQuad q;
  const CVector& x = frame.right;
  const CVector& z = frame.up;
  const CVector& p = frame.position;
  q.corners[0] = p + z * halfHeight + x * halfWidth;
  q.corners[1] = p + z * halfHeight - x * halfWidth;
  q.corners[2] = p - z * halfHeight - x * halfWidth;
  q.corners[3] = p - z * halfHeight + x * halfWidth;
  static const float kUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) q.uv[i][0] = kUv[i][0], q.uv[i][1] = kUv[i][1];
  // Strength 0 still leaves a light of 0.4. A kind 0 channel of 100 then becomes 40, doubled to 80
  // below, with alpha 102; at strength 1 it ends at 200 with alpha 255.
  const float light = 0.6f * strength + 0.4f;
  for (int i = 0; i < 4; ++i) q.colour[i] = colour[i];
  if (kind == 0) {
    q.additive = true;
    for (int i = 0; i < 3; ++i) q.colour[i] = Byte(colour[i] * light);
    q.colour[3] = Byte(light * 255.0f);
  } else if (kind == 1) {
    q.colour[3] = Byte(light * 255.0f);
  }
  // The doubling is done as int and capped, since 200 would otherwise wrap to 144 in a byte.
  for (int i = 0; i < 3; ++i) q.colour[i] = static_cast<uint8_t>(std::min(q.colour[i] * 2, 255));
  // Moves against the strength: 255 at 0, 63 at 0.75 and 0 at 1.
  q.alphaRef = Byte((1.0f - strength) * 255.0f);
  return q;
}

void ShowDictionaryName(const char* prefix, int32_t channel, char* out, uint32_t size) {
  std::snprintf(out, size, "%sC%d", prefix ? prefix : "", static_cast<int>(channel));
}

void ShowFrameName(const char* prefix, int32_t channel, int32_t frame, char* out, uint32_t size) {
  std::snprintf(out, size, "%sC%d_%.2d", prefix ? prefix : "", static_cast<int>(channel),
                static_cast<int>(frame));
}

// Sound files count from 1 while dictionaries count from 0, so the dictionary ending in C0 goes
// with the sound ending in C1.rsm.
void ShowSoundName(const char* prefix, int32_t channel, char* out, uint32_t size) {
  std::snprintf(out, size, "%sC%d.rsm", prefix ? prefix : "", static_cast<int>(channel + 1));
}

bool TagOverlayManager::AddCandidate(CEntity* entity, const CVector& at, const CVector& camera) {
  if (!entity || candidates_ >= kCandidates) return false;
  if ((at - camera).Magnitude() > kCandidateRange) return false;
  // The count grows only once the reference is held, so a refused entity leaves the slot free for
  // the next one.
  if (!SetEntitySafeReference(&candidate_[candidates_], entity)) return false;
  ++candidates_;
  return true;
}

void TagOverlayManager::EndRender(bool keep) {
  if (keep) return;
  for (int32_t i = 0; i < candidates_; ++i) {
    ReleaseSafeReference(&candidate_[i]);
    candidate_[i] = nullptr;
  }
  candidates_ = 0;
}

// Looks for the dictionary's own entry before a free one, so a dictionary does not take up two.
// The used mark lasts until the next sweep, so callers register again each frame to keep the
// texture; -1 means the table is full.
int32_t TagOverlayManager::RegisterTagTexture(int16_t dictionarySlot) {
  int32_t found = -1;
  for (int32_t i = 0; i < kTagTextures && found < 0; ++i)
    if (dictionarySlot >= 0 && tags_[i].slot == dictionarySlot) found = i;
  for (int32_t i = 0; i < kTagTextures && found < 0; ++i)
    if (tags_[i].slot < 0 && !tags_[i].used) found = i;
  if (found < 0) return -1;
  tags_[found].slot = dictionarySlot;
  tags_[found].used = 1;
  return found;
}

void TagOverlayManager::SetTexture(int32_t i, void* texture) {
  if (i >= 0 && i < kTagTextures) tags_[i].texture = texture;
}

// Update makes the same sweep through its source, and both clear the marks. Running one straight
// after the other, with no registration between, would release the textures the first had kept.
int32_t TagOverlayManager::EndFrameTextures(void (*release)(void* texture)) {
  int32_t let = 0;
  for (TagTexture& t : tags_) {
    if (!t.used && t.texture) {
      if (release) release(t.texture);
      t.texture = nullptr;
      t.slot = -1;
      ++let;
    }
    t.used = 0;
  }
  return let;
}

// The records form a ring: when it is full the oldest is overwritten, taken or not.
void TagOverlayManager::AddJustFinished(const CEntity* ped, int32_t value) {
  finished_[nextFinished_] = {ped, value, kJustFinishedSeconds};
  nextFinished_ = (nextFinished_ + 1) % kJustFinished;
}

// Answers the first live record in array order, not the oldest. Zeroing its timer consumes it, so
// a record is handed out once, and one left alone expires through StepTimers.
bool TagOverlayManager::TakeJustFinished(const CEntity** ped, int32_t* value) {
  for (Finished& f : finished_) {
    if (f.timer <= 0.0f) continue;
    f.timer = 0.0f;
    if (ped) *ped = f.ped;
    if (value) *value = f.value;
    return true;
  }
  return false;
}

void TagOverlayManager::StepTimers(float seconds) {
  for (Finished& f : finished_) f.timer = std::max(f.timer - seconds, 0.0f);
}

void TagOverlayManager::StartPersistentTags() {
  // Starting again while active changes nothing, so the tags already kept survive a repeated
  // start.
  if (persistentActive_) return;
  persistentActive_ = true;
  persistentCount_ = 0;
  for (PersistentTag& p : persistent_) p = PersistentTag{};
}

void TagOverlayManager::StopPersistentTags() {
  persistentActive_ = false;
  persistentCount_ = 0;
}

bool TagOverlayManager::SetPersistentTag(uint32_t key, const uint32_t* nodeToRoot, int32_t depth,
                                         int32_t treeIndex, float tagValue) {
  if (!persistentActive_) return false;
  PersistentTag* record = nullptr;
  for (int32_t i = 0; i < persistentCount_ && !record; ++i)
    if (persistent_[i].key == key) record = &persistent_[i];
  if (!record) {
    // A full table refuses new keys only; a key already held was found above and is still
    // replaced.
    if (persistentCount_ >= kPersistentTags) return false;
    record = &persistent_[persistentCount_++];
  }
  *record = PersistentTag{};
  record->key = key;
  // Deeper nodes keep their nearest 16 levels.
  const int32_t n = nodeToRoot ? std::clamp(depth, 0, kPathDepth) : 0;
  // The path is stored right-aligned and reversed. With three levels the node lands in path[15],
  // its parent in path[14] and the root in path[13], so reading from 13 upwards goes from root to
  // node.
  for (int32_t i = 0; i < n; ++i) record->path[kPathDepth - 1 - i] = nodeToRoot[i];
  record->pathLength = n;
  record->treeIndex = treeIndex;
  record->tagValue = tagValue;
  return true;
}

const TagOverlayManager::PersistentTag* TagOverlayManager::FindPersistentTag(uint32_t key) const {
  if (!persistentActive_) return nullptr;
  for (int32_t i = 0; i < persistentCount_; ++i)
    if (persistent_[i].key == key) return &persistent_[i];
  return nullptr;
}

bool TagOverlayManager::LoadShowFrame(ShowSource& source, int16_t slot, int32_t channel,
                                      int32_t frame) {
  char name[48];
  ShowFrameName(kShowPrefix, channel, frame, name, sizeof name);
  // The new texture is taken before the old one is released, so a missing frame leaves the current
  // picture, its number and its timer untouched.
  void* texture = source.TakeTexture(slot, name);
  if (!texture) return false;
  if (showFrame_) source.ReleaseTexture(showFrame_);
  showFrame_ = texture;
  showFrameNumber_ = frame;
  showTimer_ = kShowFrameSeconds;
  return true;
}

// Steps the show in stages: hold the picture until its time is up, move to the channel's next
// frame, and once frames run out choose a pending channel. That choice is kept across calls until
// its dictionary and sound are ready, while the old picture stays up.
void TagOverlayManager::UpdateShow(float seconds, ShowSource& source) {
  if (!tvsOn_ && showSound_ && !source.StreamPlaying(showSound_) && showFrame_) {
    // The stream ended or was taken: the picture goes with it.
    source.ReleaseTexture(showFrame_);
    showFrame_ = nullptr;
    // A zero timer lets this same call go on to choose the next picture.
    showTimer_ = 0.0f;
  }
  if (showTimer_ > 0.0f) {
    showTimer_ = std::max(showTimer_ - seconds, 0.0f);
    if (showTimer_ > 0.0f) return;
  }
  char name[48];
  if (pendingChannel_ < 0) {
    // The next frame of this channel, else the next channel, else the first.
    if (showChannel_ >= 0 && showSlot_ >= 0) {
      ShowFrameName(kShowPrefix, showChannel_, showFrameNumber_ + 1, name, sizeof name);
      if (source.HasTexture(showSlot_, name) &&
          LoadShowFrame(source, showSlot_, showChannel_, showFrameNumber_ + 1))
        return;
    }
    int32_t next = showChannel_ + 1;
    ShowDictionaryName(kShowPrefix, next, name, sizeof name);
    // Wraps to the first channel. If dictionaries C0 to C2 exist, channel 2 is followed by 0
    // because C3 is not found; the name is then built again, since the number may have changed.
    if (showChannel_ < 0 || source.FindDictionary(name) < 0) next = 0;
    ShowDictionaryName(kShowPrefix, next, name, sizeof name);
    pendingChannel_ = next;
    pendingSlot_ = source.FindDictionary(name);
    ShowSoundName(kShowPrefix, next, name, sizeof name);
    pendingSound_ = source.SoundKey(name);
    // Without even a first channel the choice is dropped, and the next call looks again.
    if (pendingSlot_ < 0) {
      pendingChannel_ = -1;
      return;
    }
  }
  // Picture and sound have to be ready together so that they start in step. With tvsOn_ set the
  // sound is neither waited for nor started.
  if (source.Resident(pendingSlot_) && (tvsOn_ || source.StreamReady(pendingSound_))) {
    if (!LoadShowFrame(source, pendingSlot_, pendingChannel_, 0)) {
      pendingChannel_ = -1;
      return;
    }
    if (!tvsOn_) source.StartStream(pendingSound_);
    // The old dictionary goes only after the new frame is held, and not when a lone channel has
    // wrapped round to itself.
    if (showSlot_ >= 0 && showSlot_ != pendingSlot_) source.Remove(showSlot_);
    showSlot_ = pendingSlot_;
    showChannel_ = pendingChannel_;
    showSound_ = pendingSound_;
    pendingChannel_ = -1;
    pendingSlot_ = -1;
    return;
  }
  if (!source.BeingRead(pendingSlot_)) source.Request(pendingSlot_);
}

void TagOverlayManager::Initialise(ShowSource& source, int32_t taggingMission) {
  textureSource_ = &source;
  glowSlot_ = source.FindDictionary("GlowL2");
  // Taken once and kept, so a second Initialise does not take the texture again. The glow is only
  // located here; EnsureGlowTexture fetches it later.
  if (!hintTexture_) {
    const int16_t effects = source.FindDictionary("EffectTextures");
    if (effects >= 0) hintTexture_ = source.TakeTexture(effects, "C_Info");
  }
  if (showFrame_) source.ReleaseTexture(showFrame_);
  showFrame_ = nullptr;
  showChannel_ = showFrameNumber_ = pendingChannel_ = -1;
  showTimer_ = 0.0f;
  showSlot_ = pendingSlot_ = -1;
  showSound_ = pendingSound_ = 0;
  // The scripts' switches stay: their first step runs before the scene's start.
  tagsLoading_ = false;
  taggingMission_ = taggingMission;
}

void TagOverlayManager::EnsureGlowTexture(ShowSource& source) {
  if (glowTexture_ || glowSlot_ < 0) return;
  if (source.Resident(glowSlot_)) {
    glowTexture_ = source.TakeTexture(glowSlot_, nullptr);
    textureSource_ = &source;
  } else if (!source.BeingRead(glowSlot_)) {
    source.Request(glowSlot_);
  }
}

bool HintGlowShown(const HintGlowQuery& q) {
  return q.missionReached && !q.cinematic && !q.keep && !q.notUseable &&
         (!q.onlyMissionTags || q.missionTag);
}

void TagOverlayManager::Update(float seconds, ShowSource& source) {
  if (televisions_ > 0) UpdateShow(seconds, source);
  EnsureGlowTexture(source);
  StepTimers(seconds);
  tagsLoading_ = false;
  for (TagTexture& t : tags_) {
    if (!t.used) {
      if (t.texture) {
        source.ReleaseTexture(t.texture);
        t.texture = nullptr;
        t.slot = -1;
      }
    } else if (!t.texture && t.slot >= 0) {
      // Set even when the texture is taken just below, so the flag drops one Update after the last
      // registered texture has arrived.
      tagsLoading_ = true;
      if (source.Resident(t.slot))
        t.texture = source.TakeTexture(t.slot, nullptr);
      else if (!source.BeingRead(t.slot))
        source.Request(t.slot);
    }
    t.used = 0;
  }
}

void TagOverlayManager::ReleaseShow(ShowSource& source) {
  if (televisions_ <= 0) return;
  // The show is shared, so only the last television to go releases it; the guard above keeps
  // surplus calls from driving the count below zero.
  if (--televisions_ > 0) return;
  if (showFrame_) source.ReleaseTexture(showFrame_);
  showFrame_ = nullptr;
  if (showSlot_ >= 0) source.Remove(showSlot_);
  // When the pending channel uses the shown dictionary, it was already removed above and must not
  // be removed twice.
  if (pendingSlot_ >= 0 && pendingSlot_ != showSlot_) source.Remove(pendingSlot_);
  showSlot_ = pendingSlot_ = -1;
  showChannel_ = showFrameNumber_ = pendingChannel_ = -1;
  showSound_ = pendingSound_ = 0;
  showTimer_ = 0.0f;
  tvsOn_ = false;
}

void TagOverlayManager::Reset() {
  // Goes through the proper release first, since the candidates are safe references and not plain
  // pointers to be overwritten.
  EndRender(false);
  SetTargetedProp(nullptr);
  pulsingGlow_ = false;
  for (TagTexture& t : tags_) t = TagTexture{};
  for (Finished& f : finished_) f = Finished{};
  nextFinished_ = 0;
  for (PersistentTag& p : persistent_) p = PersistentTag{};
  persistentCount_ = 0;
  persistentActive_ = false;
  tvsOn_ = onlyMissionTags_ = tagsLoading_ = false;
  televisions_ = 0;
  showFrame_ = nullptr;
  showChannel_ = showFrameNumber_ = pendingChannel_ = -1;
  showTimer_ = 0.0f;
  showSlot_ = pendingSlot_ = -1;
  showSound_ = pendingSound_ = 0;
  glowSlot_ = -1;
  ReleaseTextures();
  taggingMission_ = -1;
}

void TagOverlayManager::ReleaseTextures() {
  if (textureSource_) {
    // Either texture may never have been fetched, so the source has to accept null here.
    // Forgetting the source afterwards makes a second call do nothing.
    textureSource_->ReleaseTexture(glowTexture_);
    textureSource_->ReleaseTexture(hintTexture_);
  }
  textureSource_ = nullptr;
  glowTexture_ = hintTexture_ = nullptr;
}

bool IsTelevisionProp(const CPropAnim* prop) {
  PropAttributes attributes;
  return prop && prop->AttributesOf(attributes) &&
         attributes.classKey == ComputeNameHash("TVScreen");
}

bool IsPulsingGlowProp(const CPropAnim* prop) {
  // The index is tested for being set, as a prop with model index -1 would otherwise match an
  // unset -1.
  return prop && MI_px2DSign >= 0 && prop->modelIndex == MI_px2DSign;
}

TagSpotSizes ReadTagSpotSizes() {
  TagSpotSizes sizes;
  const auto* butes = dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::TaggingButes));
  if (!butes) return sizes;
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 2; ++j) sizes.pair[i][j] = butes->F32(24 + 8 * i + 4 * j);
  return sizes;
}

int32_t TagSpotPair(int32_t modelIndex) {
  if (modelIndex < 0) return 2;
  if (modelIndex == MI_pxTagSML) return 0;
  if (modelIndex == MI_pxTagMED) return 1;
  return 2;
}

namespace {
float OverlayHalfSize(const CPropAnim* prop, int32_t which) {
  // Televisions have a fixed size. Other props read the butes anew on each call, and a null prop
  // falls to pair 2.
  if (IsTelevisionProp(prop)) return which == 0 ? 0.425f : 0.4f;
  return ReadTagSpotSizes().pair[TagSpotPair(prop ? prop->modelIndex : -1)][which];
}
}  // namespace

float GetOverlayHalfWidth(const CPropAnim* prop) { return OverlayHalfSize(prop, 0); }
float GetOverlayHalfHeight(const CPropAnim* prop) { return OverlayHalfSize(prop, 1); }

uint8_t PulsingGlowAlpha(bool pulsing, uint32_t gameMs) {
  // A steady glow has alpha 20. A pulsing one swings between 31 and 178, and as the sine is folded
  // by its absolute value a pulse lasts about 1178 ms (375 times pi).
  if (!pulsing) return Byte(255.0f * 0.07875f);
  const float wave = std::min(1.0f, std::fabs(std::sin(static_cast<float>(gameMs) / 375.0f)));
  return Byte(255.0f * (0.575f * wave + 0.125f));
}

bool PulsingGlowShown(const PulsingGlowQuery& q) {
  if (q.cutscene || q.keep) return false;
  // Without the widescreen option the two modes must agree and not be 1: 0 with 0 shows, 1 with 1
  // and 2 with 0 do not.
  return q.widescreenOption || (q.cinematicMode != 1 && q.cinematicMode == q.scriptMode);
}

void TagOverlayManager::SetTargetedProp(CEntity* prop) { SetEntitySafeReference(&targeted_, prop); }

bool KeepTag(int32_t trigger, const ActionNode* node, int32_t treeIndex, float tagValue) {
  if (trigger < 0 || !node || !g_tagOverlays.PersistentTagsActive()) return false;
  // A path cut short would name another node: deeper nodes are not kept.
  constexpr int32_t kDepth = TagOverlayManager::kPathDepth;
  uint32_t keys[kDepth];
  int32_t n = 0;
  const ActionNode* at = node;
  // Collects keys from the node up to the root. A path of exactly 16 nodes ends with a null parent
  // and is kept; a seventeenth leaves one over and is refused.
  for (; at && n < kDepth; at = at->GetParent(-1)) keys[n++] = at->NameKey();
  if (at) {
    plat::Log("effects: the tag of trigger %d is more than %d nodes deep and is not kept",
              static_cast<int>(trigger), static_cast<int>(kDepth));
    return false;
  }
  return g_tagOverlays.SetPersistentTag(static_cast<uint32_t>(trigger), keys, n, treeIndex,
                                        tagValue);
}

bool KeptTag(int32_t trigger, ActionNode** node, int32_t* treeIndex, float* tagValue) {
  if (trigger < 0) return false;
  const TagOverlayManager::PersistentTag* tag =
      g_tagOverlays.FindPersistentTag(static_cast<uint32_t>(trigger));
  if (!tag || tag->pathLength <= 0) return false;
  // Undoes the right alignment made by SetPersistentTag: a length of 3 starts at 13, which is the
  // root's key.
  const int32_t from = TagOverlayManager::kPathDepth - tag->pathLength;
  // Names are resolved afresh on each call, so no node pointer is held in between; if the path no
  // longer leads to a node, the outputs stay unwritten.
  ActionNode* found = FindNodeByHashIDPath(HashIDPath(tag->pathLength, &tag->path[from]), nullptr);
  if (!found) return false;
  if (node) *node = found;
  // Only the low 16 bits count, read as signed, so a stored 65535 comes back as -1.
  if (treeIndex) *treeIndex = static_cast<int16_t>(tag->treeIndex & 0xFFFF);
  if (tagValue) *tagValue = tag->tagValue;
  return true;
}
