// The school-rule tracker's frame: 8, 32 and 128 stimuli matched against 46
// crime rules and charged, then the frame's state walk over 24 peds (a class
// half over, so every student skips and is charged); beside it a plain loop
// matching as many stimuli against the same rule table. The fake services
// keep no charge, so every frame does the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gameplay/game_clock.h"
#include "gameplay/punishment_system.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/service_slot.h"
#include "services/story_service.h"

namespace {

// Drives CPunishmentSystem through fake services that answer from one Scene of peds, stimuli and
// rules. Peds and stimuli travel as bare addresses in static stores: Scene turns an index into an
// address, and the fakes turn it back by dividing the byte offset by 8. Services puts the fakes
// into the global slots for the timed block, so the Scene has to outlive it. The plain loop reads
// the same Scene directly, without services or the punishment system.
constexpr int32_t kPeds = 24;
constexpr int32_t kRules = 46;

// Distinct addresses standing for peds and stimuli; nothing reads through them.
alignas(8) char g_pedStore[kPeds][8];
// Holds 128 entries, as many as the largest argument below, so each stimulus has an address of its
// own.
alignas(8) char g_stimulusStore[128][8];

struct Scene {
  std::vector<SchoolRulePedFacts> peds;
  std::vector<SchoolStimulusFacts> stimuli;
  std::vector<PunishmentRuleRecord> rules;

  explicit Scene(int32_t stimuli) {
    for (int32_t i = 0; i < kPeds; ++i) {
      SchoolRulePedFacts f;
      // Ped 0 is the player and alone has faction 13; the others cycle through 1 to 6, so ped 7
      // gets 2.
      f.faction = i == 0 ? 13 : 1 + i % 6;
      f.female = i % 2 == 1;
      f.rulesApply = true;
      f.isPlayer = i == 0;
      f.points = 0;
      peds.push_back(f);
    }
    // The rule a stimulus type answers stands late in the table, so the search walks it.
    for (int32_t i = 0; i < kRules; ++i) {
      PunishmentRuleRecord r;
      // Rules 0 to 4 share type 87 and the rest carry their own index, so a stimulus of type 30
      // first matches at rule 30.
      r.stimulusType = i < 5 ? 87 : i;
      r.points = 10;
      r.cap = i == 0 ? 100 : 300;
      r.victimFilter = i % 3;
      r.textKey = "CRIME_FIGHT";
      rules.push_back(r);
    }
    for (int32_t i = 0; i < stimuli; ++i) {
      SchoolStimulusFacts s;
      // Types run from 30 to 45, so every stimulus has a matching rule: stimulus 20 gets type 34.
      s.type = 30 + i % 16;
      s.sourcePed = Ped(i % kPeds);
      // The target is the next ped, wrapping from 23 to 0, so source and target always differ.
      s.targetPed = Ped((i + 1) % kPeds);
      this->stimuli.push_back(s);
    }
  }
  static CPed* Ped(int32_t i) { return reinterpret_cast<CPed*>(g_pedStore[i]); }
  static CStimulus* Stimulus(int32_t i) { return reinterpret_cast<CStimulus*>(g_stimulusStore[i]); }
};

struct Peds : PedService {
  Scene* scene = nullptr;
  // An address inside the store maps to its slot, so offset 40 is ped 5; anything outside it, null
  // included, returns false and leaves out untouched.
  bool SchoolRuleFacts(CPed* ped, SchoolRulePedFacts* out) override {
    const auto* p = reinterpret_cast<const char*>(ped);
    const int32_t i = p >= g_pedStore[0] && p < g_pedStore[0] + sizeof g_pedStore
                          ? static_cast<int32_t>((p - g_pedStore[0]) / 8)
                          : -1;
    if (i < 0) return false;
    *out = scene->peds[static_cast<size_t>(i)];
    return true;
  }
  int32_t PedSlotCount() override { return kPeds; }
  CPed* PedInSlot(int32_t slot) override { return Scene::Ped(slot); }
};

struct Trees : ActionTreeService {
  Scene* scene = nullptr;
  int32_t PunishmentRuleCount() override { return kRules; }
  bool PunishmentRule(int32_t i, PunishmentRuleRecord& out) override {
    if (i < 0 || i >= kRules) return false;
    out = scene->rules[static_cast<size_t>(i)];
    return true;
  }
  bool NamedPunishmentRule(const char* name, PunishmentRuleRecord& out) override {
    // Just the first letter is tested; any match gets rule 0, the one with the cap of 100.
    if (name[0] != 'S') return false;  // only "SkippingClass"
    out = scene->rules[0];
    return true;
  }
};

struct AI : AIService {
  Scene* scene = nullptr;
  bool SchoolStimulus(CStimulus* s, SchoolStimulusFacts* out) override {
    const auto* p = reinterpret_cast<const char*>(s);
    // A negative quotient becomes a huge unsigned value, so the one upper bound check below
    // rejects it too.
    const auto i = static_cast<size_t>((p - g_stimulusStore[0]) / 8);
    if (i >= scene->stimuli.size()) return false;
    *out = scene->stimuli[i];
    return true;
  }
};

struct Story : StoryService {
  bool SchoolDay(SchoolDayFacts* out) override {
    *out = SchoolDayFacts{};
    out->primarySlotMission = 0;
    out->nextClassPeriod = 0;
    out->nextClassType = 1;
    out->inNextClassPeriod = true;
    // The class runs from minute 540 to 660, and the benchmark sets the clock to 10:00, minute
    // 600, which is exactly halfway.
    out->startMinutes = 9 * 60;
    out->endMinutes = 11 * 60;
    return true;
  }
};

// The services swapped in for one benchmark's run and put back after.
class Services {
 public:
  // The initialisers save the current services before the body replaces them; the slots then point
  // at members of this object, which is why it can't be copied.
  explicit Services(Scene* scene)
      : oldPeds_(ServiceSlot<PedService>::Get()),
        oldTrees_(ServiceSlot<ActionTreeService>::Get()),
        oldAI_(ServiceSlot<AIService>::Get()),
        oldHud_(ServiceSlot<HudService>::Get()),
        oldStory_(ServiceSlot<StoryService>::Get()) {
    peds_.scene = trees_.scene = ai_.scene = scene;
    ServiceSlot<PedService>::Set(&peds_);
    ServiceSlot<ActionTreeService>::Set(&trees_);
    ServiceSlot<AIService>::Set(&ai_);
    ServiceSlot<HudService>::Set(&hud_);
    ServiceSlot<StoryService>::Set(&story_);
  }
  // The old services go back before the fake members are destroyed, so no slot is left pointing at
  // a dead object.
  ~Services() {
    ServiceSlot<PedService>::Set(&oldPeds_);
    ServiceSlot<ActionTreeService>::Set(&oldTrees_);
    ServiceSlot<AIService>::Set(&oldAI_);
    ServiceSlot<HudService>::Set(&oldHud_);
    ServiceSlot<StoryService>::Set(&oldStory_);
  }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

 private:
  PedService& oldPeds_;
  ActionTreeService& oldTrees_;
  AIService& oldAI_;
  HudService& oldHud_;
  StoryService& oldStory_;
  Peds peds_;
  Trees trees_;
  AI ai_;
  HudService hud_;
  Story story_;
};

void BM_SchoolRulesFrame(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  // The game clock is global, so its time is kept here and put back after the run.
  const int32_t hours = CGameClock::GetHours(), minutes = CGameClock::GetMinutes();
  CGameClock::SetTime(10, 0);
  CPunishmentSystem::Reset();
  {
    // The inner block ends the fakes' life before the final Reset, which therefore runs with the
    // original services in place.
    Services services(&scene);
    for (auto _ : state) {
      for (size_t i = 0; i < scene.stimuli.size(); ++i)
        CPunishmentSystem::OnStimulus(Scene::Stimulus(static_cast<int32_t>(i)));
      CPunishmentSystem::Update();
    }
  }
  CPunishmentSystem::Reset();
  CGameClock::SetTime(hours, minutes);
  // A frame counts its stimuli plus the 24 peds walked: argument 8 gives 32 items.
  state.SetItemsProcessed(state.iterations() * (state.range(0) + kPeds));
}
BENCHMARK(BM_SchoolRulesFrame)->Arg(8)->Arg(32)->Arg(128);

void BM_PlainCrimeTableLoop(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    int32_t charged = 0;
    for (const SchoolStimulusFacts& s : scene.stimuli)
      for (const PunishmentRuleRecord& r : scene.rules)
        if (r.stimulusType == s.type && r.witnessed == 0 && r.highRisk == 0) {
          charged += r.points;
          break;
        }
    benchmark::DoNotOptimize(charged);
  }
  // Only stimuli count here, as no peds are walked, so an item isn't the same unit as in the frame
  // benchmark.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainCrimeTableLoop)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
