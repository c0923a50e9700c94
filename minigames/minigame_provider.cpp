#include "minigames/minigame_provider.h"

#include <new>

#include "minigames/classes/class_biology.h"
#include "minigames/classes/class_chem.h"
#include "minigames/classes/class_english.h"
#include "minigames/classes/class_geography.h"
#include "minigames/classes/class_math.h"
#include "minigames/classes/class_music.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "render/objects/render_states.h"
#include "world/entities/object.h"

namespace {
// A failed allocation leaves no current minigame.
Minigame* MakeEnglish() { return new (std::nothrow) ClassEnglish; }
Minigame* MakeChem() { return new (std::nothrow) ClassChem; }
Minigame* MakeMath() { return new (std::nothrow) ClassMath; }
Minigame* MakeGeography() { return new (std::nothrow) ClassGeography; }
Minigame* MakeMusic() { return new (std::nothrow) ClassMusic; }
Minigame* MakeBiology() { return new (std::nothrow) ClassBiology; }

void SetMinigameRenderStates() {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);   // source alpha
  RwSetRenderState(kRsDestBlend, 6);  // inverse source alpha
}
}  // namespace

void InstallMinigameMakers() {
  InstallMinigameMaker(kMinigameEnglish, MakeEnglish);
  InstallMinigameMaker(kMinigameMath, MakeMath);
  InstallMinigameMaker(kMinigameGeography, MakeGeography);
  InstallMinigameMaker(kMinigameChem, MakeChem);
  InstallMinigameMaker(kMinigameMusic, MakeMusic);
  InstallMinigameMaker(kMinigameBiology, MakeBiology);
}

bool MinigameProvider::MinigameRunning() { return GetCurrentMinigame() != nullptr; }
bool MinigameProvider::MinigameActive() { return IsMinigameActive(); }
bool MinigameProvider::RhythmModeOn() { return MusicLessonPlaying(); }
int32_t MinigameProvider::CurrentMinigameKind() {
  const Minigame* m = GetCurrentMinigame();
  return m ? m->kind : -1;
}

const char* MinigameProvider::ArcadeTopScoreName(int32_t game) {
  char16_t initials[kHighScoreInitials + 1] = {};
  if (!GetHighScoreEntry(game, 0, nullptr, initials)) return nullptr;
  for (int32_t i = 0; i <= kHighScoreInitials; ++i)
    topScoreName_[i] = static_cast<char>(initials[i] < 0x80 ? initials[i] : '?');
  return topScoreName_;
}

void MinigameProvider::MinigameSetUp() {
  InstallMinigameMakers();
  ResetMinigameFramework();
}

void MinigameProvider::UpdateMinigame() {
  if (Minigame* m = GetCurrentMinigame()) m->Update();
}

bool MinigameProvider::MinigameDialogOpen() { return OpenDialogCount() > 0; }

void MinigameProvider::UpdateMinigameDialog() {
  if (Minigame* m = GetCurrentMinigame()) m->Update();
}

void MinigameProvider::DestroyCurrentMinigame() { ::DestroyCurrentMinigame(true); }

void MinigameProvider::RenderMinigameResults() {
  if (Minigame* m = GetCurrentMinigame()) {
    SetMinigameRenderStates();
    m->Render();
  }
  const bool grades = IsShowingGrades();
  RenderGradesScreen();
  if (!grades) RenderCompletionMessage();
}

bool MinigameProvider::ShowingCompletionMessage() { return IsShowingCompletionMessage(); }
void MinigameProvider::ShowMissionCompletion(const char* titleKey, const char* detailKey,
                                             bool passed) {
  ShowCompletionMessage(titleKey, passed, 0.0f, detailKey, nullptr, 0);
}
bool MinigameProvider::CompletionMessageFading() { return IsFadingCompletionMessage(); }
bool MinigameProvider::SchoolRulesSuspended() { return SchoolRulesSuspendedByMinigame(); }

void MinigameProvider::WriteHighScoreSection(uint8_t* section) { WriteMinigameSaveData(section); }
void MinigameProvider::ReadHighScoreSection(const uint8_t* section) {
  ReadMinigameSaveData(section);
}

bool MinigameProvider::DodgeballRunning() { return IsDodgeballGameRunning(); }
bool MinigameProvider::DodgeballFriction(const CEntity*, BallFriction& out) {
  return DodgeballDamping(&out.stopLimit, &out.slowLimit, &out.fastFactor, &out.slowFactor);
}
void MinigameProvider::ProcessDodgeball() { ::ProcessDodgeball(); }
void MinigameProvider::DestroyDodgeballGame() { ::DestroyDodgeballGame(); }

void ResetMinigameState() {
  if (Minigame* m = GetCurrentMinigame()) {
    SetCurrentMinigame(nullptr);
    delete m;
  }
  ResetMinigameBaseState();
  ResetMinigameFactoryState();
  ResetGradesScreenState();
  ResetCompletionMessageState();
  ResetHighScoreTable();
  ResetChemDisplayState();
}

uint64_t HashMinigameState(uint64_t h) {
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const Minigame* m = GetCurrentMinigame();
  mix(m ? uint64_t(m->kind) << 8 | m->active << 1 | m->success : 0);
  mix(uint64_t(MinigamesCreated()) << 32 | MinigameKindsCreated());
  mix(HashHighScores());
  mix(IsShowingGrades());
  mix(uint64_t(GetCompletionMessage().shown));
  return h;
}
