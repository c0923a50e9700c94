#include "tools/lib/demo_act_trees.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "acttree/controller/board_model.h"
#include "acttree/core/kind_images.h"
#include "app/demo_conversation.h"
#include "tools/lib/act_tree_writer.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/demo_tag_data.h"
#include "tools/lib/rail_beam_writer.h"

namespace {
std::vector<uint8_t> GlobalsTree() {
  // The global group carries the default object and projectile sets; the
  // demo's slingshot pellet is a projectile of its own.
  ActTreeWriter w;
  const int objects = w.AddTemplate("ObjectButes", {});
  const int projectiles = w.AddTemplate("ProjectileButes", {});
  const int pellet = w.AddTemplate("ProjectileButes", {ActPatch::F32(24, 0.1f)});
  const int slingshot =
      w.AddTemplate("ObjectButes", {ActPatch::U32(24, 1), ActPatch::Text(80, "Pellet")});
  // The thrown ball bursts on the ped it strikes: a blast of a metre that hurts only others.
  const int ballBurst = w.AddTemplate(
      "ProjectileButes", {ActPatch::U8(142, 1), ActPatch::U8(144, 0), ActPatch::F32(148, 1.0f)});
  const int ball = w.AddTemplate("ObjectButes", {ActPatch::Text(80, "Ball")});
  // The pickups row's three (special points, a weapon, ammunition): item type, taken on
  // touch, at most ten, shown at full size resting a little above the ground; the marbles go
  // into the weapon inventory.
  auto pickup = [&w](uint32_t type, bool inventory, std::vector<ActPatch> more = {}) {
    std::vector<ActPatch> p = {ActPatch::U32(24, type), ActPatch::U8(38, 1),
                               ActPatch::F32(44, 1.0f), ActPatch::U32(52, 10),
                               ActPatch::F32(68, 0.1f)};
    if (inventory) p.push_back(ActPatch::U32(100, 1));
    p.insert(p.end(), more.begin(), more.end());
    return w.AddTemplate("ObjectButes", p);
  };
  // (Item types 2 to 4 go only to a ped the peds' record calls kind 2, which the player is not.)
  // The comic is also sold in the shop, under its store name and description.
  const int coin = pickup(6, false);
  const int comic = pickup(
      1, false, {ActPatch::Text(72, "STO_DEMOCOMIC"), ActPatch::Text(76, "STO_DEMOCOMIC_D")});
  const int marbles = pickup(0, true);
  // The player's sling, on the weapon selector's list; one carried at most.
  const int sling = w.AddTemplate("ObjectButes", {ActPatch::U32(52, 1), ActPatch::U32(100, 1)});
  // The school day: a three-day week and four periods covering the day (the
  // night runs over midnight; the timetable script's functions are named).
  const int cycle = w.AddTemplate("TimeCycleButes", {ActPatch::U32(24, 3)});
  // The bicycle's tuning: the record's own values.
  const int bike = w.AddTemplate("BikeButes", {});
  // The fighting peds' numbers: two, two and three places in the zones 1, 2 and 3.5 units
  // round a target, one melee token, the engagement range boundaries 0.5 to 5 units, a token
  // let go after 2 s without a hit, and an attack cone of 2 units and 30 degrees.
  const int combat = w.AddTemplate(
      "AIButes",
      {ActPatch::U32(24, 2), ActPatch::U32(28, 2), ActPatch::U32(32, 3), ActPatch::F32(40, 0.5f),
       ActPatch::F32(44, 1.0f), ActPatch::F32(48, 2.0f), ActPatch::F32(52, 3.5f),
       ActPatch::F32(56, 5.0f), ActPatch::U32(60, 1), ActPatch::U32(64, 2), ActPatch::U32(68, 1),
       ActPatch::U32(72, 1), ActPatch::F32(76, 2.0f), ActPatch::F32(80, 20.0f),
       ActPatch::F32(84, 2.0f), ActPatch::F32(88, 0.866f)});
  struct Period {
    const char* name;
    uint32_t startHour, startMinute, endHour, endMinute, type;
  };
  const Period periods[] = {{"PER_MORNING", 7, 0, 11, 30, 1},
                            {"PER_LUNCH", 11, 30, 13, 0, 2},
                            {"PER_AFTERNOON", 13, 0, 23, 0, 1},
                            {"PER_TIRED", 23, 0, 7, 0, 3}};
  // A weapon swung (stimulus type 14): heard within 8 units, seen within 20, for 2 s.
  const int swing = w.AddTemplate(
      "StimulusButes", {ActPatch::U32(24, 14), ActPatch::U32(28, 2), ActPatch::F32(32, 2.0f),
                        ActPatch::F32(36, 8.0f), ActPatch::F32(40, 20.0f), ActPatch::F32(44, 15.0f),
                        ActPatch::U8(52, 1)});
  // The school rules: a weapon swung while the tracker is in high-risk mode costs 25 points up
  // to 150; trespassing costs 5 up to 100 (the state rules use only points, cap and text).
  const int swingRule = w.AddTemplate(
      "PunishmentButes",
      {ActPatch::U32(24, 14), ActPatch::U32(28, 150), ActPatch::U8(33, 1), ActPatch::U32(36, 0),
       ActPatch::U32(40, 25), ActPatch::Text(44, "CRIME_WEAPONCARRIED")});
  const int trespassRule = w.AddTemplate(
      "PunishmentButes",
      {ActPatch::U32(28, 100), ActPatch::U32(40, 5), ActPatch::Text(44, "CRIME_TRESPASSING")});
  // The demo ped model's body: six (joint, radius) pairs on its skeleton
  // (spine, hips, head, right arm, right leg, left leg) and its spine's
  // look-at weights.
  const std::pair<int32_t, float> parts[6] = {{4, 0.3f}, {1, 0.3f},  {8, 0.2f},
                                              {5, 0.1f}, {2, 0.15f}, {3, 0.15f}};
  std::vector<ActPatch> fight;
  for (uint32_t i = 0; i < 6; ++i) {
    fight.push_back(ActPatch::U32(24 + 8 * i, static_cast<uint32_t>(parts[i].first)));
    fight.push_back(ActPatch::F32(28 + 8 * i, parts[i].second));
  }
  const int pedBody = w.AddTemplate("FightCollisionButes", fight);
  const int pedSpine =
      w.AddTemplate("SpineControlWeightButes", {ActPatch::F32(32, 0.25f), ActPatch::F32(36, 0.25f),
                                                ActPatch::F32(52, 0.6f), ActPatch::F32(56, 0.6f)});
  // The conversation camera's shots: the two talkers from beside, and over
  // the first one's shoulder at the second; the "Conv" group tries them in
  // turn when one is blocked.
  const auto shot = [&w](std::vector<ActPatch> patches) {
    for (uint32_t live : {68u, 72u, 76u, 80u}) patches.push_back(ActPatch::F32(live, 1.0f));
    return w.AddTemplate("CinematicShotButes", std::move(patches));
  };
  const int twoShot =
      shot({ActPatch::F32(36, 0.5f), ActPatch::F32(40, 0.0f), ActPatch::F32(48, -0.3f),
            ActPatch::F32(52, 10.0f), ActPatch::F32(56, 60.0f), ActPatch::F32(60, 2.5f),
            ActPatch::F32(64, 55.0f)});
  const int overShoulder =
      shot({ActPatch::F32(36, 0.8f), ActPatch::F32(40, 0.0f), ActPatch::F32(44, 0.3f),
            ActPatch::F32(48, -0.2f), ActPatch::F32(52, 8.0f), ActPatch::F32(56, 15.0f),
            ActPatch::F32(60, 1.2f), ActPatch::F32(64, 45.0f)});
  const int convGroup =
      w.AddTemplate("CinematicShotGroupButes",
                    {ActPatch::Text(24, "TwoShot"), ActPatch::Text(28, "OverShoulder")});
  // Dodgeball: the court's three named points and its spacings, a short match (half the
  // health may go, 30 s, the serve at the centre), the match camera, the ball's physics, one
  // AI profile of each kind and the match's ball.
  const int dbArena = w.AddTemplate(
      "DodgeballArenaButes",
      {ActPatch::Text(24, "DODGEBALL_CORNER1"), ActPatch::Text(28, "DODGEBALL_CORNER2"),
       ActPatch::Text(32, "DODGEBALL_CENTER"), ActPatch::F32(36, 1.0f), ActPatch::F32(40, 1.5f),
       ActPatch::F32(44, 1.0f), ActPatch::F32(48, 2.0f)});
  std::vector<ActPatch> dbRules = {ActPatch::F32(28, 0.5f), ActPatch::F32(36, 30.0f),
                                   ActPatch::F32(52, 0.5f)};
  for (uint32_t slot = 0; slot < 4; ++slot) dbRules.push_back(ActPatch::F32(56 + 4 * slot, 1.0f));
  const int dbGame = w.AddTemplate("DodgeballGameButes", dbRules);
  const float camValues[10] = {6.0f, 11.0f, 1.5f, 1.0f, 0.75f, 10.0f, 2.0f, 0.6f, 0.25f, 70.0f};
  std::vector<ActPatch> cam;
  for (uint32_t i = 0; i < 10; ++i) cam.push_back(ActPatch::F32(24 + 4 * i, camValues[i]));
  const int dbCam = w.AddTemplate("DodgeballCamButes", cam);
  const float physValues[15] = {0.0015f, 0.05f, 0.99f,  0.985f, 0.3f,  0.6f, 0.6f, 0.97f,
                                0.1f,    0.07f, -10.0f, 75.0f,  0.01f, 0.4f, 0.15f};
  std::vector<ActPatch> phys;
  for (uint32_t i = 0; i < 15; ++i) phys.push_back(ActPatch::F32(24 + 4 * i, physValues[i]));
  const int dbPhys = w.AddTemplate("DodgeballPhysicsButes", phys);
  // The personality as the tracks read it: spread, ranges and depths, the defence delays,
  // reaches and weights, the holds, the special points, the attack and sideline weights, the
  // advance and aim depths, the pass delay.
  std::vector<ActPatch> ai = {
      ActPatch::F32(24, 20.0f), ActPatch::F32(28, 1.0f),   ActPatch::F32(32, 1.0f),
      ActPatch::F32(36, 0.5f),  ActPatch::F32(40, 0.7f),   ActPatch::U32(44, 4000),
      ActPatch::U32(48, 3000),  ActPatch::F32(52, 2.0f),   ActPatch::F32(56, 8.0f),
      ActPatch::F32(60, 6.0f),  ActPatch::U32(96, 50),     ActPatch::U32(100, 200),
      ActPatch::U32(104, 30),   ActPatch::F32(160, -0.1f), ActPatch::F32(164, 0.1f),
      ActPatch::U32(172, 5000)};
  for (uint32_t i = 0; i < 4; ++i) ai.push_back(ActPatch::F32(64 + 4 * i, 1.0f));
  for (uint32_t i = 0; i < 7; ++i) ai.push_back(ActPatch::F32(108 + 4 * i, 1.0f));
  for (uint32_t i = 0; i < 4; ++i) ai.push_back(ActPatch::F32(136 + 4 * i, 1.0f));
  const int dbPersonality = w.AddTemplate("DodgeballAIButes", ai);
  const int dbDifficulty =
      w.AddTemplate("DodgeballAIRampButes", {ActPatch::F32(24, 1.0f), ActPatch::F32(28, 1.0f)});
  const int dbBall =
      w.AddTemplate("ProjectileButes", {ActPatch::U8(124, 1), ActPatch::F32(128, 1.0f)});
  // The demo's bin: a usable prop with its own tree, whose idle node it rests in.
  const int bin = w.AddTemplate(
      "PropButes",
      {ActPatch::U32(24, 100), ActPatch::U32(28, 1), ActPatch::Text(108, "/Act/Props/DemoBin.act"),
       ActPatch::Text(112, "/Global/DemoBin/Idle"), ActPatch::U32(128, ComputeNameHash("BIN"))});
  // The yard's small tag spot: a screen prop of the tagging class with its own tree.
  const int tagSpot =
      w.AddTemplate("PropButes", {ActPatch::U32(24, 100), ActPatch::Text(108, kDemoTagTreeFile),
                                  ActPatch::Text(112, kDemoTagBank),
                                  ActPatch::U32(128, ComputeNameHash("TagLocation"))});
  ActNodeSpec timePeriods = ActNodeSpec::Bank("TimePeriods");
  for (const Period& p : periods)
    timePeriods.Add(ActNodeSpec::Leaf(p.name).Plays(w.AddTemplate(
        "TimePeriodButes", {ActPatch::Text(24, p.name), ActPatch::U32(36, p.startHour),
                            ActPatch::U32(40, p.startMinute), ActPatch::U32(44, p.endHour),
                            ActPatch::U32(48, p.endMinute), ActPatch::U32(52, p.type)})));
  w.SetRoot(
      ActNodeSpec::Bank("GlobalsBank")
          .Add(ActNodeSpec::Playable("Globals")
                   .Plays(objects)
                   .Plays(projectiles)
                   .Plays(cycle)
                   .Plays(bike)
                   .Plays(dbArena)
                   .Plays(dbGame)
                   .Plays(dbCam)
                   .Plays(dbPhys)
                   .Plays(combat)
                   .Add(ActNodeSpec::Bank("DodgeballAI")
                            .Add(ActNodeSpec::Bank("PersonalityProfiles")
                                     .Add(ActNodeSpec::Leaf("DemoPlayer").Plays(dbPersonality)))
                            .Add(ActNodeSpec::Bank("DifficultyProfiles")
                                     .Add(ActNodeSpec::Leaf("DemoEasy").Plays(dbDifficulty))))
                   .Add(ActNodeSpec::Bank("TimeCycle").Add(std::move(timePeriods)))
                   .Add(ActNodeSpec::Bank("Cinematic")
                            .Add(ActNodeSpec::Bank("Shots")
                                     .Add(ActNodeSpec::Leaf("TwoShot").Plays(twoShot))
                                     .Add(ActNodeSpec::Leaf("OverShoulder").Plays(overShoulder)))
                            .Add(ActNodeSpec::Bank("ShotGroups")
                                     .Add(ActNodeSpec::Leaf("Conv").Plays(convGroup))))
                   .Add(ActNodeSpec::Bank("Fighting")
                            .Add(ActNodeSpec::Leaf("demo_ped").Plays(pedBody)))
                   .Add(ActNodeSpec::Bank("SpineControl")
                            .Add(ActNodeSpec::Leaf("demo_ped").Plays(pedSpine)))
                   .Add(ActNodeSpec::Bank("Stimuli").Add(
                       ActNodeSpec::Leaf("WeaponSwing").Plays(swing)))
                   .Add(ActNodeSpec::Bank("Punishment")
                            .Add(ActNodeSpec::Leaf("SwingInClass").Plays(swingRule))
                            .Add(ActNodeSpec::Leaf("Trespassing").Plays(trespassRule)))
                   .Add(ActNodeSpec::Bank("Weapons")
                            .Add(ActNodeSpec::Bank("Projectiles")
                                     .Add(ActNodeSpec::Leaf("Pellet").Plays(pellet))
                                     .Add(ActNodeSpec::Leaf("Ball").Plays(ballBurst))
                                     .Add(ActNodeSpec::Leaf("Dball_reg").Plays(dbBall)))
                            .Add(ActNodeSpec::Bank("Info")
                                     .Add(ActNodeSpec::Leaf("slingshot").Plays(slingshot))
                                     .Add(ActNodeSpec::Leaf("demo_ball").Plays(ball))
                                     .Add(ActNodeSpec::Leaf("demo_marbles").Plays(marbles))
                                     .Add(ActNodeSpec::Leaf("demo_sling").Plays(sling))))
                   .Add(ActNodeSpec::Bank("Props").Add(
                       ActNodeSpec::Bank("Info")
                           .Add(ActNodeSpec::Leaf("demo_bin").Plays(bin))
                           .Add(ActNodeSpec::Leaf("pxTagSML").Plays(tagSpot))))
                   .Add(ActNodeSpec::Bank("Items")
                            .Add(ActNodeSpec::Leaf("demo_coin").Plays(coin))
                            .Add(ActNodeSpec::Leaf("demo_comic").Plays(comic)))));
  return w.Build();
}

std::vector<uint8_t> PlayerTree() {
  ActTreeWriter w;
  const int never = w.AddCondition("False");
  const int note = w.AddCondition("Print", {0x2A, 0, 0, 0});
  const int idleTrack = w.AddTemplate("Sequence", {ActPatch::F32(16, 2.0f)});
  const int walkBase =
      w.AddTemplate("Sequence", {ActPatch::F32(16, 1.0f), ActPatch::Text(32, "../Idle")});
  const int walk = w.AddTemplate("", {ActPatch::U8(8, 1)}, walkBase);
  w.SetRoot(ActNodeSpec::Bank("Player")
                .Add(ActNodeSpec::Bank("Default_KEY")
                         .Add(ActNodeSpec::Playable("Locomotion")
                                  .When(note)
                                  .Plays(walk)
                                  .Add(ActNodeSpec::Leaf("Walk").Plays(walk)))
                         .Add(ActNodeSpec::Leaf("Idle").Plays(idleTrack)))
                .Add(ActNodeSpec::Bank("Combat").When(never).Add(ActNodeSpec::Leaf("Attacks")))
                .Add(ActNodeSpec::SharedRef("SimpleLoco.act", "Act/Globals/"))
                .Add(ActNodeSpec::InlineRef("Ambient.act", "Act/Anim/")));
  return w.Build();
}

std::vector<uint8_t> SimpleLocoTree() {
  ActTreeWriter w;
  const int t = w.AddTemplate("Sequence", {ActPatch::F32(12, 0.0f)});
  w.SetRoot(ActNodeSpec::Bank("SimpleLoco")
                .Add(ActNodeSpec::Leaf("Run").Plays(t))
                .Add(ActNodeSpec::Leaf("Walk").Plays(t))
                .Add(ActNodeSpec::Leaf("Crouch").Plays(t)));
  return w.Build();
}

std::vector<uint8_t> AmbientTree() {
  ActTreeWriter w;
  w.SetRoot(ActNodeSpec::Bank("Ambient")
                .Add(ActNodeSpec::Leaf("Wander"))
                .Add(ActNodeSpec::Leaf("Saunter")));
  return w.Build();
}

// The demo ped's tree: an attack while a request is held, a hurt reaction once
// per batch of damage, a tired stand when sprint runs low, and a stand. Each
// node holds for its track's end time and then offers "Stand" next.
std::vector<uint8_t> StrikerTree() {
  ActTreeWriter w;
  // Slot 0 pressed or held.
  const int pressed =
      w.AddCondition("ActionRequest", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});
  const int hurt = w.AddCondition("Damage", {0, 0, 0x80, 0x40});               // more than 4 health
  const int tired = w.AddCondition("Sprint", {0, 0, 0x48, 0x42, 4, 0, 0, 0});  // <= 50
  // No stun holds the attack back, a hurt reaction takes the hit record with
  // it, and a rest waits for the play-time mark.
  const int unstunned = w.AddCondition("HitStunFinished");
  const int takeHit = w.AddCondition("HitFlagClear");
  const int markPast = w.AddCondition("ActionNodePlayTimePast");
  auto hold = [&w](float seconds) {
    return w.AddTemplate("Sequence", {ActPatch::U8(8, 1), ActPatch::F32(16, seconds),
                                      ActPatch::Text(32, "../Stand")});
  };
  const int attack = hold(0.2f);
  const int flinch = hold(0.3f);
  const int rest = hold(0.6f);
  const int stand = w.AddTemplate("Sequence", {ActPatch::U8(8, 1), ActPatch::F32(16, 0.2f)});
  w.SetRoot(ActNodeSpec::Bank("N_Striker_A")
                .Add(ActNodeSpec::Leaf("Attack").When(pressed).When(unstunned).Plays(attack))
                .Add(ActNodeSpec::Leaf("Hurt").When(hurt).When(takeHit).Plays(flinch))
                .Add(ActNodeSpec::Leaf("Tired").When(tired).When(markPast).Plays(rest))
                .Add(ActNodeSpec::Leaf("Stand").Plays(stand)));
  return w.Build();
}

// The peds' walking tree: one node whose locomotion track maps the orders'
// walking speed (0.3) to a stroll of 4.8 units a second (16 at a full
// intention), turns at once and cuts straight to its cycles, the demo ped's "Walk" ahead,
// "SideStepRight" to the right, "WalkBack" behind and "SideStepLeft" to the
// left, which the motion track blends by the direction of travel (each with
// the left foot at its start and the right half way), a footstep at each
// foot. The player's own walk takes its intention from the pad: the
// controller's speeds, 0.11 at rest to 0.49 at full stick, map onto the
// demo's brisk pace (480 units a second, 9.6 a step). The player's "Cycles" keeps the player's
// facing while the stick moves it (the controller leaves no face direction), so every cycle plays.
std::vector<uint8_t> PedLocoTree() {
  ActTreeWriter w;
  auto locomotion = [&w](float inputLow, float inputHigh, bool faceAhead, float top = 480.0f) {
    std::vector<ActPatch> p = {ActPatch::F32(24, top),      ActPatch::F32(28, 0.0f),
                               ActPatch::F32(32, inputLow), ActPatch::F32(36, inputHigh),
                               ActPatch::F32(44, 1000.0f),  ActPatch::F32(48, 100000.0f),
                               ActPatch::F32(68, 0.0f)};
    if (faceAhead) p.push_back(ActPatch::U8(57, 1));
    return w.AddTemplate("Locomotion", p);
  };
  const int walk = locomotion(0.0f, 1.0f, false, 16.0f);
  const int stickWalk = locomotion(0.11f, 0.49f, false);
  const int stickSideWalk = locomotion(0.11f, 0.49f, true);
  const int controller = w.AddTemplate("Controller", {ActPatch::U32(24, 0)});
  struct Direction {
    const char* animation;
    float angle;  // clockwise from the facing
  };
  const Direction directions[] = {{"Walk", 0.0f},
                                  {"SideStepRight", 1.5707964f},
                                  {"WalkBack", 3.1415927f},
                                  {"SideStepLeft", 4.712389f}};
  std::vector<int> cycles;
  for (const Direction& d : directions)
    cycles.push_back(
        w.AddTemplate("LocomotionAnimationNew",
                      {ActPatch::U32(24, ComputeNameHash(d.animation)), ActPatch::F32(28, d.angle),
                       ActPatch::F32(32, 0.0f), ActPatch::F32(36, 0.25f), ActPatch::F32(40, 0.5f),
                       ActPatch::F32(44, 0.75f)}));
  // Each foot mark of the cycle plays the footstep ("Walk", the track's own default).
  const int steps = w.AddTemplate("LocomotionEvent", {ActPatch::U32(32, 1), ActPatch::U32(44, 1)});
  auto walking = [&](const char* name, std::initializer_list<int> before) {
    ActNodeSpec node = ActNodeSpec::Leaf(name);
    for (int t : before) node.Plays(t);
    for (int c : cycles) node.Plays(c);
    node.Plays(steps);
    return node;
  };
  // The fighting stance walks as the fight tree steers it while its moves, chosen again
  // each frame the last one is done, answer the buttons the fight tree pressed (attack 1
  // and 2, dodge 4, block 12); each move holds for its time. A scripted ped (the demo's
  // player) plays the brawler's blows by name.
  auto press = [&w](uint8_t slot) {
    return w.AddCondition("ActionRequest", {slot, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});
  };
  auto hold = [&w](float seconds) {
    return w.AddTemplate("Sequence", {ActPatch::U8(8, 1), ActPatch::F32(16, seconds)});
  };
  const int moves =
      w.AddTemplate("Spawn", {ActPatch::Text(32, "StanceMoves"), ActPatch::U8(41, 1)});
  ActNodeSpec stance = walking("Stance", {walk});
  stance.tag = 'n';
  stance.Plays(moves).Add(
      ActNodeSpec::Bank("StanceMoves")
          .Add(ActNodeSpec::Bank("Attacks")
                   .Add(ActNodeSpec::Leaf("LightAttacks").When(press(1)).Plays(hold(0.4f)))
                   .Add(ActNodeSpec::Leaf("HeavyAttacks").When(press(2)).Plays(hold(0.7f))))
          .Add(ActNodeSpec::Leaf("BlockHitsLight").When(press(12)).Plays(hold(0.3f)))
          .Add(ActNodeSpec::Leaf("Dodge").When(press(4)).Plays(hold(0.4f)))
          .Add(ActNodeSpec::Leaf("Ready").Plays(hold(0.0f))));
  ActNodeSpec fight = ActNodeSpec::Bank("Fight").Add(std::move(stance));
  // The player walking among props looks, each time its last look is done, for one it may use
  // within 3 units (and 2 up or down); the use button (slot 3) with one in reach plays the use.
  std::vector<uint8_t> reach;
  AppendF32(&reach, 3.0f);
  AppendU32(&reach, 0);
  AppendU32(&reach, 0);
  AppendF32(&reach, 2.0f);
  AppendU32(&reach, 0);
  const int inReach = w.AddCondition("PropTargetInteractive", reach);
  const int looks = w.AddTemplate("Spawn", {ActPatch::Text(32, "PropLooks"), ActPatch::U8(41, 1)});
  ActNodeSpec props = walking("Props", {controller, stickWalk});
  props.tag = 'n';
  props.Plays(looks).Add(
      ActNodeSpec::Bank("PropLooks")
          .Add(
              ActNodeSpec::Bank("PedPropsActions")
                  .Add(ActNodeSpec::Leaf("UseProp").When(inReach).When(press(3)).Plays(hold(1.0f))))
          .Add(ActNodeSpec::Leaf("Look").Plays(hold(0.0f))));
  // A ped picks up the object it targets, holds it in its right hand and throws it a second
  // on: the held prop is its own ammunition, so it flies off from the hand as a projectile and
  // the hand is left empty.
  const HashID hand = ComputeNameHash("RightHand");
  const int droppable = w.AddTemplate(
      "SetPedFlags", {ActPatch::F32(12, 0.0f), ActPatch::U8(24, 1), ActPatch::U32(28, 21)});
  const int pickUp = w.AddTemplate("PropPickup", {ActPatch::F32(12, 0.0f)});
  const int inHand =
      w.AddTemplate("PropAttach", {ActPatch::F32(12, 0.2f), ActPatch::U32(24, hand)});
  const int release = w.AddTemplate("WeaponFire", {ActPatch::F32(12, 1.0f)});
  ActNodeSpec handling = ActNodeSpec::Bank("Props").Add(ActNodeSpec::Leaf("PickUpAndThrow")
                                                            .Plays(droppable)
                                                            .Plays(pickUp)
                                                            .Plays(inHand)
                                                            .Plays(release)
                                                            .Plays(hold(1.5f)));
  // The player's board: on it, the stick steers the board's own model (pushed along by the
  // push button, braked and kicked round by the brake), with no cycles to play; off it, a
  // moment's stand; and the grind, which rides the rail the player holds to its end.
  const int onBoard = w.AddTemplate("SetPedFlags", {ActPatch::F32(12, 0.0f), ActPatch::U8(24, 1),
                                                    ActPatch::U32(28, kBoardFlagOnSkateboard)});
  const int offBoard = w.AddTemplate("SetPedFlags", {ActPatch::F32(12, 0.0f), ActPatch::U8(24, 0),
                                                     ActPatch::U32(28, kBoardFlagOnSkateboard)});
  const int board = w.AddTemplate(
      "Locomotion", {ActPatch::U8(offsetof(LocomotionTrackImage, mode), 1),
                     ActPatch::U8(offsetof(LocomotionTrackImage, steer), 1),
                     ActPatch::F32(offsetof(LocomotionTrackImage, maxTurnRate), 0.5f),
                     ActPatch::F32(offsetof(LocomotionTrackImage, contactInertia), 20.0f),
                     ActPatch::F32(offsetof(LocomotionTrackImage, turnDamping), 0.9f),
                     ActPatch::F32(offsetof(LocomotionTrackImage, referenceSpeed), 0.2f)});
  // On the rail the driver alone places the ped: no gravity and no collision pull it off.
  auto collision = [&w](bool on) {
    return w.AddTemplate("SetEntityFlags", {ActPatch::F32(12, 0.0f), ActPatch::U8(24, on ? 1 : 0),
                                            ActPatch::U32(28, 0)});
  };
  auto gravity = [&w](bool on) {
    return w.AddTemplate("Gravity", {ActPatch::F32(12, 0.0f), ActPatch::U8(24, on ? 1 : 0)});
  };
  // The grind starts where the player is anchored as it takes the rail.
  const int anchor = w.AddTemplate("WorldAnchorSet", {ActPatch::F32(12, 0.0f)});
  const int grind = w.AddTemplate("RailDriver", RailDriverPatches(6.0f));
  ActNodeSpec boardNodes =
      ActNodeSpec::Bank("Board")
          .Add(ActNodeSpec::Leaf("Ride").Plays(onBoard).Plays(controller).Plays(board))
          .Add(ActNodeSpec::Leaf("StepOff")
                   .Plays(offBoard)
                   .Plays(collision(true))
                   .Plays(gravity(true))
                   .Plays(hold(0.2f)))
          .Add(ActNodeSpec::Leaf("Grind")
                   .Plays(collision(false))
                   .Plays(gravity(false))
                   .Plays(anchor)
                   .Plays(grind));
  w.SetRoot(ActNodeSpec::Bank("PedLoco")
                .Add(walking("Walk", {walk}))
                .Add(ActNodeSpec::Bank("Player")
                         .Add(walking("Walk", {controller, stickWalk}))
                         .Add(walking("Cycles", {controller, stickSideWalk}))
                         .Add(std::move(props))
                         .Add(std::move(boardNodes)))
                .Add(std::move(fight))
                .Add(std::move(handling))
                .Add(ActNodeSpec::Bank("Brawl").Add(
                    ActNodeSpec::Bank("Attacks")
                        .Add(ActNodeSpec::Leaf("LightAttacks").Plays(hold(0.4f)))
                        .Add(ActNodeSpec::Leaf("HeavyAttacks").Plays(hold(0.7f))))));
  return w.Build();
}

// The global hit tree: a hit plays "Hit", which pays the hit record's damage
// and holds the ped for half a second before its own tree takes it back.
std::vector<uint8_t> HitTree() {
  ActTreeWriter w;
  const int pay = w.AddTemplate("DamageHandle", {});
  const int hold = w.AddTemplate("Sequence", {ActPatch::U8(8, 1), ActPatch::F32(16, 0.5f)});
  w.SetRoot(ActNodeSpec::Bank("HitTree").Add(ActNodeSpec::Bank("Base").Add(
      ActNodeSpec::Bank("HitTreeBase").Add(ActNodeSpec::Leaf("Hit").Plays(pay).Plays(hold)))));
  return w.Build();
}

std::vector<uint8_t> AiTree() {
  ActTreeWriter w;
  // A ped told to attack the player keeps to its place round it; its moves, chosen again as
  // each ends, trade blows, block and dodge while it holds one of the player's fight tokens.
  const int attackOrder = w.AddCondition("Objective", {7, 0, 0, 0});
  const int token = w.AddCondition("FightToken");
  const int closeIn = w.AddTemplate("CombatLoco", {ActPatch::U8(24, 1)});
  const int strike = w.AddTemplate("Attack", {ActPatch::U8(8, 0), ActPatch::U32(36, 1500)});
  const int moves = w.AddTemplate("Spawn", {ActPatch::Text(32, "FightMoves"), ActPatch::U8(41, 1)});
  auto hold = [&w](float seconds) {
    return w.AddTemplate("Sequence", {ActPatch::U8(8, 1), ActPatch::F32(16, seconds)});
  };
  // A bystander the demo sends to watch stands cheering in a ring of 3 units round the fight.
  const int never = w.AddCondition("False");
  const int cheer = w.AddTemplate("CheerFight", {ActPatch::F32(24, 3.0f), ActPatch::F32(28, 1.0f)});
  // A ped with a move-to-position order walks it out; the track ends, and the
  // node with it, once the order is done.
  const int moveOrder = w.AddCondition("Objective", {0, 0, 0, 0});
  const int move = w.AddTemplate("MoveObjective", {ActPatch::U8(8, 1)});
  // A ped with a follow-path order walks the named path's points in turn.
  const int pathOrder = w.AddCondition("Objective", {12, 0, 0, 0});
  const int follow = w.AddTemplate("FollowPath", {ActPatch::U8(8, 1)});
  // A wanderer walks the sidewalk nodes from one to the next.
  // A ped near a point of interest it may use takes it and walks there,
  // turning to the point's heading on arrival (12.0 units).
  const int nearPOI = w.AddCondition("AcquirePOI", {0x00, 0x00, 0x40, 0x41});
  const int toPOI = w.AddTemplate("MoveToPOI", {ActPatch::U8(24, 1)});
  const int wanderOrder = w.AddCondition("Objective", {10, 0, 0, 0});
  const int wander = w.AddTemplate("Wander", {});
  w.SetRoot(ActNodeSpec::Bank("AI")
                .Add(ActNodeSpec::Bank("Offense")
                         .When(attackOrder)
                         .Add(ActNodeSpec::Playable("Fight").Plays(closeIn).Plays(moves).Add(
                             ActNodeSpec::Bank("FightMoves")
                                 .Add(ActNodeSpec::Leaf("Strike").When(token).Plays(strike).Plays(
                                     hold(1.0f)))
                                 .Add(ActNodeSpec::Leaf("Wait").Plays(hold(0.2f))))))
                .Add(ActNodeSpec::Bank("Spectate")
                         .When(never)
                         .Add(ActNodeSpec::Leaf("CheerFight").Plays(cheer)))
                .Add(ActNodeSpec::Leaf("Move").When(moveOrder).Plays(move))
                .Add(ActNodeSpec::Leaf("Path").When(pathOrder).Plays(follow))
                .Add(ActNodeSpec::Leaf("POI").When(nearPOI).Plays(toPOI))
                .Add(ActNodeSpec::Leaf("Wander").When(wanderOrder).Plays(wander))
                .Add(ActNodeSpec::Leaf("Idle")));
  return w.Build();
}
// The demo's mission table: one story mission that the demo's mission phase
// starts once the walk is over (no fade, so the demo's frames stay lit), and
// a class that is never offered.
// The demo's conversation, "/Global/Dialog/DemoChat": the conversation camera
// cuts to the two talkers, the leader says line 0 of lip event 0, then the
// other answers with line 1 over the leader's shoulder.
std::vector<uint8_t> DialogTree() {
  ActTreeWriter w;
  const int cinematic =
      w.AddTemplate("Cinematic", {ActPatch::U8(24, 1), ActPatch::U8(26, 1), ActPatch::U8(27, 1),
                                  ActPatch::Text(28, "TwoShot"), ActPatch::U32(36, 0),
                                  ActPatch::U32(40, 1), ActPatch::U32(44, 0)});
  const auto line = [&w](uint32_t number, uint32_t speaker, const char* shotName, bool reverse,
                         const char* text) {
    std::vector<ActPatch> p = {ActPatch::F32(24, 0.3f),    ActPatch::F32(28, 0.2f),
                               ActPatch::Text(32, text),   ActPatch::Text(36, kDemoDialogEvent),
                               ActPatch::U32(40, number),  ActPatch::U8(45, 1),
                               ActPatch::U32(48, speaker), ActPatch::U8(60, reverse ? 1 : 0),
                               ActPatch::U32(64, 600)};
    if (shotName) p.push_back(ActPatch::Text(56, shotName));
    return w.AddTemplate("DialogLine", p);
  };
  // The lines' texts come from dialog.bin, the tree file's own table.
  const int first = line(0, 0, nullptr, false, "DLG_DEMO_1");
  const int second = line(1, 1, "OverShoulder", false, "DLG_DEMO_2");
  w.SetRoot(
      ActNodeSpec::Bank("Dialog").Add(ActNodeSpec::Playable("DemoChat")
                                          .Plays(cinematic)
                                          .Plays(first)
                                          .Add(ActNodeSpec::Playable("Reply").Plays(second))));
  return w.Build();
}

std::vector<uint8_t> MissionsTree() {
  ActTreeWriter w;
  const int never = w.AddCondition("False");
  ActMissionData yard;
  yard.name = "Demo_Yard";
  yard.script = "Scripts/Demo_Yard.lua";
  yard.title = "DEMO_YARD";
  yard.showTitle = 1;
  yard.noFade = 1;
  yard.alliesAllowed = 1;
  yard.countsForCompletion = 1;
  ActMissionData lesson;
  lesson.name = "Demo_Class";
  lesson.script = "Scripts/Demo_Class.lua";
  lesson.kind = 1;
  const int yardRecord = w.AddTemplate("MissionData", MissionDataPatches(yard));
  const int lessonRecord = w.AddTemplate("MissionData", MissionDataPatches(lesson));
  auto mission = [](const char* name, int record) {
    ActNodeSpec n = ActNodeSpec::Playable(name).Plays(record);
    for (const char* state : {"Active", "Run", "Succeed", "Fail", "Missed"})
      n.Add(ActNodeSpec::Leaf(state));
    return n;
  };
  w.SetRoot(
      ActNodeSpec::Bank("MissionBank")
          .Add(mission("Demo_Yard", yardRecord))
          .Add(ActNodeSpec::Bank("Classes").Add(mission("Demo_Class", lessonRecord).When(never))));
  return w.Build();
}
}  // namespace

// The dodgeball game tree: the match frames everything and counts its last seconds down
// on the HUD line.
std::vector<uint8_t> DodgeballGameTree() {
  ActTreeWriter w;
  const int view = w.AddRawTemplate(ComputeNameHash("DodgeballCameraView"), true, {});
  const int timer =
      w.AddRawTemplate(ComputeNameHash("DodgeballGameTimer"), true,
                       {ActPatch::Text(24, "%d"), ActPatch::F32(28, 8.0f), ActPatch::U8(32, 1),
                        ActPatch::U8(33, 1), ActPatch::U8(34, 1)});
  w.SetRoot(
      ActNodeSpec::Bank("DBGame").Add(ActNodeSpec::Playable("Root").Plays(view).Plays(timer)));
  return w.Build();
}

// The participants' AI tree: they stand idle while the demo throws for them.
std::vector<uint8_t> DodgeballAiTree() {
  ActTreeWriter w;
  const int idle = w.AddRawTemplate(ComputeNameHash("DodgeballIdleAI"), true, {});
  w.SetRoot(ActNodeSpec::Bank("DBAI").Add(ActNodeSpec::Playable("AIRoot").Plays(idle)));
  return w.Build();
}

// The participants' own tree: while a participant is team 0's lead it is kept on the court
// (the whole court, sliding along its edges).
std::vector<uint8_t> DodgeballPlayerTree() {
  ActTreeWriter w;
  const int court =
      w.AddRawTemplate(ComputeNameHash("DodgeballLocationCollision"), true,
                       {ActPatch::F32(24, -0.5f), ActPatch::F32(28, -0.5f), ActPatch::F32(32, 0.5f),
                        ActPatch::F32(36, 0.5f), ActPatch::U8(40, 1), ActPatch::U8(41, 1)});
  w.SetRoot(ActNodeSpec::Bank("DBPlayer").Add(ActNodeSpec::Playable("OnCourt").Plays(court)));
  return w.Build();
}

std::vector<uint8_t> CameraActionsTree() {
  ActTreeWriter w;
  const int carryOut = w.AddTemplate("CameraSetDesiredActive", {});
  ActNodeSpec actions = ActNodeSpec::Bank("CameraActions");
  for (uint8_t slot = 1; slot < 15; ++slot) {
    const int desired = w.AddCondition("CameraDesired", {slot, 0, 0, 0});
    actions.Add(ActNodeSpec::Leaf("Slot" + std::to_string(slot)).When(desired).Plays(carryOut));
  }
  w.SetRoot(ActNodeSpec::Bank("Camera").Add(std::move(actions)));
  return w.Build();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> DemoActTrees() {
  return {{"Globals.cat", GlobalsTree()},
          {"Player.cat", PlayerTree()},
          {"AI.cat", AiTree()},
          {"N_Striker_A.cat", StrikerTree()},
          {"SimpleLoco.cat", SimpleLocoTree()},
          {"Ambient.cat", AmbientTree()},
          {"Missions.cat", MissionsTree()},
          {"PedLoco.cat", PedLocoTree()},
          {"HitTree.cat", HitTree()},
          {"CameraActions.cat", CameraActionsTree()},
          {"dialog.cat", DialogTree()},
          {"DB_Game.cat", DodgeballGameTree()},
          {"DB_AI.cat", DodgeballAiTree()},
          {"DB_Player.cat", DodgeballPlayerTree()}};
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> DemoPropTrees() {
  ActTreeWriter damage;
  damage.SetRoot(ActNodeSpec::Bank("StandardDamage"));
  ActTreeWriter door;
  door.SetRoot(ActNodeSpec::Bank("Door")
                   .Add(ActNodeSpec::Bank("DoorFunctions")
                            .Add(ActNodeSpec::Leaf("Opening"))
                            .Add(ActNodeSpec::Bank("Closing").Add(ActNodeSpec::Leaf("Immediate"))))
                   .Add(ActNodeSpec::Bank("PedPropsActions")
                            .Add(ActNodeSpec::Leaf("BeforeAndAfterUsingDoor")))
                   .Add(ActNodeSpec::Bank("NotUseable").Add(ActNodeSpec::Leaf("OpenParametric"))));
  // The bin rests idle; a ped's use plays "Used" on it.
  ActTreeWriter bin;
  bin.SetRoot(
      ActNodeSpec::Bank("DemoBin").Add(ActNodeSpec::Leaf("Idle")).Add(ActNodeSpec::Leaf("Used")));
  return {{"StandardDamage.cat", damage.Build()},
          {"Door.cat", door.Build()},
          {"DemoBin.cat", bin.Build()},
          DemoTagTree()};
}

bool BuildDemoActArchive(const std::string& dataRoot) {
  ImgArchiveWriter writer;
  for (const auto& [name, bytes] : DemoActTrees())
    if (bytes.empty() || !writer.AddItem(name, bytes)) return false;
  return writer.WriteFiles(dataRoot + "/Act/Act.DIR", dataRoot + "/Act/Act.IMG");
}
