/*
 * These tracks find a place on or near the context's ped or object, by line test, model socket or
 * water level, and start, move or stop effects there through the services. Effects are looked up
 * by name and sockets by the hash of theirs. The one-shot tracks do their work in Start. The
 * ripple, weapon and breath tracks hold an effect handle from one Update to the next and give it
 * up in End. The dialog versions wait for the first Update and use a byte in the image to act once
 * per Start.
 */
#include "acttree/controller/effect_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "anim/am_manager.h"
#include "app/core/name_hash.h"
#include "gameplay/chapter_info.h"
#include "services/animation_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/region/liquids.h"

namespace {
// Buildings and objects for the decals and impacts; the ceiling test adds
// vehicles and peds above.
constexpr uint32_t kSurfaceLines = 9;
constexpr uint32_t kCeilingLines = 15;
// Signed distances from the socket along the entity's level forward direction. This pair is used
// when the track gives no reach of its own.
constexpr float kWallFront = 0.7f;
constexpr float kWallBehind = -0.3f;
constexpr float kReachBehind = -0.1f;
// Stands for no liquid: a level so low that a socket at any ordinary height counts as above it.
constexpr float kNoWater = -1000.0f;

// The ped wins when the context has both a ped and an object. The result can be null, so callers
// check it or pass it to a helper that does.
CEntity* EntityOf(const ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object;
}

// Filled only when FirstHit returns true. The surface number later picks the impact and effect,
// and the normal orients the impact.
struct LineHit {
  CVector point, normal;
  int32_t surface = 0;
};

// The first thing between a and b; the entity hit is let go at once.
bool FirstHit(const CVector& a, const CVector& b, uint32_t lists, LineHit& out) {
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::FindFirstLineHit(a, b, contact, hit, lists, false, 0)) return false;
  out.point = contact.point;
  out.normal = contact.normal;
  out.surface = contact.surfaceB;
  return true;
}

// The named socket of the entity's model; false when it has none.
bool SocketOf(CEntity* e, const char* name, CMatrix& out) {
  // A missing entity or an empty name fails before anything is hashed; the matrix may be used only
  // after true.
  return e && name && *name && svc::World().Socket(e, ComputeNameHash(name), &out);
}

// A temporary placement of the effect: it plays out by itself at the point.
void PlaceAt(int32_t id, const CVector& at) {
  // The test comes before the narrowing cast, where -1 would turn into 65535, the other value
  // refused here.
  if (id >= 0 && id != 0xFFFF) svc::Effects().PlayObjectEffect(static_cast<uint16_t>(id), at);
}

// An absent or empty name gives -1, and callers treat any negative id as no effect.
int32_t EffectOf(const Track& t, uint32_t offset) {
  const char* name = t.TextField(offset);
  return name && *name ? svc::Effects().EffectIdByName(name) : -1;
}

// The surface's impact and effect for the effect name, at the point.
void SurfaceImpact(const char* name, const LineHit& hit, const CVector& at) {
  if (!name || !*name) return;
  EffectService& fx = svc::Effects();
  const HashID key = ComputeNameHash(name);
  // One key drives two separate lookups, so a surface may have an impact, an effect, both or
  // neither. The impact goes to the point passed in, the effect to the exact point hit.
  const int16_t type = fx.SurfaceImpactType(hit.surface, key);
  if (type >= 0) fx.AddImpact(type, at, hit.normal);
  PlaceAt(fx.SurfaceEffectId(hit.surface, key), hit.point);
}

// Dropping the height and normalising again keeps test distances at full length when the entity
// leans: (0.6, 0, 0.8) becomes (1, 0, 0). The entity must not be null.
CVector FlatForward(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  f.z = 0.0f;
  f.Normalise();
  return f;
}
}  // namespace

bool FXCeilingTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return false;
  const CVector p = e->GetPosition();
  LineHit hit;
  // Peds are among the things tested, so a line starting at the entity's own position could strike
  // the entity itself; it starts 2.5 above and runs to 100 above.
  if (FirstHit(p + CVector(0.0f, 0.0f, 2.5f), p + CVector(0.0f, 0.0f, 100.0f), kCeilingLines, hit))
    PlaceAt(EffectOf(*this, offsetof(FXCeilingTrackImage, effect)), hit.point);
  return false;
}

// Picks one of three directions. A nonzero height casts level and forward from that height, and
// wins over a socket; otherwise a named socket casts along its up axis; with neither, the line
// goes straight down from the entity's position.
void FXDecalTrack::Cast(CEntity* e) {
  using Img = FXDecalTrackImage;
  if (!e) return;
  const float height = Image().Get<float>(offsetof(Img, height));
  const char* socket = TextField(offsetof(Img, socket));
  CVector origin = e->GetPosition(), dir(0.0f, 0.0f, -1.0f);
  if (height != 0.0f) {
    origin.z += height;
    dir = FlatForward(e);
  } else if (socket && *socket) {
    CMatrix m;
    // A socket that is named but not found cancels the decal rather than falling back to the
    // downward line.
    if (!SocketOf(e, socket, m)) return;
    origin = m.position;
    dir = m.up;
  }
  dir.Normalise();
  const int32_t id = EffectOf(*this, offsetof(Img, effect));
  LineHit hit;
  // Starting half a unit behind the origin still catches a surface the origin touches or has just
  // entered. Cast downward from height 10, the line runs from 10.5 to 7.
  if (id >= 0 && FirstHit(origin - dir * 0.5f, origin + dir * 3.0f, kSurfaceLines, hit))
    svc::Effects().AddImpact(static_cast<int16_t>(id), hit.point, hit.normal);
}

bool FXDecalTrack::Start(ActionContext* context) {
  m_context = context;
  Cast(EntityOf(context));
  return true;
}

bool GroundImpactTrack::Start(ActionContext* context) {
  using Img = GroundImpactTrackImage;
  m_context = context;
  CMatrix m;
  if (!SocketOf(EntityOf(context), TextField(offsetof(Img, socket)), m)) return false;
  const CVector p = m.position;
  LineHit hit;
  // With the socket at height 1 the line runs from 1.5 down to -2. The impact is raised 0.05 off
  // the surface, while the surface's effect stays at the hit point.
  if (FirstHit(p + CVector(0.0f, 0.0f, 0.5f), p - CVector(0.0f, 0.0f, 3.0f), kSurfaceLines, hit))
    SurfaceImpact(TextField(offsetof(Img, effect)), hit, hit.point + CVector(0.0f, 0.0f, 0.05f));
  return false;
}

WallImpactTrack::WallImpactTrack() : OneShotEffectTrack(sizeof(WallImpactTrackImage)) {
  // A negative reach means none was given; zero counts as given.
  Image().Set<float>(offsetof(WallImpactTrackImage, reach), -1.0f);
}

bool WallImpactTrack::Start(ActionContext* context) {
  using Img = WallImpactTrackImage;
  m_context = context;
  CEntity* e = EntityOf(context);
  CMatrix m;
  if (!SocketOf(e, TextField(offsetof(Img, socket)), m)) return false;
  // The socket lookup fails for a null entity, so the entity can be used here without another
  // test.
  const CVector f = FlatForward(e);
  const float reach = Image().Get<float>(offsetof(Img, reach));
  // The line runs from the front back towards the entity. A reach of 1.2 tests from 1.2 ahead to
  // 0.1 behind; the default of -1 tests from 0.7 ahead to 0.3 behind.
  const float a = reach >= 0.0f ? reach : kWallFront;
  const float b = reach >= 0.0f ? kReachBehind : kWallBehind;
  LineHit hit;
  if (FirstHit(m.position + f * a, m.position + f * b, kSurfaceLines, hit))
    SurfaceImpact(TextField(offsetof(Img, effect)), hit, hit.point);
  return false;
}

bool FXWaterRipplesTrack::Start(ActionContext* context) {
  m_context = context;
  // The name is resolved once here and the id kept in the image, with 0xFFFF for none, so Update
  // needs no lookup by name.
  const int32_t id = EffectOf(*this, offsetof(FXWaterRipplesTrackImage, effect));
  Image().Set<uint16_t>(offsetof(FXWaterRipplesTrackImage, definition),
                        id < 0 ? uint16_t{0xFFFF} : static_cast<uint16_t>(id));
  return false;
}

bool FXWaterRipplesTrack::Update(float) {
  using Img = FXWaterRipplesTrackImage;
  EffectService& fx = svc::Effects();
  bool made = false;
  const uint16_t id = Image().Get<uint16_t>(offsetof(Img, definition));
  // Created on demand, and again on a later update if the last one was dropped for lack of water.
  if (!m_effect && id != 0xFFFF) {
    m_effect = fx.CreateSocketEffect(id);
    made = m_effect != nullptr;
  }
  const char* socket = TextField(offsetof(Img, socket));
  if (!socket || !*socket) return true;
  CEntity* e = EntityOf(m_context);
  CMatrix m;
  if (!SocketOf(e, socket, m)) return false;
  float water = kNoWater;
  // The level is taken at the entity's position, not the socket's. It is set again on failure so
  // that the comparison below never uses a value left by the failed call.
  if (!CLiquidManager::GetLiquidAt(&water, nullptr, e->GetPosition())) water = kNoWater;
  if (!m_effect) return true;
  // While the socket is under the surface, the effect sits directly above it at water level. A
  // socket at height 1 in water at 1.4 puts it at 1.4.
  if (water > m.position.z) {
    fx.MoveEffect(m_effect, CVector(m.position.x, m.position.y, water));
    fx.TurnEffect(m_effect, CVector(0.0f, 0.0f, 1.0f));
    fx.SetEffectParticleParam2(m_effect, 1.0f);
  } else if (made) {
    // An effect made in this same update has no place to go without water, so it is killed at
    // once. One that has already been in use is kept with its parameter at 0, ready to be raised
    // when the socket goes under again.
    fx.KillEffect(m_effect);
    m_effect = nullptr;
  } else {
    fx.SetEffectParticleParam2(m_effect, 0.0f);
  }
  return true;
}

bool FXWaterRipplesTrack::End() {
  if (m_effect) svc::Effects().SlowKillEffect(m_effect, 1.0f);
  // Clearing the handle makes a second End harmless and lets a later run create its own effect.
  m_effect = nullptr;
  return false;
}

FXWeaponImpactTrack::FXWeaponImpactTrack() : ContextTrack(sizeof(FXWeaponImpactTrackImage)) {
  // With -1 the line below starts above the socket and ends below it: a socket at height 5 is
  // tested from 6 down to 4. A positive value tests upwards instead.
  Image().Set<float>(offsetof(FXWeaponImpactTrackImage, halfHeight), -1.0f);
}

bool FXWeaponImpactTrack::Start(ActionContext* context) {
  m_context = context;
  return false;
}

bool FXWeaponImpactTrack::Update(float) {
  using Img = FXWeaponImpactTrackImage;
  const char* socket = TextField(offsetof(Img, socket));
  CEntity* e = EntityOf(m_context);
  CVector s;
  // The socket is sought through the attached-model lookup, not the entity's own sockets. When it
  // isn't found, an effect already made keeps its last place and parameter.
  if (!e || !socket || !*socket ||
      !svc::Animation().AttachedModelSocket(e, ComputeNameHash(socket), s))
    return true;
  const CVector h(0.0f, 0.0f, Image().Get<float>(offsetof(Img, halfHeight)));
  EffectService& fx = svc::Effects();
  LineHit hit;
  if (FirstHit(s - h, s + h, kSurfaceLines, hit)) {
    const int32_t id = EffectOf(*this, offsetof(Img, effect));
    if (!m_effect && id >= 0) m_effect = fx.CreateSocketEffect(id);
    if (m_effect) {
      fx.SetEffectParticleParam2(m_effect, 1.0f);
      // The line test only decides whether the effect shows contact; it is placed at the socket,
      // not at the point hit.
      fx.MoveEffect(m_effect, s);
    }
  } else if (m_effect) {
    // Losing contact keeps the handle, so the next contact reuses the same effect instead of
    // creating another.
    fx.SetEffectParticleParam2(m_effect, 0.0f);
  }
  return true;
}

bool FXWeaponImpactTrack::End() {
  if (m_effect) {
    // The parameter is set while the handle is still valid, before the kill gives it up.
    svc::Effects().SetEffectParticleParam2(m_effect, 0.0f);
    svc::Effects().KillEffect(m_effect);
  }
  m_effect = nullptr;
  return false;
}

// --- Effects on a model's sockets ------------------------------------------------------

namespace {
// These two values name a ped relative to the track's own; any other value is passed to the story
// service as a conversation participant.
constexpr int32_t kWhomSelf = 8;
constexpr int32_t kWhomGrapplePartner = 9;

// Zero means no socket was named, which callers test for directly.
HashID SocketKey(const char* name) { return name && *name ? ComputeNameHash(name) : 0; }

// The conversation's ped a dialog track names.
CPed* Whom(const ActionContext* c, int32_t whom) {
  CPed* self = c ? c->Ped : nullptr;
  if (whom == kWhomSelf) return self;
  if (whom == kWhomGrapplePartner) return self ? svc::Peds().GrapplePartner(self) : nullptr;
  return svc::Story().ConversationParticipant(whom);
}
}  // namespace

AddAttachedEffectTrack::AddAttachedEffectTrack()
    : AddAttachedEffectTrack(sizeof(AddAttachedEffectTrackImage)) {}

// The size is a parameter so that a derived track can use a larger image, but that image must keep
// these fields at the same offsets because Attach reads them. A surface of -1 accepts any ground.
AddAttachedEffectTrack::AddAttachedEffectTrack(uint32_t size) : OneShotEffectTrack(size) {
  Image().Set<int32_t>(offsetof(AddAttachedEffectTrackImage, surface), -1);
}

void AddAttachedEffectTrack::Attach(CPed* ped) {
  using Img = AddAttachedEffectTrackImage;
  if (!ped) return;
  PedService& peds = svc::Peds();
  const int32_t surface = Image().Get<int32_t>(offsetof(Img, surface));
  int32_t standing = 0;
  // Only a surface of 1 or more is a condition. The ped must then be standing on exactly that
  // surface, and an unknown surface counts as a mismatch.
  if (surface >= 1 && (!peds.SurfaceType(ped, &standing) || standing != surface)) return;
  const int32_t id = EffectOf(*this, offsetof(Img, effect));
  if (id < 0) return;
  // A named socket takes priority. Without one, the effect goes near the hit point in the action
  // state, but only while its flag byte is 1; otherwise nothing is attached.
  if (const HashID socket = SocketKey(TextField(offsetof(Img, socket)))) {
    peds.AttachPedEffect(ped, id, socket);
    return;
  }
  PedActionState* hit = m_context ? m_context->ActionState : nullptr;
  if (hit && hit->flagByte == 1) {
    const float* p = hit->HitPoint();
    peds.AttachPedEffectNearPoint(ped, id, CVector(p[0], p[1], p[2]));
  }
}

bool AddAttachedEffectTrack::Start(ActionContext* context) {
  m_context = context;
  Attach(context ? context->Ped : nullptr);
  return false;
}

bool DialogAddAttachedEffectTrack::Start(ActionContext* context) {
  m_context = context;
  // Resetting the byte lets the same track act again on its next run; the attaching itself is left
  // to Update.
  Image().Set<uint8_t>(offsetof(DialogAddAttachedEffectTrackImage, done), 0);
  return true;
}

// A conversation is running as soon as it exists, so nothing waits for its start.
bool DialogAddAttachedEffectTrack::Update(float) {
  using Img = DialogAddAttachedEffectTrackImage;
  if (Image().Get<uint8_t>(offsetof(Img, done))) return true;
  Attach(Whom(m_context, Image().Get<int32_t>(offsetof(Img, whom))));
  // Marked done even if no ped was found or nothing was attached, so there is one attempt per
  // Start and no retry.
  Image().Set<uint8_t>(offsetof(Img, done), 1);
  return true;
}

bool DialogFXDecalTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<uint8_t>(offsetof(DialogFXDecalTrackImage, done), 0);
  return true;
}

bool DialogFXDecalTrack::Update(float) {
  using Img = DialogFXDecalTrackImage;
  if (Image().Get<uint8_t>(offsetof(Img, done))) return true;
  CPed* ped = Whom(m_context, Image().Get<int32_t>(offsetof(Img, whom)));
  // Cast accepts null and does nothing, so a missing participant still uses up this run's single
  // attempt.
  Cast(ped ? svc::Peds().PedEntity(ped) : nullptr);
  Image().Set<uint8_t>(offsetof(Img, done), 1);
  return true;
}

DetachEffectTrack::DetachEffectTrack() : OneShotEffectTrack(sizeof(DetachEffectTrackImage)) {
  Image().Set<float>(offsetof(DetachEffectTrackImage, fadeSeconds), 1.0f);
  Image().Set<uint8_t>(offsetof(DetachEffectTrackImage, stopEmitting), 1);
}

bool DetachEffectTrack::Start(ActionContext* context) {
  using Img = DetachEffectTrackImage;
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  const HashID socket = SocketKey(TextField(offsetof(Img, socket)));
  const int32_t id = EffectOf(*this, offsetof(Img, effect));
  // Ped, socket and effect are all required, since together they identify what to detach; there is
  // no hit-point fallback as there is when attaching.
  if (!ped || !socket || id < 0) return false;
  svc::Peds().DetachPedEffect(ped, id, socket, Image().Get<float>(offsetof(Img, fadeSeconds)),
                              Image().Get<uint8_t>(offsetof(Img, stopEmitting)) != 0);
  return false;
}

namespace {
// The model holding the named socket: the entity's own, else the first model
// hung on it that has one.
AM_RenObj* SocketHolder(CEntity* e, HashID key, int32_t& index) {
  AM_RenObj* own = e ? e->animModel : nullptr;
  if (!own || !own->model) return nullptr;
  if (FindModelSocket(own->model, key, &index)) return own;
  for (auto* n = own->attachments.First(); n; n = n->next) {
    // Attachment entries may lack an item or a model; these are passed over and the search goes
    // on.
    AM_RenObj* held = n->item ? n->item->attached : nullptr;
    if (held && held->model && FindModelSocket(held->model, key, &index)) return held;
  }
  return nullptr;
}

// Zero leaves either condition open. Place 1 asks for an interior and 2 for an exterior; any other
// nonzero place never matches. Season 0 with place 2 is true in any season, but only outdoors.
bool InSeasonAndPlace(int32_t season, int32_t place) {
  if (season != 0 && CChapterInfo::GetSeason() != season) return false;
  if (place == 0) return true;
  WorldService& world = svc::World();
  const bool outside = world.IsExteriorArea(world.CurrentArea());
  return place == 2 ? outside : place == 1 ? !outside : false;
}
}  // namespace

BreathTrack::BreathTrack() : ContextTrack(sizeof(BreathTrackImage)) {
  // On by default, so Update replaces a breath that has ended and keeps trying after a failed
  // attempt.
  Image().Set<uint8_t>(offsetof(BreathTrackImage, retry), 1);
}

void BreathTrack::TryAttach() {
  using Img = BreathTrackImage;
  // Season and place are tested only when attaching, so a breath already running is not cut short
  // here when they change.
  if (!InSeasonAndPlace(Image().Get<int32_t>(offsetof(Img, season)),
                        Image().Get<int32_t>(offsetof(Img, place))))
    return;
  const HashID key = SocketKey(TextField(offsetof(Img, socket)));
  int32_t socket = -1;
  AM_RenObj* holder = key ? SocketHolder(EntityOf(m_context), key, socket) : nullptr;
  const int32_t id = EffectOf(*this, offsetof(Img, effect));
  if (!holder || id < 0) return;
  EffectService& fx = svc::Effects();
  // One that ended by itself gives its handle back first.
  if (m_effect) fx.KillEffect(m_effect);
  m_effect = fx.CreateSocketEffect(id);
  // A failed attachment gives the new effect up and clears the handle, so Update sees nothing
  // running and may try again.
  if (m_effect && !fx.AttachEffectToSocket(m_effect, holder, socket)) {
    fx.DetachEffect(m_effect);
    fx.KillEffect(m_effect);
    m_effect = nullptr;
  }
}

bool BreathTrack::Start(ActionContext* context) {
  m_context = context;
  TryAttach();
  return false;
}

bool BreathTrack::Update(float) {
  // False both for no handle and for an effect that has ended by itself, so one retry path serves
  // both.
  const bool running = m_effect && svc::Effects().EffectRunning(m_effect);
  if (!running && Image().Get<uint8_t>(offsetof(BreathTrackImage, retry))) TryAttach();
  return true;
}

bool BreathTrack::End() {
  if (m_effect) {
    // The effect is taken off its socket before it is killed, in the same order as after a failed
    // attachment.
    svc::Effects().DetachEffect(m_effect);
    svc::Effects().KillEffect(m_effect);
  }
  m_effect = nullptr;
  return false;
}
