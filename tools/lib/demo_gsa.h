#pragma once
// The demo tree's GSA scene file of entities ("scenes/demo.gsa") and the
// two models it places: a camera entity, a directional light with a shadow
// generator, the ground, a yellow crate, a second crate standing on a named
// node of the first, an actor entity on the demo actor, and a selection set
// of the two crates.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/gsa_entity_file_writer.h"

constexpr const char* kDemoGsaFile = "scenes/demo.gsa";
constexpr const char* kDemoGsaCrateModel = "models/gsa_crate.nif";
constexpr const char* kDemoGsaGroundModel = "models/gsa_ground.nif";
// The node of the crate model the second crate stands on.
constexpr const char* kDemoGsaCrateTop = "crate_top";
constexpr uint32_t kDemoGsaEntities = 6;
constexpr uint32_t kDemoGsaComponents = 13;
constexpr uint32_t kDemoGsaSelectionSets = 1;

// The file's description; asset paths relative to its folder.
GsaFile DemoGsaFile();
// Empty when the engine cannot write them. Need the engine started.
std::vector<uint8_t> BuildDemoGsaCrateBytes();
std::vector<uint8_t> BuildDemoGsaGroundBytes();
// Writes the file and the two models under the data root; starts the
// engine for the writing when it is not running. The actor's files come
// from the demo actor.
bool BuildDemoGsa(const std::string& root);
// `entities` entities on the crate model in a row, one scene, for tests
// and the benchmark.
GsaFile ManyCratesGsaFile(uint32_t entities);
