#include "tools/lib/demo_models.h"

#include <initializer_list>
#include <utility>

#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_lod_node.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_switch_node.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/core/ni_value_extra_data.h"
#include "tools/lib/scene_bytes.h"

namespace {
template <typename T>
T* Array(size_t n) {
  return static_cast<T*>(NiMemAlloc(sizeof(T) * n));
}
// An upright quad across x and z facing -y (a flat one across x and y
// facing up with `flat`), its texture spread once over it. Its corners run
// clockwise seen from the side it faces, as the game's models face.
NiTriShape* Quad(const NiPoint3& centre, float halfX, float halfOther, bool flat) {
  auto* v = Array<NiPoint3>(4);
  auto* uv = Array<NiPoint2>(4);
  for (int i = 0; i < 4; ++i) {
    const float a = i & 1 ? halfX : -halfX, b = i & 2 ? halfOther : -halfOther;
    v[i] = centre + (flat ? NiPoint3(a, b, 0) : NiPoint3(a, 0, b));
    uv[i] = NiPoint2{i & 1 ? 1.0f : 0.0f, i & 2 ? 0.0f : 1.0f};
  }
  auto* list = Array<uint16_t>(6);
  const uint16_t faces[6] = {0, 3, 1, 0, 2, 3};
  for (int i = 0; i < 6; ++i) list[i] = faces[i];
  auto* data = new NiTriShapeData;
  data->Replace(4, v, nullptr, nullptr, uv, 1, 0);
  data->ReplaceTriangles(2, list);
  data->CalculateNormals();
  return new NiTriShape(data);
}
// A box of the given half sizes standing on `base`; `rings` levels of four
// corners up its height, so a skin can bend it. Each side's corners run
// clockwise seen from outside.
NiTriShape* Column(const NiPoint3& base, float half, float height, uint16_t rings) {
  const uint16_t count = uint16_t(4 * rings);
  auto* v = Array<NiPoint3>(count);
  auto* uv = Array<NiPoint2>(count);
  for (uint16_t r = 0; r < rings; ++r)
    for (uint16_t c = 0; c < 4; ++c) {
      const float z = height * float(r) / float(rings - 1);
      v[4 * r + c] = base + NiPoint3(c == 1 || c == 2 ? half : -half, c >= 2 ? half : -half, z);
      uv[4 * r + c] = NiPoint2{float(c) / 3.0f, 1.0f - float(r) / float(rings - 1)};
    }
  const uint16_t triangles = uint16_t(8 * (rings - 1));
  auto* list = Array<uint16_t>(size_t(3) * triangles);
  uint16_t* t = list;
  for (uint16_t r = 0; r + 1 < rings; ++r)
    for (uint16_t c = 0; c < 4; ++c) {
      const uint16_t a = uint16_t(4 * r + c), b = uint16_t(4 * r + (c + 1) % 4);
      const uint16_t quad[6] = {a, uint16_t(b + 4), b, a, uint16_t(a + 4), uint16_t(b + 4)};
      for (uint16_t i : quad) *t++ = i;
    }
  auto* data = new NiTriShapeData;
  data->Replace(count, v, nullptr, nullptr, uv, 1, 0);
  data->ReplaceTriangles(triangles, list);
  data->CalculateNormals();
  return new NiTriShape(data);
}
// The four walls of a square tower as one strip around it.
NiTriStrips* StripWalls(float half, float height) {
  auto* v = Array<NiPoint3>(10);
  auto* uv = Array<NiPoint2>(10);
  const float xs[5] = {-half, half, half, -half, -half}, ys[5] = {-half, -half, half, half, -half};
  for (int i = 0; i < 5; ++i) {
    v[2 * i] = NiPoint3(xs[i], ys[i], 0);
    v[2 * i + 1] = NiPoint3(xs[i], ys[i], height);
    uv[2 * i] = NiPoint2{float(i), 1.0f};
    uv[2 * i + 1] = NiPoint2{float(i), 0.0f};
  }
  auto* lengths = Array<uint16_t>(1);
  lengths[0] = 10;
  auto* strip = Array<uint16_t>(10);
  for (uint16_t i = 0; i < 10; ++i) strip[i] = i;
  return new NiTriStrips(
      new NiTriStripsData(10, v, nullptr, nullptr, uv, 1, 0, 8, 1, lengths, strip));
}
// A flat square as one strip of two triangles, its texture repeated. The
// corners run clockwise seen from above, as the game's models face.
NiTriStrips* FlatStrip(float half) {
  auto* v = Array<NiPoint3>(4);
  auto* uv = Array<NiPoint2>(4);
  for (int i = 0; i < 4; ++i) {
    v[i] = NiPoint3(i & 2 ? half : -half, i & 1 ? half : -half, 0);
    uv[i] = NiPoint2{i & 2 ? 8.0f : 0.0f, i & 1 ? 8.0f : 0.0f};
  }
  auto* lengths = Array<uint16_t>(1);
  lengths[0] = 4;
  auto* strip = Array<uint16_t>(4);
  for (uint16_t i = 0; i < 4; ++i) strip[i] = i;
  return new NiTriStrips(
      new NiTriStripsData(4, v, nullptr, nullptr, uv, 1, 0, 2, 1, lengths, strip));
}
void Texture(NiAVObject* object, const char* name) {
  auto* texture = new NiSourceTexture;
  texture->SetFilename(name);
  auto* texturing = new NiTexturingProperty;
  texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 0));
  object->AddProperty(texturing);
}
NiNode* Root(const char* name, const char* userProps) {
  auto* root = new NiNode;
  root->SetName(name);
  root->AddExtraData("UserPropBuffer", new NiStringExtraData(userProps));
  return root;
}
std::vector<uint8_t> Bytes(NiNode* root) {
  NiNodePtr hold = root;
  return SceneFileBytes({root});
}

NiNode* Ground() {
  NiNode* root = Root("demo_box", "surface = grass");
  NiTriStrips* ground = FlatStrip(30.0f);
  Texture(ground, "demo_ground");
  root->AttachChild(ground);
  return root;
}
// Near, the strip walls with their texture; far, a plain lower one.
NiNode* Tower() {
  NiNode* root = Root("demo_tower", "lod = 2");
  auto* lod = new NiLODNode;
  auto* ranges = new NiRangeLODData;
  ranges->SetNumRanges(2);
  ranges->SetRange(0, 0.0f, 200.0f);
  ranges->SetRange(1, 200.0f, 1500.0f);
  lod->SetLODData(ranges);
  NiTriStrips* near = StripWalls(3.0f, 24.0f);
  Texture(near, "demo_brick");
  lod->AttachChild(near);
  // The far walls share the near ones' bricks: the game's culling draws
  // every geometry of a model, whichever level of detail the node picks.
  NiTriStrips* far = StripWalls(3.0f, 24.0f);
  far->AddProperty(near->GetProperty(NiProperty::TEXTURING));
  lod->AttachChild(far);
  root->AttachChild(lod);
  return root;
}
// A broad block of brick far out on the skyline, seen across the world.
NiNode* FarBlock() {
  NiNode* root = Root("demo_far_block", "");
  NiTriStrips* walls = StripWalls(30.0f, 60.0f);
  Texture(walls, "demo_brick");
  root->AttachChild(walls);
  return root;
}
// The door shut or open, and a window blended over the wall.
NiNode* Shed() {
  NiNode* root = Root("demo_shed", "door = 2");
  NiTriShape* walls = Column({0, 0, 0}, 5.0f, 6.0f, 2);
  Texture(walls, "demo_brick");
  root->AttachChild(walls);
  auto* door = new NiSwitchNode;
  door->SetName("demo_shed_door");
  door->AttachChild(Quad({0, -5.05f, 1.0f}, 0.6f, 1.0f, false));
  door->AttachChild(Quad({0.6f, -5.65f, 1.0f}, 0.05f, 1.0f, false));
  door->SetIndex(0);
  Texture(door, "demo_brick");
  root->AttachChild(door);
  NiTriShape* window = Quad({2.5f, -5.06f, 3.5f}, 1.0f, 0.7f, false);
  Texture(window, "demo_window");
  auto* alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(true);
  window->AddProperty(alpha);
  root->AttachChild(window);
  return root;
}
// A street lamp: a post and its head; the light itself is the model's
// light effect, 3 up.
NiNode* Lamp() {
  NiNode* root = Root("demo_lamp", "");
  NiTriShape* post = Column({0, 0, 0}, 0.06f, 2.8f, 2);
  Texture(post, "demo_brick");
  root->AttachChild(post);
  NiTriShape* head = Column({0, 0, 2.75f}, 0.18f, 0.2f, 2);
  Texture(head, "demo_marker");
  root->AttachChild(head);
  return root;
}
NiNode* Bin() {
  NiNode* root = Root("demo_bin", "");
  NiTriShape* body = Column({0, 0, 0}, 0.3f, 0.9f, 2);
  Texture(body, "demo_marker");
  root->AttachChild(body);
  return root;
}
// The garage's door: a panel across the front of the garage's box (3 south of its middle),
// facing south, and the two side walls behind it.
NiNode* GarageDoor() {
  NiNode* root = Root("BikeGar", "");
  NiTriShape* door = Quad({0, -3.0f, 1.25f}, 1.8f, 1.25f, false);
  Texture(door, "demo_marker");
  root->AttachChild(door);
  for (float x : {-2.0f, 2.0f}) {
    NiTriShape* side = Column({x, 0, 0}, 0.1f, 2.6f, 2);
    Texture(side, "demo_brick");
    root->AttachChild(side);
  }
  return root;
}
// The notice board: two posts and a board between them facing south. The prop read in its
// place is a proxy, drawn never, whose "Sign" socket lies at the board's middle.
NiNode* NoticeBoard() {
  NiNode* root = Root("demo_board", "");
  for (float x : {-0.7f, 0.7f}) {
    NiTriShape* post = Column({x, 0, 0}, 0.05f, 1.9f, 2);
    Texture(post, "demo_brick");
    root->AttachChild(post);
  }
  NiTriShape* board = Quad({0, -0.06f, 1.5f}, 0.65f, 0.4f, false);
  Texture(board, "demo_marker");
  root->AttachChild(board);
  return root;
}
// The proxy read in the board's place: a mark at the socket, for a model viewer's eyes only.
NiNode* SignProxy() {
  NiNode* root = Root("px2DSign", "");
  NiTriShape* mark = Quad({0, 0, 1.5f}, 0.05f, 0.05f, false);
  Texture(mark, "demo_marker");
  root->AttachChild(mark);
  return root;
}
// The ball a civilian carries and another picks up: a small block round its root.
NiNode* Handball() {
  NiNode* root = Root("demo_handball", "");
  NiTriShape* body = Column({0, 0, -0.12f}, 0.12f, 0.24f, 2);
  Texture(body, "demo_marker");
  root->AttachChild(body);
  return root;
}
// A stretch of brick wall facing south, for the tag spot in front of it.
NiNode* TagWall() {
  NiNode* root = Root("demo_tag_wall", "");
  NiTriShape* wall = Quad({0, 0, 1.1f}, 1.5f, 1.1f, false);
  Texture(wall, "demo_brick");
  root->AttachChild(wall);
  return root;
}
// The tag spot: a proxy, drawn never, whose "TagLocation" socket lies on the wall's face.
NiNode* TagSpotProxy() {
  NiNode* root = Root("pxTagSML", "");
  NiTriShape* mark = Quad({0, 0, 1.1f}, 0.05f, 0.05f, false);
  Texture(mark, "demo_marker");
  root->AttachChild(mark);
  return root;
}
NiNode* Marker() {
  NiNode* root = Root("nogo_demo_marker", "marker = nogo");
  // The billboard turns its local z to the camera: the face lies across x, y.
  auto* sign = new NiBillboardNode;
  sign->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA);
  sign->SetTranslate({0, 0, 1.0f});
  NiTriShape* face = Quad({0, 0, 0}, 0.5f, 0.5f, true);
  Texture(face, "demo_marker");
  sign->AttachChild(face);
  root->AttachChild(sign);
  return root;
}
// A body of three rings on the animated model's skeleton: the lowest ring
// follows the hips, the top the spine, the middle both. Below it two legs,
// each on its own leg bone, so a stride shows; the arms, neck and head are
// bones without geometry of their own.
NiNode* Bone(NiNode* parent, const char* name, const NiPoint3& at) {
  auto* node = new NiNode;
  node->SetName(name);
  node->SetTranslate(at);
  parent->AttachChild(node);
  return node;
}
// Two square legs from the hips to the ground, one shape whose first eight
// corners follow the right leg and the rest the left.
NiTriShape* Legs(NiNode* root, NiNode* right, NiNode* left) {
  constexpr float kHalf = 0.06f, kHip = 0.9f, kFoot = 0.02f;
  const float xs[2] = {-0.1f, 0.1f};
  auto* v = Array<NiPoint3>(16);
  auto* uv = Array<NiPoint2>(16);
  for (uint16_t leg = 0; leg < 2; ++leg)
    for (uint16_t r = 0; r < 2; ++r)
      for (uint16_t c = 0; c < 4; ++c) {
        const uint16_t i = uint16_t(8 * leg + 4 * r + c);
        v[i] = NiPoint3(xs[leg] + (c == 1 || c == 2 ? kHalf : -kHalf), c >= 2 ? kHalf : -kHalf,
                        r ? kHip : kFoot);
        uv[i] = NiPoint2{float(c) / 3.0f, r ? 0.0f : 1.0f};
      }
  auto* list = Array<uint16_t>(size_t(3) * 16);
  uint16_t* t = list;
  for (uint16_t leg = 0; leg < 2; ++leg)
    for (uint16_t c = 0; c < 4; ++c) {
      const uint16_t a = uint16_t(8 * leg + c), b = uint16_t(8 * leg + (c + 1) % 4);
      const uint16_t quad[6] = {a, uint16_t(b + 4), b, a, uint16_t(a + 4), uint16_t(b + 4)};
      for (uint16_t i : quad) *t++ = i;
    }
  auto* data = new NiTriShapeData;
  data->Replace(16, v, nullptr, nullptr, uv, 1, 0);
  data->ReplaceTriangles(16, list);
  data->CalculateNormals();
  auto* legs = new NiTriShape(data);
  Texture(legs, "demo_ped");
  auto* skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  for (uint16_t leg = 0; leg < 2; ++leg) {
    std::vector<NiSkinData::BoneVertData> weights;
    for (uint16_t c = 0; c < 8; ++c) weights.push_back({uint16_t(8 * leg + c), 1.0f});
    skinData->SetBoneWeights(leg, weights);
    NiTransform toLeg;
    toLeg.m_Translate = NiPoint3(-xs[leg], 0, -kHip);
    skinData->GetBone(leg).m_kSkinToBone = toLeg;
  }
  auto* skin = new NiSkinInstance(skinData, root);
  skin->SetBone(0, right);
  skin->SetBone(1, left);
  legs->SetSkinInstance(skin);
  return legs;
}
// The ped skeleton every body and clothing part is built on. It hangs from
// the "Dummy" node, where a ped's or a clothing part's model is rooted.
struct PedBones {
  NiNode *hips, *right, *left, *spine, *head;
};
PedBones Skeleton(NiNode* root) {
  PedBones b;
  NiNode* skeleton = Bone(root, kDemoPedSkeletonRoot, {0, 0, 0});
  b.hips = Bone(skeleton, kDemoPedHips, {0, 0, 0.9f});
  b.right = Bone(b.hips, "RightLeg", {-0.1f, 0, 0});
  b.left = Bone(b.hips, "LeftLeg", {0.1f, 0, 0});
  b.spine = Bone(b.hips, kDemoPedSpine, {0, 0, 0.45f});
  Bone(b.spine, "Right", {-0.25f, 0, 0.3f});
  Bone(b.spine, "LeftArm", {0.25f, 0, 0.3f});
  b.head = Bone(Bone(b.spine, "Neck", {0, 0, 0.35f}), "Head", {0, 0, 0.1f});
  return b;
}
// The body: a column whose lower ring follows the hips, whose upper ring
// follows the spine and whose middle ring is shared.
NiTriShape* Body(NiNode* root, const PedBones& bones, const char* texture) {
  NiTriShape* body = Column({0, 0, 0.9f}, 0.2f, 0.9f, 3);
  Texture(body, texture);
  root->AttachChild(body);
  auto* skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  std::vector<NiSkinData::BoneVertData> low, high;
  for (uint16_t c = 0; c < 4; ++c) {
    low.push_back({c, 1.0f});
    low.push_back({uint16_t(4 + c), 0.5f});
    high.push_back({uint16_t(4 + c), 0.5f});
    high.push_back({uint16_t(8 + c), 1.0f});
  }
  skinData->SetBoneWeights(0, low);
  skinData->SetBoneWeights(1, high);
  // Skin space to each bone's space: the bones' places in the ped taken off.
  NiTransform toHips, toSpine;
  toHips.m_Translate = NiPoint3(0, 0, -0.9f);
  toSpine.m_Translate = NiPoint3(0, 0, -1.35f);
  skinData->GetBone(0).m_kSkinToBone = toHips;
  skinData->GetBone(1).m_kSkinToBone = toSpine;
  auto* skin = new NiSkinInstance(skinData, root);
  skin->SetBone(0, bones.hips);
  skin->SetBone(1, bones.spine);
  body->SetSkinInstance(skin);
  return body;
}
NiNode* Ped(const char* name = "demo_ped") {
  NiNode* root = Root(name, "ped = civilian");
  const PedBones bones = Skeleton(root);
  Body(root, bones, "demo_ped");
  root->AttachChild(Legs(root, bones.right, bones.left));
  return root;
}
// A shape all of whose corners follow one bone, which sits at `boneAt` in the
// ped.
void SkinToBone(NiTriShape* shape, NiNode* root, NiNode* bone, const NiPoint3& boneAt,
                uint16_t corners) {
  auto* skinData = new NiSkinData;
  skinData->SetBoneCount(1);
  std::vector<NiSkinData::BoneVertData> all;
  for (uint16_t c = 0; c < corners; ++c) all.push_back({c, 1.0f});
  skinData->SetBoneWeights(0, all);
  NiTransform toBone;
  toBone.m_Translate = NiPoint3(-boneAt.x, -boneAt.y, -boneAt.z);
  skinData->GetBone(0).m_kSkinToBone = toBone;
  auto* skin = new NiSkinInstance(skinData, root);
  skin->SetBone(0, bone);
  shape->SetSkinInstance(skin);
}
// One clothing part on the ped skeleton, its shape textured "<name>_d".
enum class Part { Head, Torso, Legs, Feet };
NiNode* ClothingPart(const std::string& name, Part part) {
  NiNode* root = Root(name.c_str(), "");
  const PedBones bones = Skeleton(root);
  const std::string texture = name + "_d";
  if (part == Part::Torso) {
    Body(root, bones, texture.c_str());
    return root;
  }
  if (part == Part::Legs) {
    NiTriShape* legs = Legs(root, bones.right, bones.left);
    // Legs() textures its shape as the body; the piece's own texture instead.
    legs->RemoveAllProperties();
    Texture(legs, texture.c_str());
    root->AttachChild(legs);
    return root;
  }
  const bool head = part == Part::Head;
  NiTriShape* shape =
      head ? Column({0, 0, 1.82f}, 0.12f, 0.24f, 2) : Column({0, 0.04f, 0.0f}, 0.16f, 0.08f, 2);
  Texture(shape, texture.c_str());
  root->AttachChild(shape);
  SkinToBone(shape, root, head ? bones.head : bones.hips,
             head ? NiPoint3(0, 0, 1.8f) : NiPoint3(0, 0, 0.9f), 8);
  return root;
}
// The bicycle: a frame with its forks, wheels, bars and the rider's seat,
// each a named node the vehicle finds its parts by.
NiNode* Named(NiNode* parent, const char* name, const NiPoint3& at) {
  auto* node = new NiNode;
  node->SetName(name);
  node->SetTranslate(at);
  parent->AttachChild(node);
  return node;
}
NiNode* Bike() {
  NiNode* root = Root("bike", "vehicle = bike");
  NiNode* chassis = Named(root, "chassis_dummy", {0, 0, 0});
  NiTriShape* frame = Quad({0, 0, 0.55f}, 0.05f, 0.6f, true);
  Texture(frame, "demo_marker");
  chassis->AttachChild(frame);
  NiNode* front = Named(chassis, "forks_front", {0, 0.6f, 0.3f});
  NiNode* rear = Named(chassis, "forks_rear", {0, -0.6f, 0.3f});
  for (NiNode* wheel :
       {Named(front, "wheel_front", {0, 0, 0}), Named(rear, "wheel_rear", {0, 0, 0})}) {
    NiTriShape* disc = Quad({0, 0, 0}, 0.02f, 0.3f, false);
    Texture(disc, "demo_brick");
    wheel->AttachChild(disc);
  }
  Named(front, "handlebars", {0, -0.05f, 0.7f});
  Named(chassis, "ped_frontseat", {0, -0.15f, 0.85f});
  return root;
}
// The road car: a body, four wheels on their dummies, the two front doors, the driver's seat,
// the lamps and the exhaust.
NiNode* Car() {
  NiNode* root = Root("car", "vehicle = car");
  NiNode* chassis = Named(root, "chassis_dummy", {0, 0, 0});
  NiTriShape* body = Quad({0, 0, 0.6f}, 0.9f, 2.2f, true);
  Texture(body, "demo_marker");
  chassis->AttachChild(body);
  const struct {
    const char* name;
    NiPoint3 at;
  } wheels[] = {{"wheel_lf_dummy", {0.8f, 1.3f, 0}},
                {"wheel_lb_dummy", {0.8f, -1.3f, 0}},
                {"wheel_rf_dummy", {-0.8f, 1.3f, 0}},
                {"wheel_rb_dummy", {-0.8f, -1.3f, 0}}};
  // The wheels themselves come from the wheel model, one on each dummy.
  for (const auto& w : wheels) Named(root, w.name, w.at);
  for (const auto& door : {std::pair{"door_lf_dummy", NiPoint3(0.9f, 0.6f, 0.5f)},
                           std::pair{"door_rf_dummy", NiPoint3(-0.9f, 0.6f, 0.5f)}}) {
    NiTriShape* panel = Quad({0, -0.5f, 0}, 0.5f, 0.3f, false);
    Texture(panel, "demo_window");
    Named(root, door.first, door.second)->AttachChild(panel);
  }
  Named(root, "ped_frontseat", {0.4f, 0.2f, 0.3f});
  // The left lamps (the right ones mirror them) and the exhaust.
  Named(root, "headlights", {-0.6f, 2.1f, 0.6f});
  Named(root, "taillights", {-0.6f, -2.2f, 0.6f});
  Named(root, "exhaust", {-0.4f, -2.2f, 0.25f});
  return root;
}
// The ride-on mower: a low red deck, four small wheels on their dummies and the seat.
NiNode* Mower() {
  NiNode* root = Root("Mower", "vehicle = car");
  NiNode* chassis = Named(root, "chassis_dummy", {0, 0, 0});
  NiTriShape* deck = Quad({0, 0, 0.4f}, 0.5f, 0.8f, true);
  Texture(deck, "demo_brick");
  chassis->AttachChild(deck);
  const struct {
    const char* name;
    NiPoint3 at;
  } wheels[] = {{"wheel_lf_dummy", {0.45f, 0.55f, 0}},
                {"wheel_lb_dummy", {0.45f, -0.55f, 0}},
                {"wheel_rf_dummy", {-0.45f, 0.55f, 0}},
                {"wheel_rb_dummy", {-0.45f, -0.55f, 0}}};
  for (const auto& w : wheels) Named(root, w.name, w.at);
  Named(root, "ped_frontseat", {0.0f, -0.2f, 0.5f});
  return root;
}
// The car's wheel: one disc, set on each wheel dummy of the car.
NiNode* CarWheel() {
  NiNode* root = Root("car_wheel", "");
  NiTriShape* disc = Quad({0, 0, 0}, 0.02f, 0.5f, false);
  Texture(disc, "demo_brick");
  root->AttachChild(disc);
  return root;
}
// A pickup: a small upright card in the marker's yellow.
NiNode* PickupCard(const char* name, float half) {
  NiNode* root = Root(name, "");
  NiTriShape* card = Quad({0, 0, half}, half, half, false);
  Texture(card, "demo_marker");
  root->AttachChild(card);
  return root;
}
}  // namespace

std::vector<DictionaryTextureSpec> DemoModelTextures() {
  DictionaryTextureSpec ground{"demo_ground", 16, 16}, brick{"demo_brick", 16, 16},
      window{"demo_window", 8, 8}, marker{"demo_marker", 8, 8}, ped{"demo_ped", 8, 8};
  ground.colour = 0x3C8C32FF, ground.accent = 0x6E5A3CFF;  // grass, a little earth
  brick.colour = 0xA0362AFF, brick.accent = 0xC8C0B4FF;    // bricks and mortar
  window.colour = 0x8CB4DC80;
  marker.colour = 0xF0C81EFF;
  ped.colour = 0x3250A0FF, ped.accent = 0xD2A078FF;
  return {ground, brick, window, marker, ped};
}

std::vector<DemoClothingPart> DemoClothingParts() {
  return {{"DM_Head", 0, 0xD2A078FF}, {"DM_Shirt", 1, 0xE8E4D8FF}, {"DM_BlueShirt", 1, 0x1030E0FF},
          {"tanktop", 1, 0xD2A078FF}, {"DM_Pants", 4, 0x3A3A44FF}, {"DM_Shoes", 5, 0x5A3A1EFF}};
}

std::vector<DictionaryTextureSpec> DemoClothingTextures(const DemoClothingPart& part) {
  DictionaryTextureSpec diffuse{part.name + "_d.dds", 8, 8}, normal{part.name + "_n.dds", 4, 4},
      gloss{part.name + "_s.dds", 4, 4};
  diffuse.colour = part.colour;
  normal.colour = 0x8080FFFF;
  gloss.colour = 0x202020FF;
  return {diffuse, normal, gloss};
}

std::vector<DemoModelFile> BuildDemoModelFiles() {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DemoModelFile> files = {{"demo_box.nif", Bytes(Ground())},
                                      {"demo_tower.nif", Bytes(Tower())},
                                      {"demo_shed.nif", Bytes(Shed())},
                                      {"demo_far_block.nif", Bytes(FarBlock())},
                                      {"nogo_demo_marker.nif", Bytes(Marker())},
                                      {"demo_lamp.nif", Bytes(Lamp())},
                                      {"demo_bin.nif", Bytes(Bin())},
                                      {"demo_board.nif", Bytes(NoticeBoard())},
                                      {"px2DSign.nif", Bytes(SignProxy())},
                                      {"demo_tag_wall.nif", Bytes(TagWall())},
                                      {"pxTagSML.nif", Bytes(TagSpotProxy())},
                                      {"BikeGar.nif", Bytes(GarageDoor())},
                                      {"demo_handball.nif", Bytes(Handball())},
                                      {"demo_ped.nif", Bytes(Ped())},
                                      {"bike.nif", Bytes(Bike())},
                                      {"car.nif", Bytes(Car())},
                                      {"car_wheel.nif", Bytes(CarWheel())},
                                      {"Mower.nif", Bytes(Mower())},
                                      {"demo_nerd.nif", Bytes(Ped("demo_nerd"))},
                                      {"demo_student.nif", Bytes(Ped("demo_student"))},
                                      {"demo_coin.nif", Bytes(PickupCard("demo_coin", 0.15f))},
                                      {"demo_marbles.nif", Bytes(PickupCard("demo_marbles", 0.2f))},
                                      {"demo_comic.nif", Bytes(PickupCard("demo_comic", 0.25f))}};
  for (const DemoClothingPart& part : DemoClothingParts()) {
    const Part kind = part.slot == 0   ? Part::Head
                      : part.slot == 1 ? Part::Torso
                      : part.slot == 4 ? Part::Legs
                                       : Part::Feet;
    files.push_back({part.name + ".nif", Bytes(ClothingPart(part.name, kind))});
  }
  // The record the builder loads every part through.
  files.push_back({"generic.nif", Bytes(ClothingPart("generic", Part::Head))});
  if (start) NiShutdown();
  return files;
}
