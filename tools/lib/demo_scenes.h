#pragma once
// Scene files of the demo tree, written by the engine's own scene writer:
// a node tree of triangle-shape boxes with a camera looking into it.
#include <cstdint>
#include <string>
#include <vector>

// Names the viewer looks for in the scene.
constexpr const char* kDemoSceneFile = "models/demo_scene.nif";
constexpr const char* kDemoSceneCamera = "demo_camera";
// The effect file the checkered box ("demo_textured") is drawn with.
constexpr const char* kDemoEffectFile = "Shaders/EffectBox.fx";
// A box in front of the camera that a transform controller moves to and fro.
constexpr const char* kDemoSceneMover = "demo_mover";

// The file's bytes: `groups` nodes of `perGroup` boxes, the first `visible`
// groups in front of the camera and the rest behind it; with `animated`, the
// moving box too (its reader needs the animation library); with `textured`,
// one more box in front of the camera, drawn with a texture, alpha blending
// and fog; with `lit`, an ambient light and a directional one shining past the
// camera light the whole scene.
std::vector<uint8_t> BuildDemoSceneBytes(uint32_t groups, uint32_t perGroup, uint32_t visible,
                                         bool animated = false, bool textured = false,
                                         bool lit = false);
// One object of every class the engine's start-up registers, under one node,
// with further top objects for what no node holds (pixel data, an object
// palette over the scene).
std::vector<uint8_t> BuildEveryClassSceneBytes();
// The file with one class name replaced (every object of that class), for
// names the writer never writes; empty when the name is not in the file.
std::vector<uint8_t> RenameSceneClass(const std::vector<uint8_t>& file, const std::string& from,
                                      const std::string& to);
// Writes the demo scene files (the engine scene and the image files' scene,
// tools/lib/demo_images.h) and the texture dictionaries start-up loads
// under the data root; starts the engine for the writing when it is not
// running.
bool BuildDemoScenes(const std::string& root);

class NiTriShape;
class NiPoint3;
// A box of triangles about `centre`; with `mapped`, one texture-coordinate
// set spreads a texture over its faces across y and z.
NiTriShape* BuildDemoBox(const NiPoint3& centre, float half, bool mapped);
