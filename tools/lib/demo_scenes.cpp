/*
 * Assembles demo scenes from engine objects in memory and turns them into scene-file bytes. The
 * local helpers make the parts (a box, a moving node, a textured node), the two scene builders
 * hang them under a root node, and SceneFileBytes serialises the result while smart pointers keep
 * the top objects alive. BuildDemoScenes is the step that touches the disk: it makes sure the
 * engine runs, builds the bytes, dictionaries and images, then writes the scene and its effect
 * file. RenameSceneClass works on finished bytes alone and needs no engine objects.
 */
#include "tools/lib/demo_scenes.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_additional_geometry_data.h"
#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_bsp_node.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_lod_node.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_persistent_src_texture_renderer_data.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_strings_extra_data.h"
#include "engine/core/ni_switch_node.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_screen_geometry.h"
#include "engine/core/ni_screen_polygon.h"
#include "engine/core/ni_screen_space_camera.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/core/ni_value_extra_data.h"
#include "tools/lib/demo_images.h"
#include "tools/lib/effect_box_fx.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/scene_bytes.h"

namespace {
// With `mapped`, one texture-coordinate set spreads a texture over the faces
// across y and z (the face towards the camera among them).
NiTriShape* Box(const NiPoint3& centre, float half, bool mapped = false) {
  // Corner, texture-coordinate and index arrays come from NiMemAlloc and are handed over to the
  // geometry data below, so nothing here frees them. The bits of a corner's number pick its signs:
  // bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101) is therefore at +x, -y, +z.
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 8));
  for (int i = 0; i < 8; ++i)
    v[i] = centre + NiPoint3(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
  // Two triangles a side, in the order low z, high z, low y, high y, low x, high x. The numbers
  // rely on the corner order set by the loop above.
  static const uint16_t kFaces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  // The static table is shared by all boxes, so each one hands over a copy of its own.
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(kFaces)));
  for (int i = 0; i < 36; ++i) list[i] = kFaces[i];
  auto* data = new NiTriShapeData;
  NiPoint2* uv = nullptr;
  if (mapped) {
    uv = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 8));
    // u grows with y and v falls with z, so the top of the image lands at high z: corner 0 gets
    // (0, 1) and corner 6 gets (1, 0). Across x nothing changes.
    for (int i = 0; i < 8; ++i) uv[i] = NiPoint2{i & 2 ? 1.0f : 0.0f, i & 4 ? 0.0f : 1.0f};
  }
  // The set count has to agree with the array: 1 with coordinates, 0 with a null pointer.
  data->Replace(8, v, nullptr, nullptr, uv, mapped ? 1 : 0, 0);
  data->ReplaceTriangles(12, list);
  // Needs both the corners and the triangle list, so it follows the two Replace calls. A corner is
  // shared by three sides and has a single normal for them.
  data->CalculateNormals();
  return new NiTriShape(data);
}
// Two seconds across the view and back: linear position keys, looping.
NiNode* Mover() {
  // The table row for linear position keys supplies both the allocator and the size of a key, so
  // the array's layout matches what the engine expects for this key type.
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  // y goes from -3 to 3 in the first second and back in the next, so it is 0 at 0.5 s. First and
  // last values are equal, which lets the loop restart without a jump.
  const float times[3] = {0, 1, 2}, ys[3] = {-3, 3, -3};
  NiKey* keys = row.NewArray(3);
  for (uint32_t i = 0; i < 3; ++i) {
    // Keys are stepped through by the row's KeySize rather than by plain array indexing.
    NiKeyAt<NiPosKey>(keys, i, row.KeySize)->m_fTime = times[i];
    NiKeyAt<NiPosKey>(keys, i, row.KeySize)->m_kValue = NiPoint3(16, ys[i], 3);
  }
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 3, NiKeyType::LINEAR);
  auto* node = new NiNode;
  node->SetName(kDemoSceneMover);
  // Matches the first key, so the node stands in the same place before the controller has run as
  // at time 0.
  node->SetTranslate({16, -3, 3});
  node->AttachChild(Box({0, 0, 0}, 0.5f));
  auto* controller = new NiTransformController;
  controller->SetInterpolator(new NiTransformInterpolator(data));
  // The range is taken from the interpolator's keys (0 to 2 s here), so the interpolator has to be
  // set first.
  controller->RecomputeKeyTimeRange();
  controller->SetCycleType(NiTimeController::LOOP);
  // Just the node is returned; this link is how the controller comes along with it into the scene.
  controller->SetTarget(node);
  return node;
}
}  // namespace

namespace {
// A node whose box is drawn with a checked 8 x 8 texture (with its mipmaps),
// alpha blending and fog.
NiNode* TexturedNode() {
  // Texturing, alpha and fog are set on the node, and the box below takes them over by property
  // inheritance.
  auto* node = new NiNode;
  node->SetName("demo_textured");
  node->SetTranslate({12.0f, 0.0f, 0.0f});
  NiPixelDataPtr pixels = new NiPixelData(8, 8, NiPixelFormat::RGBA32, 0, 1);
  // The checks are painted afresh on each level instead of being averaged down, so they stay one
  // texel wide at every size.
  for (uint32_t level = 0; level < pixels->GetNumMipmapLevels(); ++level) {
    // One pointer runs through the whole level, four bytes a texel, which relies on rows following
    // each other without padding.
    uint8_t* p = pixels->GetPixels(level);
    const uint32_t w = pixels->GetWidth(level), h = pixels->GetHeight(level);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x, p += 4) {
        // Texel (0, 0) has an even sum and gets red and green 0x40; its neighbour (1, 0) gets
        // 0xFF. Alpha 0xC0 is about 0.75, so the blending set below lets some background through.
        const uint8_t v = ((x + y) & 1) ? 0xFF : 0x40;
        p[0] = v, p[1] = v, p[2] = 0x80, p[3] = 0xC0;
      }
  }
  auto* texture = new NiSourceTexture;
  texture->SetFilename("demo_checks.dds");
  texture->SetSourcePixelData(pixels);
  auto* texturing = new NiTexturingProperty;
  // Map 0 reads texture-coordinate set 0, the one that Box adds only when asked for a mapped box.
  texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 0));
  node->AddProperty(texturing);
  auto* alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(true);
  node->AddProperty(alpha);
  auto* fog = new NiFogProperty;
  fog->SetFog(true);
  fog->m_fDepth = 0.5f;
  fog->m_kColor = {0.5f, 0.5f, 0.6f};
  node->AddProperty(fog);
  node->AttachChild(Box({0, 0, 0}, 0.5f, true));
  return node;
}
}  // namespace

// The root gets the camera first, then the groups, then the optional parts in the order of the
// flags. If `visible` is at least `groups`, all groups stand in front of the camera; with 0 they
// are all behind it.
std::vector<uint8_t> BuildDemoSceneBytes(uint32_t groups, uint32_t perGroup, uint32_t visible,
                                         bool animated, bool textured, bool lit) {
  // The smart pointer owns the tree: children are held by their parents, and everything is
  // released when the function returns.
  NiNodePtr root = new NiNode;
  root->SetName("demo_root");
  auto* camera = new NiCamera;
  camera->SetName(kDemoSceneCamera);
  // Left, right, top, bottom, near and far of a perspective view, with a 4:3 shape (1.0 by 0.75).
  // At distance 20 it spans y from -10 to 10 and z from -7.5 to 7.5, which takes in the nearest
  // group.
  camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 500.0f, false));
  root->AttachChild(camera);
  for (uint32_t g = 0; g < groups; ++g) {
    auto* group = new NiNode(uint16_t(perGroup));
    // In front along +x, or as far behind.
    const float x = g < visible ? 20.0f + 4.0f * float(g) : -20.0f - 4.0f * float(g);
    // With 6 groups and 4 visible, the front ones stand at x = 20, 24, 28 and 32 and the others at
    // -36 and -40, since g keeps counting across the split.
    group->SetTranslate({x, 0, 0});
    for (uint32_t i = 0; i < perGroup; ++i) {
      NiTriShape* box = Box({0, 0, 0}, 0.4f);
      // Five boxes to a row along y, rows stacked along z. Box 7 goes to y = 0, z = -1. At 0.8
      // wide on a spacing of 1, neighbours are 0.2 apart.
      box->SetTranslate({0, float(i % 5) - 2.0f, float(i / 5) - 2.0f});
      group->AttachChild(box);
    }
    root->AttachChild(group);
  }
  if (animated) root->AttachChild(Mover());
  if (textured) root->AttachChild(TexturedNode());
  if (lit) {
    auto* ambient = new NiAmbientLight;
    ambient->SetName("demo_ambient");
    ambient->SetAmbientColor({0.3f, 0.3f, 0.35f});
    // Black diffuse and specular leave this light with its ambient part alone; the sun is set the
    // other way round, with black ambient.
    ambient->SetDiffuseColor({0.0f, 0.0f, 0.0f});
    ambient->SetSpecularColor({0.0f, 0.0f, 0.0f});
    // The affected list decides what the light shines on, while the child link below gives it a
    // place in the tree. Both are needed here.
    ambient->AttachAffectedNode(root);
    root->AttachChild(ambient);
    // Along +x past the camera, from above and to one side.
    auto* sun = new NiDirectionalLight;
    sun->SetName("demo_sun");
    // The columns are perpendicular unit vectors, and the first is the direction of the light:
    // forward along x, sideways along +y and down in z. Changing one column means reworking the
    // others to keep this a pure rotation.
    sun->SetRotate(NiMatrix3(NiPoint3(0.8f, 0.36f, -0.48f), NiPoint3(0.6f, -0.48f, 0.64f),
                             NiPoint3(0.0f, -0.8f, -0.6f)));
    sun->SetAmbientColor({0.0f, 0.0f, 0.0f});
    sun->SetDiffuseColor({1.0f, 0.95f, 0.85f});
    sun->SetSpecularColor({0.0f, 0.0f, 0.0f});
    sun->AttachAffectedNode(root);
    root->AttachChild(sun);
  }
  return SceneFileBytes({root});
}

// Makes the local helper available to other code. The box is returned without an owner, so the
// caller has to attach it to a node or hold it in a smart pointer.
NiTriShape* BuildDemoBox(const NiPoint3& centre, float half, bool mapped) {
  return Box(centre, half, mapped);
}

static std::vector<uint8_t> EveryClassSceneBytes();

// Starts a shadow manager only if none exists, and remembers whether that start worked. One that
// was already running is left running, and after a failed start the scene is still built, by its
// branch without a technique.
std::vector<uint8_t> BuildEveryClassSceneBytes() {
  // The spot light's shadow names a technique, which only a shadow manager
  // has; one is started for the writing when none runs.
  const bool shadows = !NiShadowManager::GetShadowManager() && NiShadowManager::Initialize();
  std::vector<uint8_t> bytes = EveryClassSceneBytes();
  // The scene's smart pointers have gone out of scope by now, so the manager is shut down only
  // after the function that used it has returned.
  if (shadows) NiShadowManager::Shutdown();
  return bytes;
}

// Fills one root with nodes, geometry, properties, effects and extra data, reusing objects such as
// `inner`, `texture` and `alpha` in several places so that the file also holds shared links.
// Objects that the root doesn't reach are kept in smart pointers and passed as further top objects
// at the end.
static std::vector<uint8_t> EveryClassSceneBytes() {
  NiNodePtr root = new NiNode;
  root->SetName("every_class");
  auto* camera = new NiCamera;
  camera->SetName("camera");
  root->AttachChild(camera);
  root->AttachChild(Box({3, 0, 0}, 0.5f));
  auto* ends = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 2));
  ends[0] = NiPoint3(0, 0, 0);
  ends[1] = NiPoint3(1, 1, 1);
  root->AttachChild(new NiLines(new NiLinesData(2, ends, nullptr, nullptr, 0, 0, nullptr)));
  auto* screen = new NiScreenElementsData(false, true, 1, 1, 1, 4, 4, 2, 2);
  // Insert returns the handle of the new four-cornered element, and SetRectangle needs that handle
  // to place it.
  screen->SetRectangle(screen->Insert(4), 0.1f, 0.1f, 0.2f, 0.3f);
  root->AttachChild(new NiScreenElements(screen));
  auto* inner = new NiNode;
  inner->SetName("inner");
  auto* flat = new NiShadeProperty;
  flat->SetSmooth(false);
  inner->AddProperty(flat);
  root->AttachChild(inner);
  const float floats[2] = {0.5f, -2.0f};
  const int32_t ints[2] = {-7, 9};
  const uint8_t bytes[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  root->AddExtraData("extra", new NiExtraData);
  root->AddExtraData("bool", new NiBooleanExtraData(true));
  root->AddExtraData("float", new NiFloatExtraData(1.5f));
  root->AddExtraData("floats", new NiFloatsExtraData(2, floats));
  root->AddExtraData("int", new NiIntegerExtraData(42));
  root->AddExtraData("ints", new NiIntegersExtraData(2, ints));
  root->AddExtraData("string", new NiStringExtraData("text"));
  root->AddExtraData("color", new NiColorExtraData(0.25f, 0.5f, 0.75f, 1.0f));
  root->AddExtraData("binary", new NiBinaryExtraData(4, bytes));
  root->AddExtraData("weights", new NiVertWeightsExtraData);
  root->AddExtraData("vector", new NiVectorExtraData(1.0f, 2.0f, 3.0f, 4.0f));
  const char* const texts[3] = {"first", nullptr, "third"};
  root->AddExtraData("strings", new NiStringsExtraData(3, texts));
  auto* chosen = new NiSwitchStringExtraData;
  chosen->SetData(3, texts);
  // Counted from zero, so this picks "third"; index 1 is the null entry.
  chosen->SetIndex(2);
  root->AddExtraData("switch", chosen);
  // Objects that no node holds directly ride along as further top objects;
  // the palette holds the scene, not the reverse.
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 0, 1);
  // The total size covers the whole pixel block, so no byte is left unset.
  std::fill_n(pixels->GetPixels(), pixels->GetTotalSizeInBytes(), uint8_t(0x5A));
  const NiPalette::PaletteEntry entries[2] = {{1, 2, 3, 255}, {4, 5, 6, 128}};
  // RGBA32 pixels hold their colours themselves, so this palette is carried along and not looked
  // up.
  pixels->SetPalette(new NiPalette(true, 2, entries));
  auto* texture = new NiSourceTexture;
  texture->SetFilename("every_class.dds");
  texture->SetSourcePixelData(pixels);
  auto* texturing = new NiTexturingProperty;
  texturing->SetBaseMap(new NiTexturingProperty::Map(
      texture, 0, NiTexturingProperty::WRAP_S_WRAP_T, NiTexturingProperty::FILTER_TRILERP,
      new NiTextureTransform({0.5f, 0.0f}, 0.25f, {2.0f, 2.0f}, {0.5f, 0.5f}, 2)));
  texturing->SetMap(NiTexturingProperty::BUMP_INDEX, new NiTexturingProperty::BumpMap);
  // The same texture object serves the base, decal and shader maps and the projected light, so
  // these are links to one object rather than copies.
  texturing->SetDecalMap(0, new NiTexturingProperty::Map(texture, 1));
  texturing->SetShaderMap(0, new NiTexturingProperty::ShaderMap(texture, 0, 3));
  inner->AddProperty(texturing);
  auto* alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(true);
  inner->AddProperty(alpha);
  inner->AddProperty(new NiZBufferProperty);
  auto* material = new NiMaterialProperty;
  material->m_fAlpha = 0.5f;
  inner->AddProperty(material);
  auto* fog = new NiFogProperty;
  fog->SetFog(true);
  inner->AddProperty(fog);
  inner->AddProperty(new NiStencilProperty);
  inner->AddProperty(new NiVertexColorProperty);
  auto* wireframe = new NiWireframeProperty;
  wireframe->SetWireframe(true);
  inner->AddProperty(wireframe);
  inner->AddProperty(new NiSpecularProperty);
  inner->AddProperty(new NiDitherProperty);
  inner->AddProperty(new NiRendererSpecificProperty);
  // One effect of each kind, switched on for the whole scene; the point
  // light leaves the inner node out.
  auto* ambient = new NiAmbientLight;
  auto* directional = new NiDirectionalLight;
  auto* point = new NiPointLight;
  point->AttachUnaffectedNode(inner);
  auto* spot = new NiSpotLight;
  spot->SetSpotAngle(30.0f);
  auto* projected = new NiTextureEffect;
  projected->SetEffectTexture(texture);
  // The element type is spelled out because the five pointers have different types, and a plain
  // braced list could not deduce a common one.
  for (NiDynamicEffect* effect :
       std::initializer_list<NiDynamicEffect*>{ambient, directional, point, spot, projected}) {
    root->AttachChild(effect);
    root->AttachEffect(effect);
  }
  // The spot light casts shadows, except from and onto the inner node.
  auto* shadow = new NiShadowGenerator(spot);
  shadow->AttachUnaffectedCasterNode(inner);
  shadow->AttachUnaffectedReceiverNode(inner);
  shadow->SetDepthBias(0.005f);
  shadow->SetNearClippingDist(0.5f);
  shadow->SetFarClippingDist(64.0f);
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager()) {
    // A technique slot can come only from a running manager, so it is set inside this branch,
    // before the generator is registered.
    shadow->SetShadowTechnique(manager->GetActiveShadowTechniqueSlot(0));
    manager->AddShadowGenerator(shadow);
  } else {
    // With no manager, the generator names no technique and this direct link ties it to its light.
    spot->SetShadowGenerator(shadow);
  }
  // A box skinned to two bones, its partition built from the mesh.
  NiTriShape* skinned = Box({-3, 0, 0}, 0.5f);
  root->AttachChild(skinned);
  auto* skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  // Pairs of vertex and weight. Vertex 1 appears in the lists of both bones with 0.5, so it
  // follows each of them by half; vertices 0 and 2 follow bone 0 alone. The bone count is set
  // first so that both indices exist.
  skinData->SetBoneWeights(0, {{0, 1.0f}, {1, 0.5f}, {2, 1.0f}});
  skinData->SetBoneWeights(1, {{1, 0.5f}, {3, 1.0f}});
  auto* skin = new NiSkinInstance(skinData, root);
  // The bones are nodes under the skeleton root passed above; `inner` and `camera` are both its
  // children.
  skin->SetBone(0, inner);
  skin->SetBone(1, camera);
  NiPointer<NiSkinPartition> partition = new NiSkinPartition;
  // The partition is attached only if it could be built; otherwise the skin goes without one and
  // the smart pointer releases it.
  if (partition->MakePartitions(*static_cast<NiTriBasedGeomData*>(skinned->GetModelData()),
                                *skinData, 4, 2, false))
    skin->SetSkinPartition(partition);
  skinned->SetSkinInstance(skin);
  // The nodes that choose what is shown: a switch of two boxes, a
  // sort-adjust node, and level-of-detail nodes over range and screen data.
  auto* shown = new NiSwitchNode;
  shown->AttachChild(Box({0, 3, 0}, 0.5f));
  shown->AttachChild(Box({0, 3, 1}, 0.25f));
  // Selects the second, smaller box; the first stays a child and is written too.
  shown->SetIndex(1);
  root->AttachChild(shown);
  auto* unsorted = new NiSortAdjustNode;
  unsorted->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
  unsorted->AttachChild(Box({0, -3, 0}, 0.5f));
  root->AttachChild(unsorted);
  auto* ranged = new NiLODNode;
  auto* ranges = new NiRangeLODData;
  ranges->SetNumRanges(2);
  // Range i belongs to child i: the large box up to 20, the small one from 20 to 200. The shared
  // bound leaves no distance between them uncovered.
  ranges->SetRange(0, 0.0f, 20.0f);
  ranges->SetRange(1, 20.0f, 200.0f);
  ranged->SetLODData(ranges);
  ranged->AttachChild(Box({0, 0, 3}, 0.5f));
  ranged->AttachChild(Box({0, 0, 3}, 0.25f));
  root->AttachChild(ranged);
  auto* sized = new NiLODNode;
  auto* proportions = new NiScreenLODData;
  proportions->SetNumProportions(1);
  proportions->SetProportion(0, 0.25f);
  sized->SetLODData(proportions);
  sized->AttachChild(Box({0, 0, -3}, 0.5f));
  root->AttachChild(sized);
  // A space split by the plane x = 0, and a sign that turns to the camera.
  auto* split = new NiBSPNode;
  split->SetModelPlane(NiPlane({1, 0, 0}, 0.0f));
  split->AttachChild(Box({-1, 0, 0}, 0.25f));
  split->AttachChild(Box({1, 0, 0}, 0.25f));
  root->AttachChild(split);
  auto* sign = new NiBillboardNode;
  sign->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA);
  sign->AttachChild(Box({0, 0, 0.5f}, 0.25f));
  root->AttachChild(sign);
  // A quad as one strip, and a list whose drawn part is set per frame.
  auto* quad = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 4));
  quad[0] = NiPoint3(0, 0, 0);
  quad[1] = NiPoint3(1, 0, 0);
  quad[2] = NiPoint3(0, 1, 0);
  quad[3] = NiPoint3(1, 1, 0);
  auto* lengths = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t)));
  // A strip of 4 indices makes 4 - 2 = 2 triangles, which is the 2 passed below, followed by the
  // strip count of 1.
  lengths[0] = 4;
  auto* strip = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 4));
  for (uint16_t i = 0; i < 4; ++i) strip[i] = i;
  root->AttachChild(new NiTriStrips(
      new NiTriStripsData(4, quad, nullptr, nullptr, nullptr, 0, 0, 2, 1, lengths, strip)));
  NiTriShape* changing = Box({0, 0, 6}, 0.5f);
  auto* dynamic = new NiTriShapeDynamicData;
  const auto* boxData = static_cast<const NiTriShapeData*>(changing->GetModelData());
  auto* corners = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * boxData->GetVertexCount()));
  // Corners and triangles are copied because the two data objects each own their arrays, and the
  // box's first data goes away at the end of this step.
  std::copy_n(boxData->GetVertices(), boxData->GetVertexCount(), corners);
  auto* tris = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * boxData->GetTriListLength()));
  std::copy_n(boxData->GetTriList(), boxData->GetTriListLength(), tris);
  dynamic->Replace(boxData->GetVertexCount(), corners, nullptr, nullptr, nullptr, 0, 0);
  dynamic->ReplaceTriangles(boxData->GetTriangleCount(), tris);
  dynamic->SetTriangleCount(boxData->GetTriangleCount());
  dynamic->SetActiveVertexCount(boxData->GetVertexCount());
  // Only the first of the box's 12 triangles is drawn, though all 8 vertices stay active.
  dynamic->SetActiveTriangleCount(1);
  // Tangents beside the positions' copy, interleaved in one block.
  auto* streams = new NiAdditionalGeometryData;
  const uint16_t corners4 = boxData->GetVertexCount();
  streams->SetVertexCount(corners4);
  streams->SetDataStreamCount(2);
  for (uint32_t i = 0; i < 2; ++i) {
    NiAdditionalGeometryData::NiAGDDataStream& s = *streams->GetStream(i);
    s.m_uiType = NiAdditionalGeometryData::AGD_NITYPE_FLOAT1 + 2;  // three floats
    s.m_uiUnitSize = 12;
    // Each vertex takes 24 bytes, 12 for each stream, and the block offset (0 or 12) tells the
    // streams apart. For 8 vertices the block is 192 bytes, and vertex 3 has its second entry at 3
    // * 24 + 12 = 84.
    s.m_uiStride = 24;
    s.m_uiTotalSize = 24u * corners4;
    s.m_uiBlockOffset = 12u * i;
  }
  auto* block = reinterpret_cast<float*>(streams->SetDataBlock(0, 24u * corners4));
  for (uint16_t v = 0; v < corners4; ++v) {
    // Six floats a vertex: vertex 2 has its position in floats 12 to 14 and its tangent from 15.
    // Reading three floats from x relies on x, y and z lying side by side. `corners` belongs to
    // `dynamic` by now but is still valid.
    std::copy_n(&corners[v].x, 3, block + 6 * v);
    block[6 * v + 3] = 1.0f;
  }
  dynamic->SetAdditionalGeometryData(streams);
  // Has to come last, because replacing the model data lets go of the one `boxData` points to.
  changing->SetModelData(dynamic);
  root->AttachChild(changing);
  // Three particles, one removed, with sizes and turned about their axes.
  auto* sparks = new NiParticlesData;
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  for (int i = 0; i < 3; ++i) points[i] = NiPoint3(float(i), 0, 8);
  sparks->Replace(3, points, nullptr, nullptr, nullptr, 0, 0);
  auto* sizes = static_cast<float*>(NiMemAlloc(sizeof(float) * 3));
  auto* angles = static_cast<float*>(NiMemAlloc(sizeof(float) * 3));
  auto* axes = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  for (int i = 0; i < 3; ++i) {
    sizes[i] = 0.5f * float(i + 1);
    angles[i] = 0.25f * float(i);
    axes[i] = NiPoint3(0, 0, 1);
  }
  sparks->SetSizes(sizes);
  sparks->SetRotationAngles(angles);
  sparks->SetRotationAxes(axes);
  // Done after sizes, angles and axes are in place, so the removal applies to a complete set of
  // arrays. Two of the three particles remain.
  sparks->RemoveParticle(0);
  root->AttachChild(new NiParticles(sparks));
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  // The result is dropped; the lookup is made for the entry it leaves in the palette.
  palette->GetAVObject("inner");
  NiPointer<NiSourceCubeMap> sky = new NiSourceCubeMap;
  sky->SetFilename("every_class_sky.nif");
  // The last two arguments are one level and the six faces of a cube; the flat textures pass 1
  // face.
  sky->SetSourcePixelData(new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 6));
  NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
  // Pixels already laid out for the renderer: one 2x2 level, palettized.
  NiPointer<NiPersistentSrcTextureRendererData> laidOut = new NiPersistentSrcTextureRendererData;
  laidOut->SetPixelFormat(NiPixelFormat::PAL8);
  laidOut->SetPalette(new NiPalette(true, 2, entries));
  // One level, one face and 4 bytes, from 2 x 2 texels of one byte each. If the allocation fails,
  // the object is written without pixels.
  if (laidOut->AllocateData(1, 1, 4)) {
    laidOut->SetLevel(0, 2, 2, 0);
    laidOut->SetPixelStride(1);
    // The bytes are palette indices 0, 1, 0, 1, so they have to stay below the palette's two
    // entries.
    for (uint8_t i = 0; i < 4; ++i) laidOut->GetPixels()[i] = uint8_t(i & 1);
  }
  // Screen-space geometry: a data with one filled and one empty slot, a
  // polygon holding the inner node's alpha, and the orthographic camera.
  auto* screenData = new NiScreenGeometryData;
  // The pool may have no element to give; the data then goes out with both slots empty.
  if (NiScreenGeometryElement* element = NiScreenGeometryElementPool::Take()) {
    element->m_usVertices = 2;
    element->m_usTextureSets = 1;
    // Two floats a vertex for positions and texture coordinates, so 4 for the 2 vertices. These
    // arrays use new[] where the geometry above uses NiMemAlloc; keep each with its class, as
    // memory must be released the way it was allocated.
    element->m_pfPositions = new float[4]{0.0f, 0.0f, 0.5f, 0.5f};
    element->m_pkColors = new NiColorF[2]{{1, 0, 0, 1}, {0, 1, 0, 1}};
    element->m_pfTextures = new float[4]{0.0f, 0.0f, 1.0f, 1.0f};
    // Goes into slot 1, which leaves slot 0 as the empty one.
    screenData->SetElement(1, element);
  }
  screenData->SetPixelAccurate(true);
  root->AttachChild(new NiScreenGeometry(screenData));
  auto* screenCamera = new NiScreenSpaceCamera;
  screenCamera->SetName("screen_camera");
  root->AttachChild(screenCamera);
  NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon;
  polygon->SetArrays(3, new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                     new NiPoint2[3]{{0, 0}, {1, 0}, {0, 1}}, nullptr);
  // This is the inner node's own alpha object, so both refer to one property and a change to it
  // would show in both.
  polygon->GetPropertyState()->SetProperty(alpha);
  return SceneFileBytes({root, palette, sky, accumulator, laidOut, polygon});
}

// Replaces the first match only and works on a copy. An empty result means that `from` was not
// found.
std::vector<uint8_t> RenameSceneClass(const std::vector<uint8_t>& file, const std::string& from,
                                      const std::string& to) {
  // Class names sit in the header as a 32-bit length and the characters.
  auto sized = [](const std::string& text) {
    std::vector<uint8_t> b(4 + text.size());
    const uint32_t n = uint32_t(text.size());
    // Lowest byte first: a length of 6 becomes 6, 0, 0, 0. With the length in front, a search for
    // "NiNode" can't match the tail of a longer class name.
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(n >> (8 * i));
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
  };
  const std::vector<uint8_t> a = sized(from), b = sized(to);
  std::vector<uint8_t> out = file;
  auto at = std::search(out.begin(), out.end(), a.begin(), a.end());
  if (at == out.end()) return {};
  // erase returns a valid position at the gap, where the new name goes. Names may differ in
  // length, so the bytes after it move: going from 6 to 8 characters makes the file 2 bytes
  // longer.
  at = out.erase(at, at + std::ptrdiff_t(a.size()));
  out.insert(at, b.begin(), b.end());
  return out;
}

// Returns true only if the dictionaries, the images and both files were written. An engine that
// was already running is left running; one started here is shut down again.
bool BuildDemoScenes(const std::string& root) {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  // 6 groups of 10 boxes, 4 groups in front: 40 boxes ahead of the camera and 20 behind, plus the
  // moving, textured and lit parts.
  const std::vector<uint8_t> bytes = BuildDemoSceneBytes(6, 10, 4, true, true, true);
  // Both results are stored instead of being chained, so the images are attempted even when the
  // dictionaries fail.
  const bool dictionaries = WriteDemoTextureDictionaries(root);
  const bool images = BuildDemoImages(root);
  // What is left to write is plain bytes, so the engine can stop before the files are written.
  if (start) NiShutdown();
  if (bytes.empty()) {
    plat::Log("demo data: the demo scene could not be written to memory");
    return false;
  }
  // The Shaders folder: the effect the checkered box is drawn with.
  std::error_code ec;
  // With an error code, a failure doesn't throw and an existing folder is fine. The code isn't
  // read; the result depends on the file writes below.
  std::filesystem::create_directories(root + "/Shaders", ec);
  const std::string effect = tools::kEffectBoxFx;
  // Stops at the first failure: with a dictionary or image missing, neither file is written, and
  // the effect follows only after the scene was saved.
  return dictionaries && images &&
         plat::WriteFileAtomic(root + "/" + kDemoSceneFile, bytes.data(), bytes.size()) &&
         plat::WriteFileAtomic(root + "/" + kDemoEffectFile, effect.data(), effect.size());
}
