# The house's layers, bottom first. A source folder may include and link its
# own layer and the layers below it, never a layer above. Inside a layer the
# folders are listed bottom first too: a folder includes only those listed
# before it, except the lower folder of a pair in GAME_LAYER_PAIRS.
# cmake/check_layers.cmake reads every #include against this table (a test in
# `make test`).

set(GAME_LAYERS platform engine_core engine services app_core render_objects world subsystems shell)

# platform/gpu_gl: the OpenGL graphics back end, beside the platform's own.
set(GAME_LAYER_platform platform platform/gpu_gl)
# The engine stands on the platform alone: its core, then (bottom first)
# animation, the image and program support the renderers read, the generated
# materials (which hand their programs to the program caches), the Direct3D 9
# renderer and its effect-file shaders, the Direct3D 10 renderer (which the
# application makes on request, so it sits below it), entities, the input
# system, the UI resources (signals and slots, the skin, fonts), the
# application, the engine's sample program.
set(GAME_LAYER_engine_core engine/core)
set(GAME_LAYER_engine engine/animation engine/app/support engine/material engine/dx9 engine/dx9/effect engine/d3d10 engine/entity engine/app/input engine/app/ui engine/app engine/app/sample)
# The service contracts: what code asks of the subsystems above it, one
# abstract class a providing subsystem, with the neutral answers as bodies.
# They declare the game's classes rather than include them, so the core can
# ask too.
set(GAME_LAYER_services services)
set(GAME_LAYER_app_core app/core)
# Frames, atomics, clumps, textures and the texture-dictionary store: the
# render objects that model records and streaming hold.
set(GAME_LAYER_render_objects render/objects)
# The world, bottom first. Collision shapes sit below the model records that
# hold them. Streaming reads the model records and converts what it reads
# into them; the records ask streaming (anim groups, action-tree banks, the
# seasonal entries) through the world service. world/loading is left with the
# level file and the model definitions. The world's queries, blasts and
# physical collision are the entities' own (`CWorld`, `CPhysical`); the
# collision store works on entities, above them. Region streaming (scene
# loading, world data, triggers, placement files, the IPL store and its
# loaders) and the areas place and remove entities: at the top. Props and
# doors read the trigger they came from as a `TriggerRecord` (world/).
set(GAME_LAYER_world
  world world/collision world/models world/streaming world/loading world/entities world/queries
  world/region)
# The subsystems, bottom first:
# - the action trees' core, the animated models, the game clock and rules
#   (gameplay) and the school schedule, then the trees' nodes, controller,
#   conditions and the services they start (acttree);
# - render, then camera, which drives the action trees' camera tracks, then
#   the effects (fx), which measure their distances from the camera;
# - sound: the command layer, the banks, the streams, the speech library, the
#   audio manager;
# - missions, then peds (a ped's mission flags), saves, cutscenes, speech,
#   conversations, the story's action-tree tracks and the story state;
# - weapons: the crosshair and reticle, the projectiles and their slots
#   (they read the peds, the camera's projection and the attribute sets);
# - the front end, its screens (which the front end's factory makes through
#   the makers they install) and the HUD (which shows the peds and missions);
# - vehicles, which seat peds and put blips on the HUD's radar;
# - AI: navigation, objectives, perception (with the AI's vocabularies of
#   names), paths and the road and sidewalk network, then the population
#   (which spawns on the network), then the peds' social life (emotions and
#   exchanges), then the AI proper;
# - the minigames: their framework (the base, factory, dialog, grades,
#   completion message and high scores), the classroom games, then the
#   provider that answers for them;
# - script, which commands all of them.
set(GAME_LAYER_subsystems
  acttree/core anim gameplay story/schedule acttree/nodes acttree/controller acttree/conditions
  acttree
  render camera fx
  audio/xact audio/banks audio/streams audio/speech audio
  story/missions peds story/save story/cutscenes story/speech story/conversations story/tracks story
  weapons
  frontend frontend/screens hud
  vehicles
  ai/navigation ai/objectives ai/perception ai/paths ai/population ai/social ai
  minigames/framework minigames/classes minigames/dodgeball minigames/arcade minigames/fairground
  minigames/sports
  minigames
  script)
# Start-up, the loops and CGame: everything below is theirs to call.
set(GAME_LAYER_shell app)

# Two-way pairs inside a layer, "lower:upper", each once, with what the
# lower folder takes from the upper one (the side a service would untie).
# None today; the list only shrinks.
set(GAME_LAYER_PAIRS)

# Includes that reach a layer above for types alone, "a>b", each with its
# reason. The library still does not link the layer above: every call goes
# through a service.
# - world/entities>anim: bike attachments, cutscene objects and prop-anims
#   embed an animated-model instance.
# - world/entities>acttree/controller: prop-anims embed the action-state block
#   (their last-hit record) that their action context points at.
# - world/entities>acttree/nodes: and fill that action context.
set(GAME_LAYER_TYPE_EDGES
  world/entities>anim
  world/entities>acttree/nodes
  world/entities>acttree/controller)

# Folders that are not part of the game library and may include anything.
set(GAME_UNLAYERED tests tools bench fuzz)
