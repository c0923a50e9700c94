// The effects' answers about the screen props: the tags kept past their
// props, the props near the camera, the frame's step and the draw of their
// overlays.
#include <cstdint>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/prop_state_tracks.h"
#include "acttree/core/prop_track_images.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/widescreen.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_texture.h"
#include "fx/fx_provider.h"
#include "fx/tag_overlays.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/world_markers.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/prop_anim.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr int32_t kTagRequestFlags = 13;
// The renderer's blend factors.
constexpr int kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6;

// The texture dictionaries through the store and streaming. The sound
// streams know no show stream yet, so a show runs without its sound.
class GameShowSource : public ShowSource {
 public:
  int16_t FindDictionary(const char* name) override {
    return static_cast<int16_t>(CTxdStore::FindSlot(name));
  }
  bool Resident(int16_t slot) override { return CTxdStore::GetDictionary(slot) != nullptr; }
  // A dictionary still waiting in the request queue counts as being read, the same as one whose
  // read has begun. A slot without streaming info answers false.
  bool BeingRead(int16_t slot) override {
    const CStreamingInfo* info = CStreaming::GetInfo(CTxdStore::kFirstStreamingId + slot);
    return info &&
           (info->loadState == STREAMSTATE_REQUESTED || info->loadState == STREAMSTATE_READING);
  }
  void Request(int16_t slot) override { CTxdStore::RequestSlot(slot, kTagRequestFlags); }
  void Remove(int16_t slot) override { CStreaming::RemoveTxd(slot); }
  // A null name takes the first texture of the dictionary. The reference added here belongs to the
  // caller, who gives it back through ReleaseTexture. When the dictionary is not in memory or the
  // texture is not found, the result is null and no reference is taken.
  void* TakeTexture(int16_t slot, const char* name) override {
    const TexDictionary* dictionary = CTxdStore::GetDictionary(slot);
    if (!dictionary) return nullptr;
    NiTexture* texture = name ? dictionary->FindTexture(name) : dictionary->GetAt(0);
    if (texture) texture->IncRefCount();
    return texture;
  }
  // Takes no reference, and unlike TakeTexture it answers false for a null name instead of falling
  // back to the first texture.
  bool HasTexture(int16_t slot, const char* name) override {
    const TexDictionary* dictionary = CTxdStore::GetDictionary(slot);
    return dictionary && name && dictionary->FindTexture(name);
  }
  void ReleaseTexture(void* texture) override {
    if (texture) static_cast<NiTexture*>(texture)->DecRefCount();
  }
  // A stream name without a hash gives key 0, so 0 has to be read as "no sound".
  uint32_t SoundKey(const char* stream) override {
    uint32_t key = 0;
    return svc::Audio().StreamHash(stream, key) ? key : 0;
  }
  bool StreamReady(uint32_t) override { return true; }
  bool StreamPlaying(uint32_t) override { return true; }
  void StartStream(uint32_t) override {}
};
GameShowSource g_showSource;
// Counts the drawn tags only, not television pictures or hint glows, and only in passes where keep
// is false.
uint64_t g_tagsDrawn = 0;

// The first running tag track of the prop's controller.
const PropTaggedTrack* TagTrackOf(const CPropAnim* prop) {
  const ActionController* controller = prop ? prop->controller : nullptr;
  if (!controller) return nullptr;
  // The first null entry ends the search, so the active tracks are taken to be packed from index
  // 0. The limit of 64 bounds the walk.
  for (int32_t i = 0; i < 64; ++i) {
    Track* track = controller->GetActiveTrack(i);
    if (!track) break;
    if (const auto* tag = dynamic_cast<const PropTaggedTrack*>(track)) return tag;
  }
  return nullptr;
}

}  // namespace

bool FxProvider::ScreenEffectsActive() { return g_tagOverlays.PersistentTagsActive(); }

// The prop is not used: the tag is filed under the trigger index it carries. ScreenStart finds it
// again by looking up the index of the prop's own trigger, so both must name the same trigger.
void FxProvider::StoreTag(const CPropAnim* /*prop*/, const PropStoredTag& tag) {
  KeepTag(tag.triggerIndex, tag.node, tag.treeIndex, tag.taggedValue);
}

bool FxProvider::ScreenStart(const CPropAnim* prop, PropScreenStart& out) {
  // A null prop or one without a trigger asks for index -1.
  const int32_t trigger = prop && prop->trigger ? svc::World().TriggerIndex(prop->trigger) : -1;
  return KeptTag(trigger, &out.node, &out.treeIndex, &out.value);
}

void FxProvider::RegisterScreenProp(CPropAnim* prop) {
  if (!prop || !prop->bank) return;
  // A prop that is turned down as a candidate gets neither a show nor a sound from this call.
  if (!g_tagOverlays.AddCandidate(prop, prop->GetPosition(),
                                  TheCamera.GetCameraTransform().position))
    return;
  // With the TVs switched on, a television in range shows its show.
  if (g_tagOverlays.TVsState() && IsTelevisionProp(prop) &&
      !svc::ActionTrees().PropIsPlaying(prop, "PlayShow")) {
    const HashID key = ComputeNameHash("PlayShow");
    if (ActionNode* show = prop->bank->FindByName(&key)) {
      // The show time is kept in g_tagOverlays and not per prop, so it is set back before the node
      // starts.
      g_tagOverlays.ResetShowTime();
      prop->PlayActionNode(show);
    }
  }
  // Called for every accepted prop, television or not; PlayTVSound turns the others away itself.
  PlayTVSound(prop);
}

void PlayTVSound(CPropAnim* prop) {
  const uint32_t sound = g_tagOverlays.TVSound();
  if (!sound || !IsTelevisionProp(prop) || !svc::ActionTrees().PropIsPlaying(prop, "PlayShow"))
    return;
  CMatrix socket;
  if (!prop->GetSocketPosition(ComputeNameHash("TagLocation"), socket, false)) return;
  // The distance is measured from the camera to the TagLocation socket and handed over squared: an
  // offset of (3, 4, 0) gives 25, not 5. The sound's position is the prop's own, not the socket's.
  const CVector d = socket.position - TheCamera.GetCameraTransform().position;
  svc::Audio().UpdateObjectStream(sound, DotProduct(d, d), prop->GetPosition(), 1.0f, 0);
}

void InitialiseTagOverlays() {
  g_tagOverlays.Initialise(g_showSource, svc::Story().FindMission(ComputeNameHash("3_S10")));
}

void FxProvider::TelevisionMade() { g_tagOverlays.AddTelevision(); }
void FxProvider::TelevisionGone() { g_tagOverlays.ReleaseShow(g_showSource); }
void FxProvider::AddJustFinishedTag(const CEntity* ped, HashID triggerKey) {
  g_tagOverlays.AddJustFinished(ped, static_cast<int32_t>(triggerKey));
}
int32_t FxProvider::TagTerritory(const CVector& at, int32_t excluded) {
  return ChooseTagFaction(at, excluded);
}

void UpdateTagOverlays() {
  // The prop the player has in view for using.
  CPed* player = svc::Peds().PlayerPed();
  // Set before the update, and to null when there is no player, so a prop targeted earlier does
  // not keep its highlight. RenderTagOverlays compares each hint glow's prop with this one.
  g_tagOverlays.SetTargetedProp(player ? svc::Peds().TargetProp(player) : nullptr);
  g_tagOverlays.Update(CFrameTimer::GetFrameDeltaSeconds(), g_showSource);
}

void FxProvider::SetPulsingGlow(bool on) { g_tagOverlays.SetPulsingGlow(on); }

// Gives 1 for a quad drawn and 0 when there is no texture, the batch is refused or the draw fails,
// so callers can add the results up. It changes the blend factors, the alpha reference and the
// raster without putting them back; RenderTagOverlays saves and restores them around its calls.
int32_t DrawOverlayQuad(const CMatrix& frame, NiTexture* texture, const uint8_t colour[4],
                        float halfHeight, float halfWidth, float strength, int32_t kind) {
  if (!texture) return 0;
  const OverlayQuad q = MakeOverlayQuad(frame, colour, halfHeight, halfWidth, strength, kind);
  RwIm3DVertex v[4] = {};
  for (int i = 0; i < 4; ++i) {
    v[i].x = q.corners[i].x;
    v[i].y = q.corners[i].y;
    v[i].z = q.corners[i].z;
    v[i].nz = 1.0f;
    // Red and blue change places between the quad's colour and the vertex: {10, 20, 30, 255} is
    // stored as {30, 20, 10, 255}.
    v[i].colour[0] = q.colour[2];
    v[i].colour[1] = q.colour[1];
    v[i].colour[2] = q.colour[0];
    v[i].colour[3] = q.colour[3];
    v[i].u = q.uv[i][0];
    v[i].v = q.uv[i][1];
  }
  RwSetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  // An additive quad is added to what lies behind it. Any other quad is mixed with it: at alpha
  // 0.25 the background keeps 0.75 of its weight.
  RwSetRenderState(kRsDestBlend, q.additive ? kBlendOne : kBlendInvSrcAlpha);
  RwSetRenderState(kRsAlphaTestRef, q.alphaRef);
  RwSetRenderStateRaster(RwGetTextureRaster(texture));
  // The triangles 2-1-0 and 0-2-3 share the edge between corners 0 and 2. With the corners in
  // order around the quad they wind in opposite directions, so culling by facing would drop half
  // of it.
  static const uint16_t kIndices[6] = {2, 1, 0, 0, 2, 3};
  // A refused batch returns before RwIm3DEndBatch, which is called only after a successful begin.
  if (!RwIm3DBeginBatch(v, 4, nullptr, 25)) return 0;
  const int32_t drawn = RwIm3DDrawIndexed(kIm3DTriList, kIndices, 6, 0) ? 1 : 0;
  RwIm3DEndBatch();
  return drawn;
}

// Each candidate takes one of four routes: television picture, pulsing ground icon, hint glow for
// a prop not yet tagged, or the tag itself. The result counts the quads drawn here, without the
// icons that are only queued. With keep set, the drawn tags are left out of g_tagsDrawn; the flag
// is also passed on to the glow tests and to EndRender.
int32_t RenderTagOverlays(bool keep) {
  // The alpha reference is in this list although this function never sets it itself:
  // DrawOverlayQuad changes it for each quad.
  static constexpr int kStates[] = {kRsVertexAlpha, kRsAlphaTestFunction, kRsZTest,
                                    kRsZWrite,      kRsCullMode,          kRsAlphaTestRef};
  int saved[6] = {};
  for (int i = 0; i < 6; ++i) RwGetRenderState(kStates[i], &saved[i]);
  RwRasterImage* savedRaster = RwGetRenderStateRaster();
  int savedBlend[2] = {};
  RwGetRenderState(kRsSrcBlend, &savedBlend[0]);
  RwGetRenderState(kRsDestBlend, &savedBlend[1]);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsAlphaTestFunction, 5);
  RwSetRenderState(kRsZTest, 1);
  // Overlays are tested against depth but do not write it, so they cannot hide what is drawn after
  // them.
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsCullMode, 1);

  const HashID socketKey = ComputeNameHash("TagLocation");
  int32_t drawn = 0;
  auto* glow = static_cast<NiTexture*>(g_tagOverlays.GlowTexture());
  const int32_t mission = g_tagOverlays.TaggingMission();
  // Worked out once for the whole pass. Without a glow texture the story lookups are skipped, as
  // only the hint glow uses the answer, and a negative mission index is never passed to the story
  // service.
  const bool missionReached =
      glow && mission >= 0 &&
      (svc::Story().SlotRunsMission(0, mission) || svc::Story().MissionPassed(mission));
  for (int32_t i = 0; i < g_tagOverlays.CandidateCount(); ++i) {
    auto* prop = static_cast<CPropAnim*>(g_tagOverlays.Candidate(i));
    if (!prop || prop->GetFlag(kEfInvisible)) continue;
    CMatrix frame;
    if (!prop->GetSocketPosition(socketKey, frame, false)) continue;
    // Moves the quad 0.03 along the socket's forward axis, so it does not share its depth with a
    // surface at the socket.
    frame.position += frame.forward * 0.03f;
    if (IsTelevisionProp(prop)) {
      if (!svc::ActionTrees().PropIsPlaying(prop, "PlayShow")) continue;
      // Picture and static noise exclude each other: a pass with a picture stops the loop, and a
      // pass without one asks for it again.
      if (void* picture = g_tagOverlays.ShowFrame()) {
        CMatrix screen = frame;
        screen.position += CVector(-0.025f, 0.19f, 0.8f);
        static const uint8_t kGrey[4] = {128, 128, 128, 255};
        drawn +=
            DrawOverlayQuad(screen, static_cast<NiTexture*>(picture), kGrey, 0.4f, 0.425f, 1.0f, 0);
        svc::Audio().StopPropLoop(prop, "TV_STATIC");
      } else {
        // Static while the show's picture is not in.
        svc::Audio().StartPropLoop(prop, "TV_STATIC");
      }
      continue;
    }
    if (IsPulsingGlowProp(prop)) {
      PulsingGlowQuery q;
      q.widescreenOption = g_bWidescreen != 0;
      q.cinematicMode = TheCamera.letterboxMode;
      q.scriptMode = TheCamera.letterboxState;
      q.cutscene = svc::Story().CutsceneRunning();
      q.keep = keep;
      auto* hint = static_cast<NiTexture*>(g_tagOverlays.HintTexture());
      if (hint && PulsingGlowShown(q)) {
        const uint8_t colour[4] = {
            kPulsingGlowColour[0], kPulsingGlowColour[1], kPulsingGlowColour[2],
            PulsingGlowAlpha(g_tagOverlays.PulsingGlow(), CFrameTimer::m_gameTimeMs)};
        // Queued for the world markers and not drawn here, so it adds nothing to the count. Its
        // alpha was worked out from the game clock and so changes over time.
        CWorldMarkers::QueueGroundIcon(frame, colour, hint, kPulsingGlowSize, kPulsingGlowRange);
      }
      continue;
    }
    if (!svc::ActionTrees().PropIsPlaying(prop, "Tagged")) {
      if (!glow) continue;
      HintGlowQuery q;
      q.missionReached = missionReached;
      q.cinematic = TheCamera.letterboxMode != 0;
      q.keep = keep;
      q.notUseable = svc::ActionTrees().PropIsPlaying(prop, "NotUseable");
      q.onlyMissionTags = g_tagOverlays.OnlyMissionTags();
      if (!HintGlowShown(q)) continue;
      // The prop the player has targeted can get a different alpha from the rest, which is how it
      // stands out.
      const uint8_t white[4] = {255, 255, 255, HintGlowAlpha(prop == g_tagOverlays.TargetedProp())};
      drawn += DrawOverlayQuad(frame, glow, white, 0.65f, 0.65f, 1.0f, 2);
      continue;
    }
    const PropTaggedTrack* track = TagTrackOf(prop);
    // The node can be playing without a running tag track on the controller; nothing is drawn
    // then.
    if (!track) continue;
    using Img = PropTaggedTrackImage;
    // The track's values are read from its raw image at the offsets of PropTaggedTrackImage, so
    // the layout of that struct must match the image data.
    const HashID dictionaryKey = track->Image().Get<HashID>(offsetof(Img, tagKey));
    // The tag's texture sits alone in the dictionary of its name.
    const int32_t slot = dictionaryKey ? CTxdStore::FindSlotByHash(dictionaryKey, -1) : -1;
    if (slot < 0) continue;
    // Registering gives an entry whose texture may still be null. Such a tag is skipped in this
    // pass and drawn in a later one, once its texture is in.
    const int32_t entry = g_tagOverlays.RegisterTagTexture(static_cast<int16_t>(slot));
    if (entry < 0) continue;
    void* texture = g_tagOverlays.Texture(entry).texture;
    if (!texture) continue;  // the update brings it in
    uint8_t colour[4];
    // Reads four single bytes in a row from colourA on, so the colour fields must stay next to
    // each other and in the order DrawOverlayQuad expects.
    for (uint32_t c = 0; c < 4; ++c)
      colour[c] = track->Image().Get<uint8_t>(static_cast<uint32_t>(offsetof(Img, colourA)) + c);
    // Only style 1 is passed on as kind 1; every other value is drawn as kind 0.
    const int32_t kind = track->Image().Get<int32_t>(offsetof(Img, style)) == 1 ? 1 : 0;
    // The prop's tagProgress goes in as the strength, where the other overlays pass a fixed 1.
    const int32_t tag =
        DrawOverlayQuad(frame, static_cast<NiTexture*>(texture), colour, GetOverlayHalfHeight(prop),
                        GetOverlayHalfWidth(prop), prop->tagProgress, kind);
    if (!keep) g_tagsDrawn += static_cast<uint64_t>(tag);
    drawn += tag;
  }

  // The loop above leaves a prop with continue and never returns, so this always runs. A return
  // added between the saving and this point would leave the overlay states set for whatever is
  // drawn next.
  for (int i = 0; i < 6; ++i) RwSetRenderState(kStates[i], saved[i]);
  RwSetRenderState(kRsSrcBlend, savedBlend[0]);
  RwSetRenderState(kRsDestBlend, savedBlend[1]);
  RwSetRenderStateRaster(savedRaster);
  g_tagOverlays.EndRender(keep);
  return drawn;
}

uint64_t TagOverlaysDrawn() { return g_tagsDrawn; }

void FxProvider::RenderOverlays(bool keep) { RenderTagOverlays(keep); }
