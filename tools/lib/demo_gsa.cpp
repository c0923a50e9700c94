/*
 * Makes a small scene of entities and the two box models it places, then writes all three under a
 * data root. One GsaFileBuilder builds the components and entities and hands back ids; later
 * objects name earlier ones by those ids turned into text, so the order of the calls matters. The
 * models need the engine running, while the scene description is plain data and is made after the
 * engine may have stopped.
 */
#include "tools/lib/demo_gsa.h"

#include <filesystem>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/scene_bytes.h"

namespace {
// A box of the given half extents, its own material, each face wound
// counter-clockwise seen from outside.
NiTriShape* Box(const NiPoint3& half, const NiColor& diffuse, const NiColor& emissive) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 8));
  // Bit 0 of the corner number picks the sign of x, bit 1 that of y and bit 2 that of z, so corner
  // 5 is (+x, -y, +z). The face table relies on this.
  for (int i = 0; i < 8; ++i)
    v[i] = NiPoint3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
  // Two triangles a side, in the order -z, +z, -y, +y, -x, +x. For 0, 3, 1 on a unit box the edges
  // (2, 2, 0) and (2, 0, 0) give the cross product (0, 0, -4), pointing outwards.
  static const uint16_t kFaces[36] = {0, 3, 1, 0, 2, 3, 4, 7, 6, 4, 5, 7, 0, 5, 4, 0, 1, 5,
                                      2, 7, 3, 2, 6, 7, 0, 6, 2, 0, 4, 6, 1, 7, 5, 1, 3, 7};
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(kFaces)));
  for (int i = 0; i < 36; ++i) list[i] = kFaces[i];
  auto* data = new NiTriShapeData;
  data->Replace(8, v, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(12, list);
  // Has to follow both calls above, since the normals come from the corners and triangles. Three
  // sides share each corner and its one normal.
  data->CalculateNormals();
  auto* shape = new NiTriShape(data);
  auto* material = new NiMaterialProperty;
  material->m_amb = diffuse;
  material->m_diff = diffuse;
  material->m_emit = emissive;
  shape->AddProperty(material);
  return shape;
}

const std::string kIdentity[3] = {GsaFloats({1, 0, 0}), GsaFloats({0, 1, 0}), GsaFloats({0, 0, 1})};

uint32_t Place(GsaFileBuilder& b, const NiPoint3& at, const std::string (&rows)[3] = kIdentity) {
  return b.Component("NiTransformationComponent", "Transformation",
                     {GsaFileBuilder::Value("Point3", "Translation", GsaFloats({at.x, at.y, at.z})),
                      GsaFileBuilder::Rows("Rotation", rows),
                      GsaFileBuilder::Value("Float", "Scale", GsaFloats({1}))});
}

uint32_t Model(GsaFileBuilder& b, const std::string& relative) {
  return b.Component("NiSceneGraphComponent", "Scene Graph",
                     {GsaFileBuilder::Value("String", "NIF File Path", relative, true)});
}
}  // namespace

std::vector<uint8_t> BuildDemoGsaCrateBytes() {
  NiNodePtr root = new NiNode;
  root->SetName("gsa_crate");
  root->AttachChild(Box({1, 1, 1}, {1.0f, 0.85f, 0.0f}, {0.6f, 0.5f, 0.0f}));
  auto* top = new NiNode;
  top->SetName(kDemoGsaCrateTop);
  // The crate reaches from -1 to 1, so a second one centred at height 2 has its underside at 1, on
  // the first one's top.
  top->SetTranslate({0, 2, 0});
  root->AttachChild(top);
  return SceneFileBytes({root});
}

std::vector<uint8_t> BuildDemoGsaGroundBytes() {
  NiNodePtr root = new NiNode;
  root->SetName("gsa_ground");
  root->AttachChild(Box({8, 0.25f, 8}, {0.4f, 0.5f, 0.4f}, {0.1f, 0.15f, 0.1f}));
  return SceneFileBytes({root});
}

GsaFile DemoGsaFile() {
  GsaFileBuilder b;
  // Looking along +x at the crates, a little above them.
  const uint32_t eye = b.Entity(
      "Camera",
      {Place(b, {-12, 1, 0}),
       b.Component("NiCameraComponent", "Camera",
                   {GsaFileBuilder::Value("Float", "Field of View", GsaFloats({60})),
                    GsaFileBuilder::Value("Float", "Far Clipping Plane", GsaFloats({500}))})});
  // The slab is half a unit thick, so at -1.25 its upper side lies at -1, level with the underside
  // of the crate at the origin.
  const uint32_t ground =
      b.Entity("Ground", {Place(b, {0, -1.25f, 0}), Model(b, ".\\..\\models\\gsa_ground.nif")});
  const uint32_t crate =
      b.Entity("Yellow Crate", {Place(b, {0, 0, 0}), Model(b, ".\\..\\models\\gsa_crate.nif")});
  const uint32_t follow =
      b.Component("NiInheritedTransformationComponent", "Inherited Transformation",
                  {GsaFileBuilder::Value("Entity Pointer", "Source Entity", ""),
                   GsaFileBuilder::Value("String", "Attachment Point Name", kDemoGsaCrateTop)});
  // back() must still be the component just made, so this comes before the builder's next call.
  // properties[0] is the Source Entity, first in the list above, which now refers to the crate.
  b.file.objects.back().properties[0].values[0].refLinkId = std::to_string(crate);
  const uint32_t stacked =
      b.Entity("Stacked Crate", {follow, Model(b, ".\\..\\models\\gsa_crate.nif")});
  // Down and along +x.
  const std::string sun[3] = {GsaFloats({0.6f, 0.8f, 0}), GsaFloats({-0.8f, 0.6f, 0}),
                              GsaFloats({0, 0, 1})};
  GsaFileProperty type = GsaFileBuilder::Value("String", "Light Type", "Directional");
  GsaFileProperty affected = GsaFileBuilder::Pointers(
      "Affected Entities",
      {std::to_string(ground), std::to_string(crate), std::to_string(stacked)});
  const uint32_t light = b.Component("NiLightComponent", "Light", {type, affected});
  const uint32_t shadow =
      b.Component("NiShadowGeneratorComponent", "Shadow Generator",
                  {GsaFileBuilder::Value("Unsigned Short", "Size Hint", "512"),
                   GsaFileBuilder::Pointers("Unaffected Casters", {std::to_string(ground)})});
  // The first column of the rows, (0.6, -0.8, 0), is where the lamp's x axis points; its length is
  // 1, as 0.36 + 0.64 = 1.
  const uint32_t lamp = b.Entity("Sun", {Place(b, {0, 10, 0}, sun), light, shadow});
  const uint32_t actor = b.Entity(
      "Actor",
      {Place(b, {0, -1, 4}),
       b.Component(
           "NiActorComponent", "Actor",
           {GsaFileBuilder::Value("String", "KFM File Path", ".\\..\\models\\demo_actor.kfm", true),
            GsaFileBuilder::Value("Unsigned Integer", "Active Sequence ID", "1")})});
  GsaFileScene scene;
  scene.name = "Demo";
  // Six entities with 2 + 2 + 2 + 2 + 3 + 2 = 13 components, the counts in the header's constants;
  // change them together.
  for (uint32_t e : {eye, ground, crate, stacked, lamp, actor})
    scene.refs.push_back(std::to_string(e));
  scene.sets.push_back({"Crates", true, {std::to_string(crate), std::to_string(stacked)}});
  b.file.scenes.push_back(scene);
  return b.file;
}

GsaFile ManyCratesGsaFile(uint32_t entities) {
  GsaFileBuilder b;
  GsaFileScene scene;
  scene.name = "Many";
  for (uint32_t i = 0; i < entities; ++i) {
    // Rows of 100, 3 units between centres: entity 250 lands at x = 150, z = 6.
    const uint32_t e = b.Entity("Crate " + std::to_string(i),
                                {Place(b, {float(i % 100) * 3.0f, 0, float(i / 100) * 3.0f}),
                                 Model(b, ".\\..\\models\\gsa_crate.nif")});
    scene.refs.push_back(std::to_string(e));
  }
  b.file.scenes.push_back(scene);
  return b.file;
}

bool BuildDemoGsa(const std::string& root) {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  const std::vector<uint8_t> crate = BuildDemoGsaCrateBytes();
  const std::vector<uint8_t> ground = BuildDemoGsaGroundBytes();
  if (start) NiShutdown();
  // Tested after the shutdown, so a failure does not leave an engine started here running.
  if (crate.empty() || ground.empty()) {
    plat::Log("demo data: the GSA scene's models could not be written to memory");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(root + "/scenes", ec);
  std::filesystem::create_directories(root + "/models", ec);
  const std::string text = WriteGsaFile(DemoGsaFile());
  // The scene goes last, once both models are written; the first failure ends the chain and leaves
  // earlier files in place.
  return plat::WriteFileAtomic(root + "/" + kDemoGsaCrateModel, crate.data(), crate.size()) &&
         plat::WriteFileAtomic(root + "/" + kDemoGsaGroundModel, ground.data(), ground.size()) &&
         plat::WriteFileAtomic(root + "/" + kDemoGsaFile, text.data(), text.size());
}
