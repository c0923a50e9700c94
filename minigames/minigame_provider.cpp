/*
 * Answers the rest of the game's questions about minigames by forwarding them to the current
 * minigame, the race, the dodgeball game, the score table and the message screens. MinigameSetUp
 * installs the makers, after which the factory can create kinds; update and render calls then go
 * to whichever minigame is current. Most queries have a neutral answer for when nothing suitable
 * is running, so callers need not check first. Race queries differ in strictness: some need only a
 * race to exist, others need it active and started. ResetMinigameState returns the shared state to
 * its start, and HashMinigameState condenses part of it into one number.
 */
#include "minigames/minigame_provider.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "minigames/arcade/mg_arcade.h"
#include "minigames/arcade/race_screens.h"
#include "minigames/classes/class_art.h"
#include "app/core/frame_timer.h"
#include "app/core/rect.h"
#include "minigames/classes/class_biology.h"
#include "minigames/classes/class_chem.h"
#include "minigames/classes/class_english.h"
#include "minigames/classes/class_geography.h"
#include "minigames/classes/class_math.h"
#include "minigames/classes/class_music.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/fairground/ball_toss.h"
#include "minigames/fairground/dunk_tank.h"
#include "minigames/fairground/shooting_gallery.h"
#include "minigames/fairground/striker.h"
#include "minigames/fairground/darts.h"
#include "minigames/fairground/keep_ups.h"
#include "minigames/fairground/lock_picking.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/sports/lawn_mowing.h"
#include "minigames/sports/race.h"
#include "minigames/sports/soccer_penalty.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_tagging_meter.h"
#include "peds/ped.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"
#include "world/collision/col_model.h"
#include "world/entities/object.h"

namespace {
// A failed allocation leaves no current minigame.
Minigame* MakeEnglish() { return new (std::nothrow) ClassEnglish; }
Minigame* MakeChem() { return new (std::nothrow) ClassChem; }
Minigame* MakeMath() { return new (std::nothrow) ClassMath; }
Minigame* MakeGeography() { return new (std::nothrow) ClassGeography; }
Minigame* MakeMusic() { return new (std::nothrow) ClassMusic; }
Minigame* MakeArcade() { return new (std::nothrow) MGArcade; }
Minigame* MakeArt() { return new (std::nothrow) MGClassArt; }
Minigame* MakeBiology() { return new (std::nothrow) ClassBiology; }

// Minigame screens are drawn in call order with alpha blending: with depth test and depth writes
// off, later draws cover earlier ones and leave the depth buffer alone.
void SetMinigameRenderStates() {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);   // source alpha
  RwSetRenderState(kRsDestBlend, 6);  // inverse source alpha
}
}  // namespace

// A kind left out here has no maker, so creating it leaves no current minigame.
void InstallMinigameMakers() {
  InstallMinigameMaker(kMinigameEnglish, MakeEnglish);
  InstallMinigameMaker(kMinigameMath, MakeMath);
  InstallMinigameMaker(kMinigameSoccer, MakeSoccer);
  InstallMinigameMaker(kMinigameRace, MakeRace);
  InstallMinigameMaker(kMinigameGeography, MakeGeography);
  InstallMinigameMaker(kMinigameChem, MakeChem);
  InstallMinigameMaker(kMinigameMusic, MakeMusic);
  InstallMinigameMaker(kMinigameArcade, MakeArcade);
  InstallMinigameMaker(kMinigameArt, MakeArt);
  InstallMinigameMaker(kMinigameBiology, MakeBiology);
  InstallMinigameMaker(kMinigameStriker, MakeStriker);
  InstallMinigameMaker(kMinigameBallToss, MakeBallToss);
  InstallMinigameMaker(kMinigameDunkTank, MakeDunkTank);
  InstallMinigameMaker(kMinigameShoot, MakeShooting);
  InstallMinigameMaker(kMinigameLawnMowing, MakeLawnMowing);
  InstallMinigameMaker(kMinigameDarts, MakeDarts);
  InstallMinigameMaker(kMinigameKeepUps, MakeKeepUps);
  InstallMinigameMaker(kMinigameLock, MakeLock);
}

// True for as long as the object exists, including before its start and after it succeeds;
// MinigameActive also needs the active flag.
bool MinigameProvider::MinigameRunning() { return GetCurrentMinigame() != nullptr; }
bool MinigameProvider::MinigameActive() { return IsMinigameActive(); }
bool MinigameProvider::RhythmModeOn() { return MusicLessonPlaying(); }
int32_t MinigameProvider::CurrentMinigameKind() {
  const Minigame* m = GetCurrentMinigame();
  // -1 means no minigame, which stays distinct from kind 0, the value a new base object holds.
  return m ? m->kind : -1;
}
int32_t MinigameProvider::CurrentMinigameCategory() {
  const Minigame* m = GetCurrentMinigame();
  return m ? m->category : -1;
}
// The second of the category and kind words.
int32_t MinigameProvider::CurrentMinigameSecondKind() {
  const Minigame* m = GetCurrentMinigame();
  return m ? m->kind : -1;
}
// The clippings' intensity: it rises with every cell the mower cuts and sinks back while none is.
float MinigameProvider::MowerCutAmount() {
  const Minigame* m = GetCurrentMinigame();
  // The kind is checked first, so the lawn state is read only while an active mowing game is
  // current.
  if (!m || !m->active || m->kind != kMinigameLawnMowing) return 0.0f;
  const PLawnMowing* lawn = CurrentLawnMowing();
  return lawn ? lawn->clippingsIntensity : 0.0f;
}

// The result points into this provider's own buffer, so the next successful call overwrites it;
// copy it if it must last.
const char* MinigameProvider::ArcadeTopScoreName(int32_t game) {
  char16_t initials[kHighScoreInitials + 1] = {};
  // Rank 0 is the top entry; without one the caller gets null and the buffer keeps its old text.
  if (!GetHighScoreEntry(game, 0, nullptr, initials)) return nullptr;
  // Runs up to and including the terminator. Characters from 0x80 up do not fit plain ASCII and
  // become '?', so 0xC9 is shown as a question mark.
  for (int32_t i = 0; i <= kHighScoreInitials; ++i)
    topScoreName_[i] = static_cast<char>(initials[i] < 0x80 ? initials[i] : '?');
  return topScoreName_;
}

void MinigameProvider::MinigameSetUp() {
  InstallMinigameMakers();
  ResetMinigameFramework();
}

void MinigameProvider::UpdateMinigame() {
  // The pointer is fetched anew on each call, since scripts may have destroyed or replaced the
  // minigame between frames.
  if (Minigame* m = GetCurrentMinigame()) m->Update();
}

bool MinigameProvider::MinigameDialogOpen() { return OpenDialogCount() > 0; }

void MinigameProvider::UpdateMinigameDialog() {
  // The same Update as in normal play: a minigame polls its box from its own update, so without
  // this call an open dialog could never be answered.
  if (Minigame* m = GetCurrentMinigame()) m->Update();
}

// The leading :: picks the factory's function; without it the method would look up its own name.
// Passing true also restores population, traffic and points of interest.
void MinigameProvider::DestroyCurrentMinigame() { ::DestroyCurrentMinigame(true); }

// The world is drawn on after the minigame's pass, so its states go back as they were.
void MinigameProvider::RenderMinigameWorld() {
  Minigame* m = GetCurrentMinigame();
  if (!m) return;
  const int states[5] = {kRsZTest, kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
  int kept[5] = {};
  // All five states are read before any is changed; the list must cover each state
  // SetMinigameRenderStates touches, or the change would leak into later world drawing.
  for (int i = 0; i < 5; ++i) RwGetRenderState(states[i], &kept[i]);
  SetMinigameRenderStates();
  m->RenderWorld();
  for (int i = 0; i < 5; ++i) RwSetRenderState(states[i], kept[i]);
}

void MinigameProvider::RenderMinigameResults() {
  if (Minigame* m = GetCurrentMinigame()) {
    SetMinigameRenderStates();
    m->Render();
  }
  // Read before the grades are drawn, so if that call ends their display, the completion message
  // still waits for the next frame.
  const bool grades = IsShowingGrades();
  RenderGradesScreen();
  if (!grades) RenderCompletionMessage();
}

bool MinigameProvider::ShowingCompletionMessage() { return IsShowingCompletionMessage(); }
void MinigameProvider::ShowMissionCompletion(const char* titleKey, const char* detailKey,
                                             bool passed) {
  ShowCompletionMessage(titleKey, passed, 0.0f, detailKey, nullptr, 0);
}

void MinigameProvider::ShowTrackCompletion(const char* title, bool passed, float reward,
                                           const char* subtitle, bool uber) {
  ShowCompletionMessage(title, passed, reward, subtitle, nullptr, 0);
  // Set after the message is shown, because it modifies the message just put up.
  if (uber) SetUberCompletion();
}

bool MinigameProvider::CompletionMessageFading() { return IsFadingCompletionMessage(); }
bool MinigameProvider::SchoolRulesSuspended() { return SchoolRulesSuspendedByMinigame(); }

void MinigameProvider::WriteHighScoreSection(uint8_t* section) { WriteMinigameSaveData(section); }
void MinigameProvider::ReadHighScoreSection(const uint8_t* section) {
  ReadMinigameSaveData(section);
}

bool MinigameProvider::MinigameAimPoint(CVector* at, int32_t) {
  Minigame* m = GetCurrentMinigame();
  if (!m || !at) return false;
  // A kind that does not override GetImpulseTarget yields the origin, and the call still returns
  // true.
  m->GetImpulseTarget(at);
  return true;
}

void MinigameProvider::DartLanded(CEntity*, const CColContact& contact) {
  MGDarts* darts = CurrentDarts();
  if (!darts) return;
  // Both calls go to the darts game alone; a dart landing while no such game exists has no effect
  // here.
  darts->PlayDartHitSound();
  darts->AddDartMark(contact.point, contact.normal);
}

bool MinigameProvider::KeepsCollisionIn(const CRect& rect) {
  const CRace* race = CurrentRace();
  // Only an active race keeps collision in, and then only where a racer is inside. The corners are
  // passed as left, bottom, right, top.
  return race && race->active &&
         race->IsAnyRacerInRect(rect.left, rect.bottom, rect.right, rect.top);
}

bool MinigameProvider::GetRaceStanding(RaceStanding& out) {
  CRace* race = CurrentRace();
  // A race without laps has no standing to report, and the caller's struct is left untouched.
  if (!race || race->Laps() <= 0) return false;
  out = RaceStanding{};
  out.laps = race->Laps();
  out.racers = static_cast<int32_t>(race->Racers().size());
  out.anyFinished = race->FinishedCount() > 0;
  for (const CRaceRacer& r : race->Racers()) {
    const CPed* p = r.Ped();
    // The loop looks for the player among the racers; computer racers and empty entries are
    // skipped. If no player is found, the player fields keep their defaults.
    if (!p || !p->IsPlayerType()) continue;
    out.playerLap = r.progress.lap;
    out.playerPosition = race->GetPosition(p);
    out.playerFinished = race->HasRacerFinished(p);
  }
  return true;
}

bool MinigameProvider::IsRacer(const CPed* ped) {
  const CRace* race = CurrentRace();
  return race && race->IsRacer(ped);
}

bool MinigameProvider::RacerBoostAge(const CPed* ped, uint32_t& age) {
  CRace* race = CurrentRace();
  // Needs a started race as well as a known racer, otherwise the age is not written.
  const CRaceRacer* r = race && race->Running() ? race->FindRacer(ped) : nullptr;
  if (!r) return false;
  // Milliseconds since the last boost pad: game time 12000 with a pad at 11500 gives 500.
  age = CFrameTimer::m_gameTimeMs - r->lastBoostPadTime;
  return true;
}

namespace {
// The race the racing track drives: active and started.
CRace* RunningRace() {
  CRace* race = CurrentRace();
  return race && race->active && race->Running() ? race : nullptr;
}
}  // namespace

bool MinigameProvider::RaceUpdateRacer(CPed* ped) {
  CRace* race = RunningRace();
  return race && race->UpdateRacer(ped);
}

bool MinigameProvider::RaceSteeringTarget(CPed* ped, float blend, CVector* out) {
  CRace* race = RunningRace();
  // The racer test comes before the steering query, so an outsider never receives a target and the
  // output stays unchanged.
  if (!race || !out || !race->IsRacer(ped)) return false;
  *out = race->GetSteeringTarget(ped, blend);
  return true;
}

float MinigameProvider::RaceSpeedFactor(CPed* ped) {
  CRace* race = RunningRace();
  // A factor of 1 leaves speed as it is, for any ped that is not in a running race.
  return race && race->IsRacer(ped) ? race->GetSpeedFactor(ped) : 1.0f;
}

bool MinigameProvider::RaceFacts(CPed* ped, RaceTrackFacts& out) {
  // Takes the race even before it starts, so the facts can report active and started separately.
  CRace* race = CurrentRace();
  if (!race) return false;
  out = RaceTrackFacts{};
  out.race = race->active != 0;
  out.started = race->Running();
  out.startTime = race->StartTime();
  const CRaceRacer* r = race->FindRacer(ped);
  out.racer = r != nullptr;
  out.place = race->GetPosition(ped);
  for (const CRaceRacer& each : race->Racers())
    if (const CPed* p = each.Ped(); p && p->IsPlayerType()) out.playerPlace = race->GetPosition(p);
  // A ped outside the race still gets the general facts; its lead and stats stay at their
  // defaults.
  if (!r) return true;
  // The sign is flipped: a gap of -5 to the player is reported as a lead of 5.
  out.lead = -race->GetGapToPlayer(ped);
  // The position of each value is its meaning to the reader of out.stats, so new values must not
  // be inserted between existing ones.
  const float stats[13] = {r->boostFactor,
                           r->normalFactor,
                           r->catchUpDistance,
                           r->catchUpFactor,
                           r->slowDownDistance,
                           r->slowDownFactor,
                           static_cast<float>(r->shortcutChance),
                           static_cast<float>(r->keptA),
                           static_cast<float>(r->keptB),
                           static_cast<float>(r->boostCooldown),
                           static_cast<float>(r->boostDuration),
                           static_cast<float>(r->boostChance),
                           r->skill};
  std::copy(std::begin(stats), std::end(stats), std::begin(out.stats));
  return true;
}

bool MinigameProvider::DodgeballRunning() { return IsDodgeballGameRunning(); }
bool MinigameProvider::DodgeballBallCollision(CEntity* ball) {
  // The type is tested before the cast, which would be undefined for an entity that is not an
  // object.
  if (!ball || !ball->IsObject()) return false;
  return ProcessDodgeballBallCollision(static_cast<CObject*>(ball));
}
bool MinigameProvider::DodgeballFriction(const CEntity*, BallFriction& out) {
  // The four outputs are filled by the dodgeball game; the entity passed in plays no part in the
  // choice.
  return DodgeballDamping(&out.stopLimit, &out.slowLimit, &out.fastFactor, &out.slowFactor);
}
void MinigameProvider::ProcessDodgeball() { ::ProcessDodgeball(); }
void MinigameProvider::DestroyDodgeballGame() { ::DestroyDodgeballGame(); }

void ResetMinigameState() {
  if (Minigame* m = GetCurrentMinigame()) {
    // Cleared before the delete, as in the factory, but End is not called and the callback guard
    // is not consulted.
    SetCurrentMinigame(nullptr);
    delete m;
  }
  // Comes after the delete, because the destructor still dismisses an open box and clears effect
  // slots that this then resets.
  ResetMinigameBaseState();
  ResetMinigameFactoryState();
  ResetGradesScreenState();
  ResetCompletionMessageState();
  ResetHighScoreTable();
  ResetChemDisplayState();
  ResetRaceScreenState();
  ResetArtDisplayState();
  ResetLockPickingState();
  SetWorldRenderSuppressed(false);
  ResetRaceWorldProbes();
  SetLawnGroundProbe(nullptr);
}

uint64_t HashMinigameState(uint64_t h) {
  // One FNV-1a style step on a whole 64-bit word: exclusive-or, then multiply by the 64-bit FNV
  // prime. The order of the calls below affects the result.
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const Minigame* m = GetCurrentMinigame();
  // Packs three fields in one word: kind 7, active, not yet successful gives 1792 + 2 = 1794. No
  // minigame gives 0.
  mix(m ? uint64_t(m->kind) << 8 | m->active << 1 | m->success : 0);
  // The creation count takes the upper 32 bits and the kind mask the lower 32, so they cannot
  // overlap.
  mix(uint64_t(MinigamesCreated()) << 32 | MinigameKindsCreated());
  mix(HashHighScores());
  mix(IsShowingGrades());
  mix(uint64_t(GetCompletionMessage().shown));
  return h;
}

bool MinigameProvider::MinigameHidesWorld() { return WorldRenderSuppressed(); }

bool MinigameProvider::MinigameShowsOwnPanel() {
  const Minigame* m = GetCurrentMinigame();
  // CommonStart and CommonEnd both clear this flag, so a kind that wants its panel must set it
  // after CommonStart.
  return m && m->hudEnabled;
}

namespace {
// Gives null both when the meter does not exist and when it is idle, so the two callers below need
// a single test.
const HUDTaggingMeter* RunningTag() {
  const auto* meter = HUDManager::Get<HUDTaggingMeter>(kHudTaggingMeter);
  return meter && meter->running ? meter : nullptr;
}
}  // namespace

// A tag that ended at its prompt keeps the prompt flag: only a running tag waits.
bool MinigameProvider::TagWaiting() {
  const HUDTaggingMeter* meter = RunningTag();
  return meter && meter->promptPhase;
}

bool MinigameProvider::TagDrawing(float* progress) {
  const HUDTaggingMeter* meter = RunningTag();
  if (!meter) return false;
  // The progress pointer is optional, and it is written only while a tag is running.
  if (progress) *progress = meter->progress;
  return true;
}
