#pragma once
// Puts a scene graph cloned earlier back to what a new clone of its source
// would be, in place: the objects, their arrays and their render states are
// kept, only values are written. A model cloned again and again (the game's
// ambient people) then costs no allocation once its first clones are kept.
#include <utility>
#include <vector>

class NiObject;
class NiAVObject;
class NiObjectNET;
class NiNode;
class NiGeometry;
class NiProperty;
class NiExtraData;
class NiSkinInstance;

class NiCloneRestore {
 public:
  // Whether every object below `source` is of a class whose clones can be
  // put back in place (nodes, triangle shapes, the alpha and texturing
  // properties, the value extra data, skin instances), with no controllers,
  // effects or collision objects: only such a graph is worth keeping clones
  // of.
  static bool CanRestore(const NiAVObject* source);
  // `clone` as a new exact clone of `source` would be, with its property
  // states pushed down as an update of the properties from the top leaves
  // them. False when the clone's shape no longer matches the source's (a
  // child, property, extra data, material or bone added, removed or of
  // another class): it is then half written and only fit to be dropped.
  static bool Restore(const NiAVObject* source, NiAVObject* clone);

 private:
  using Pairs = std::vector<std::pair<const NiObject*, NiObject*>>;
  using Skins = std::vector<std::pair<const NiSkinInstance*, NiSkinInstance*>>;
  NiCloneRestore(Pairs& pairs, Skins& skins) : m_pairs(pairs), m_skins(skins) {}

  // Notes `clone` as the counterpart of `source`.
  void Pair(const NiObject* source, NiObject* clone);
  // Once the walk is over: false when the clone shares differently from the
  // source (an object met twice with two counterparts, or one counterpart of
  // two objects). Find works from then on.
  bool SharesAlike();
  NiObject* Find(const NiObject* source) const;

  bool ObjectNET(const NiObjectNET* source, NiObjectNET* clone);
  bool AVObject(const NiAVObject* source, NiAVObject* clone);
  bool AnyAVObject(const NiAVObject* source, NiAVObject* clone);
  bool Node(const NiNode* source, NiNode* clone);
  bool Geometry(const NiGeometry* source, NiGeometry* clone);
  bool Property(const NiProperty* source, NiProperty* clone);
  bool Extra(const NiExtraData* source, NiExtraData* clone);
  bool Skin(const NiSkinInstance* source, NiSkinInstance* clone);
  static void PushStates(NiAVObject* object, NiProperty* const* inherited);
  static bool CanRestoreObject(const NiAVObject* object);

  Pairs& m_pairs;
  Skins& m_skins;
};
