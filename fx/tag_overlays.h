#pragma once
// The flat pictures drawn over props in the world: sprayed tags, the hint
// glow on usable props and the shows on television props. This holds the
// overlay manager's own bookkeeping: the nearby props of a frame, the tag
// texture table, the just-finished ring the scripts read, the persistent
// tags that outlive a rebuilt prop, the show names and the overlay quad;
// and the faction whose tag a spot shows. Main thread only.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;

// Factions whose tags are sprayed.
enum : int32_t {
  kTagNerds = 1,
  kTagJocks = 2,
  kTagGreasers = 4,
  kTagPreps = 5,
};

// A random faction from one rand() value (0 to 32767).
int32_t RandomTagFaction(int32_t randomValue);
// The faction of a spot: random indoors, at the carnival and outside every
// named zone; else the zone's. The excluded faction gives its rival.
// `inZone` answers whether the spot lies in the named trigger; `random` is
// drawn only when no zone decides.
using TagZoneTest = bool (*)(const char* trigger, const CVector& at);
int32_t ChooseTagFaction(const CVector& at, int32_t excluded, bool exterior, TagZoneTest inZone,
                         int (*random)());
// The game's: the current area, the world's triggers and the C random stream.
int32_t ChooseTagFaction(const CVector& at, int32_t excluded);

// One overlay as it is drawn: four corners, their texture coordinates, the
// colour, the blend (kind 0 adds, 1 and 2 blend over) and the alpha-test
// reference.
struct OverlayQuad {
  CVector corners[4];
  float uv[4][2] = {};
  uint8_t colour[4] = {};
  bool additive = false;
  uint8_t alphaRef = 0;
};
// kind 0: television frames and tags; 1: tags of the second form; 2: hints.
OverlayQuad MakeOverlayQuad(const CMatrix& frame, const uint8_t colour[4], float halfHeight,
                            float halfWidth, float strength, int32_t kind);

// The show's names: the channel's dictionary, a frame's texture and the
// sound stream (numbered from 1).
void ShowDictionaryName(const char* prefix, int32_t channel, char* out, uint32_t size);
void ShowFrameName(const char* prefix, int32_t channel, int32_t frame, char* out, uint32_t size);
void ShowSoundName(const char* prefix, int32_t channel, char* out, uint32_t size);
// The one show prefix.
inline constexpr const char kShowPrefix[] = "Test";

// What the television show step asks of streaming, the texture
// dictionaries and the sound streams.
class ShowSource {
 public:
  virtual ~ShowSource() = default;
  // A dictionary's slot; -1 when none has the name.
  virtual int16_t FindDictionary(const char* name) = 0;
  virtual bool Resident(int16_t slot) = 0;
  virtual bool BeingRead(int16_t slot) = 0;
  virtual void Request(int16_t slot) = 0;
  virtual void Remove(int16_t slot) = 0;
  // A texture of a resident dictionary, held for the caller (a null name:
  // the dictionary's first, as a tag's holds one); null: none.
  virtual void* TakeTexture(int16_t slot, const char* name) = 0;
  virtual bool HasTexture(int16_t slot, const char* name) = 0;
  virtual void ReleaseTexture(void* texture) = 0;
  virtual uint32_t SoundKey(const char* stream) = 0;
  virtual bool StreamReady(uint32_t key) = 0;
  virtual bool StreamPlaying(uint32_t key) = 0;
  virtual void StartStream(uint32_t key) = 0;
};

class TagOverlayManager {
 public:
  static constexpr int32_t kTagTextures = 16;
  static constexpr int32_t kJustFinished = 4;
  static constexpr int32_t kPersistentTags = 16;
  static constexpr int32_t kPathDepth = 16;
  static constexpr int32_t kCandidates = 40;
  static constexpr float kCandidateRange = 60.0f;
  static constexpr float kJustFinishedSeconds = 4.0f;

  struct TagTexture {
    void* texture = nullptr;
    int16_t slot = -1;
    uint8_t used = 0;
  };
  struct PersistentTag {
    uint32_t key = 0;
    uint32_t path[kPathDepth] = {};  // root first, the node in the last slot
    int32_t pathLength = 0;
    int32_t treeIndex = 0;
    // The "Tagged" node's first track value, which names the tag; -1: none.
    float tagValue = -1.0f;
  };

  TagOverlayManager() = default;
  ~TagOverlayManager() {
    EndRender(false);
    SetTargetedProp(nullptr);
  }
  TagOverlayManager(const TagOverlayManager&) = delete;
  TagOverlayManager& operator=(const TagOverlayManager&) = delete;

  // A prop near the camera, held by a safe reference (a prop gone before
  // the draw reads as none); false when it is out of range or the list is
  // full.
  bool AddCandidate(CEntity* entity, const CVector& at, const CVector& camera);
  int32_t CandidateCount() const { return candidates_; }
  CEntity* Candidate(int32_t i) const {
    return i >= 0 && i < candidates_ ? candidate_[i] : nullptr;
  }
  // After the frame's draw; the mirror view keeps the list for the main view.
  void EndRender(bool keep);

  // The entry for a tag dictionary slot, marked used: the one holding the
  // slot, else the first free one; -1 with no room.
  int32_t RegisterTagTexture(int16_t dictionarySlot);
  const TagTexture& Texture(int32_t i) const { return tags_[i]; }
  void SetTexture(int32_t i, void* texture);
  // The frame's end for the table: entries not used lose their texture and
  // slot (the release is the caller's); then every mark is cleared. Answers
  // how many entries were let go.
  int32_t EndFrameTextures(void (*release)(void* texture));

  void AddJustFinished(const CEntity* ped, int32_t value);
  // The first entry whose timer runs, which stops; false when none runs.
  bool TakeJustFinished(const CEntity** ped, int32_t* value);
  void StepTimers(float seconds);

  void StartPersistentTags();
  void StopPersistentTags();
  bool PersistentTagsActive() const { return persistentActive_; }
  // path[0] is the node, path[1] its parent and so on up to the root.
  bool SetPersistentTag(uint32_t key, const uint32_t* nodeToRoot, int32_t depth, int32_t treeIndex,
                        float tagValue);
  const PersistentTag* FindPersistentTag(uint32_t key) const;

  // The frame's step: the show while a television exists, the ring timers,
  // then the tag table: entries not used last frame let their texture go,
  // used ones without one take it once their dictionary is in (else ask for
  // it), and the marks are cleared.
  void Update(float seconds, ShowSource& source);
  // Some used tag is still waiting for its texture.
  bool TagsLoading() const { return tagsLoading_; }
  // Television props made and gone; the last one gone ends the show.
  void AddTelevision() { ++televisions_; }
  void ReleaseShow(ShowSource& source);
  int32_t Televisions() const { return televisions_; }

  // The televisions' show: frames every 10 seconds through a channel, then
  // the next channel once its dictionary is in, then the first again.
  static constexpr float kShowFrameSeconds = 10.0f;
  void SetTVsState(bool on) { tvsOn_ = on; }
  bool TVsState() const { return tvsOn_; }
  void SetOnlyMissionTags(bool on) { onlyMissionTags_ = on; }
  bool OnlyMissionTags() const { return onlyMissionTags_; }
  void UpdateShow(float seconds, ShowSource& source);
  void* ShowFrame() const { return showFrame_; }
  int32_t ShowChannel() const { return showChannel_; }
  int32_t ShowFrameNumber() const { return showFrameNumber_; }
  int16_t ShowDictionary() const { return showSlot_; }

  // The start and re-start of the game: the glow's dictionary, the hint
  // texture, a clear show, and the tagging mission's index.
  void Initialise(ShowSource& source, int32_t taggingMission);
  int16_t GlowDictionary() const { return glowSlot_; }
  void* GlowTexture() const { return glowTexture_; }
  void* HintTexture() const { return hintTexture_; }
  int32_t TaggingMission() const { return taggingMission_; }
  // A television put on its show starts it from its first frame.
  void ResetShowTime() { showTimer_ = 0.0f; }
  // The stream a television in range plays: none while the TVs state is
  // set or before a channel is chosen.
  uint32_t TVSound() const { return tvsOn_ ? 0 : showSound_; }

  // The prop the player targets, held by a safe reference: its hint glows
  // brighter.
  void SetTargetedProp(CEntity* prop);
  CEntity* TargetedProp() const { return targeted_; }
  // Set by the notice board: its prop's glow pulses.
  void SetPulsingGlow(bool on) { pulsingGlow_ = on; }
  bool PulsingGlow() const { return pulsingGlow_; }

  void Reset();
  // The glow and hint textures given back, before the engine goes.
  void ReleaseTextures();

 private:
  void EnsureGlowTexture(ShowSource& source);
  bool LoadShowFrame(ShowSource& source, int16_t slot, int32_t channel, int32_t frame);
  struct Finished {
    const CEntity* ped = nullptr;
    int32_t value = 0;
    float timer = 0.0f;
  };
  CEntity* candidate_[kCandidates] = {};
  int32_t candidates_ = 0;
  TagTexture tags_[kTagTextures];
  Finished finished_[kJustFinished];
  int32_t nextFinished_ = 0;
  PersistentTag persistent_[kPersistentTags];
  int32_t persistentCount_ = 0;
  bool persistentActive_ = false;
  bool tvsOn_ = false;
  bool onlyMissionTags_ = false;
  bool tagsLoading_ = false;
  int32_t televisions_ = 0;
  void* showFrame_ = nullptr;
  int32_t showChannel_ = -1, showFrameNumber_ = -1;
  int32_t pendingChannel_ = -1;
  float showTimer_ = 0.0f;
  int16_t showSlot_ = -1, pendingSlot_ = -1;
  uint32_t showSound_ = 0, pendingSound_ = 0;
  int16_t glowSlot_ = -1;
  void* glowTexture_ = nullptr;
  void* hintTexture_ = nullptr;
  int32_t taggingMission_ = -1;
  CEntity* targeted_ = nullptr;
  bool pulsingGlow_ = false;
  // Where the glow and hint textures were taken from, to give them back.
  ShowSource* textureSource_ = nullptr;
};

// Whether a prop shows the hint glow: the tagging mission runs or is
// passed, no cinematic bars, not the mirror view, the prop usable, and a
// mission tag when only those are shown.
struct HintGlowQuery {
  bool missionReached = false;
  bool cinematic = false;
  bool keep = false;
  bool notUseable = false;
  bool onlyMissionTags = false;
  bool missionTag = false;
};
bool HintGlowShown(const HintGlowQuery& q);
// The hint's alpha: brighter on the prop the player targets.
inline uint8_t HintGlowAlpha(bool targeted) { return targeted ? 128 : 64; }
// The notice board's glow sprite: its colour, size and range, and its alpha
// at a game time, pulsing while the board asks, else faint.
inline constexpr uint8_t kPulsingGlowColour[3] = {170, 170, 50};
inline constexpr float kPulsingGlowSize = 0.4f;
inline constexpr float kPulsingGlowRange = 20.0f;
uint8_t PulsingGlowAlpha(bool pulsing, uint32_t gameMs);
// The cinematic bars are up or a cutscene runs: no pulsing glow. Nor in
// the mirror view, which draws no glow sprites: one queued there would be
// drawn by the main view beside its own.
struct PulsingGlowQuery {
  bool widescreenOption = false;
  int32_t cinematicMode = 0;
  int32_t scriptMode = 0;
  bool cutscene = false;
  bool keep = false;
};
bool PulsingGlowShown(const PulsingGlowQuery& q);

extern TagOverlayManager g_tagOverlays;

class CPropAnim;
// A prop of the television class.
bool IsTelevisionProp(const CPropAnim* prop);
// The prop whose glow pulses: the notice board's.
bool IsPulsingGlowProp(const CPropAnim* prop);
// The three tag-spot sizes (half width, half height for the small, medium
// and large spot) of the default tagging attribute set, else its defaults.
struct TagSpotSizes {
  float pair[3][2] = {{0.7f, 0.35f}, {1.5f, 0.75f}, {4.0f, 2.0f}};
};
TagSpotSizes ReadTagSpotSizes();
// The pair a model takes: the small, medium and large spots theirs, any
// other model the large one.
int32_t TagSpotPair(int32_t modelIndex);
// The overlay's half sizes on a prop: the television's screen, else a tag
// spot's.
float GetOverlayHalfWidth(const CPropAnim* prop);
float GetOverlayHalfHeight(const CPropAnim* prop);

class NiTexture;
// One overlay drawn through the immediate-mode layer; answers the quads
// drawn (none without a texture).
int32_t DrawOverlayQuad(const CMatrix& frame, NiTexture* texture, const uint8_t colour[4],
                        float halfHeight, float halfWidth, float strength, int32_t kind);
// The game's frame step and draw of the overlays (the draw answers the
// quads drawn); `keep` holds the list for the main view.
void UpdateTagOverlays();
// The game's start: the overlay manager's names looked up.
void InitialiseTagOverlays();
// A television on its show plays the show's stream from where it stands.
void PlayTVSound(CPropAnim* prop);
int32_t RenderTagOverlays(bool keep);
// The tags drawn by the main view since the start.
uint64_t TagOverlaysDrawn();

class ActionNode;
// A finished tag kept under its trigger: the node's names from the root, so
// a rebuilt tree finds it again. False when the persistent tags are off, the
// trigger is none, the node is deeper than the record holds or all 16 are
// in use.
bool KeepTag(int32_t trigger, const ActionNode* node, int32_t treeIndex, float tagValue);
// The tag kept under a trigger, its node found again in the loaded trees;
// false when none is kept or the trees no longer hold its node.
bool KeptTag(int32_t trigger, ActionNode** node, int32_t* treeIndex, float* tagValue);
