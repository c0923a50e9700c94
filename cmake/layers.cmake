# The house's layers, bottom first. A source folder may include and link its
# own layer and the layers below it, never a layer above. Inside a layer the
# includes between folders run one way: two folders that use each other both
# ways are declared as a pair in GAME_LAYER_PAIRS, and a cycle through three
# or more folders fails unless the knot is declared in GAME_LAYER_KNOTS.
# cmake/check_layers.cmake reads every #include against this table (a test in
# `make test`).

set(GAME_LAYERS platform engine_core engine services app_core render_objects world subsystems shell)

# platform/gpu_gl: the OpenGL graphics back end, beside the platform's own.
set(GAME_LAYER_platform platform platform/gpu_gl)
# The engine stands on the platform alone.
set(GAME_LAYER_engine_core engine/core)
set(GAME_LAYER_engine engine/animation engine/material engine/dx9 engine/entity engine/app engine/app/support engine/d3d10)
# The service contracts: what code asks of the subsystems above it, one
# abstract class a providing subsystem, with the neutral answers as bodies.
# They declare the game's classes rather than include them, so the core can
# ask too.
set(GAME_LAYER_services services)
set(GAME_LAYER_app_core app/core)
# Frames, atomics, clumps, textures and the texture-dictionary store: the
# render objects that model records and streaming hold.
set(GAME_LAYER_render_objects render/objects)
# Collision shapes sit below the model records that hold them. The world's
# queries, blasts and physical collision are the entities' own (`CWorld`,
# `CPhysical`); the collision store works on entities, above them.
# Region streaming (scene loading, world data, triggers, placement files, the
# IPL store and its loaders) and the areas place and remove entities: above
# them. world/loading is left with the level file and the model definitions.
set(GAME_LAYER_world
  world world/collision world/streaming world/models world/loading world/entities world/queries
  world/region)
set(GAME_LAYER_subsystems
  acttree acttree/core acttree/nodes acttree/controller acttree/conditions anim peds ai script camera story gameplay
  render frontend hud audio audio/xact audio/banks
  story/missions story/cutscenes story/save story/speech story/schedule story/conversations
  ai/paths ai/population ai/navigation ai/objectives ai/perception)
# Start-up, the loops and CGame: everything below is theirs to call.
set(GAME_LAYER_shell app)

# Two-way pairs inside a layer, "lower:upper", each once, with what the
# lower folder takes from the upper one (the side a service would untie).
# - world/streaming:world/models: streaming reads the model table through
#   stream_models (streaming_models.cpp) and the model kinds (model_kind.h).
# - world/entities:world/region: prop-anims and doors read the trigger
#   records they hold.
# - acttree/nodes:acttree/controller: action nodes reach their controller's
#   context.
# - acttree/controller:acttree/conditions: the kind registration names the
#   condition classes.
set(GAME_LAYER_PAIRS
  world/streaming:world/models
  world/entities:world/region
  acttree/nodes:acttree/controller
  acttree/controller:acttree/conditions)

# Cycles through three or more folders that moving files could not untie,
# "a+b+c": the whole strongly connected component, exactly. Each waits on the
# code change its comment names; the list only shrinks.
# - Entities, the collision store and region: the store marks the entities it
#   loads collision for, region places entities and asks the store, and
#   prop-anims and doors read the trigger records they hold. Untied when the
#   trigger record sits below the entities.
set(GAME_LAYER_KNOTS
  world/entities+world/queries+world/region)

# Includes that reach a layer above for types alone, "a>b", each with its
# reason. The library still does not link the layer above: every call goes
# through a hook.
# - world/entities>anim: bike attachments, cutscene objects and prop-anims
#   embed an animated-model instance.
# - world/entities>acttree/controller: prop-anims embed the action-state block
#   (their last-hit record) that their action context points at.
set(GAME_LAYER_TYPE_EDGES
  world/entities>anim
  world/entities>acttree/controller)

# Folders that are not part of the game library and may include anything.
set(GAME_UNLAYERED tests tools bench fuzz)
