// How a sequence reaches a scene graph (binding its items to controllers,
// the shared multi-target transform controller, the items of older files),
// and its record, comparison and clone.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_property.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

namespace {

// LoadFromStream changes what it reads at each of these versions, and the lowest bound also
// decides whether ConvertOldItems runs after linking.
constexpr uint32_t kV10_1_0_104 = NiStream::GetVersion(10, 1, 0, 104);
constexpr uint32_t kV10_1_0_107 = NiStream::GetVersion(10, 1, 0, 107);
constexpr uint32_t kV10_1_0_111 = NiStream::GetVersion(10, 1, 0, 111);
constexpr uint32_t kV10_1_0_113 = NiStream::GetVersion(10, 1, 0, 113);
constexpr uint32_t kV10_3_0_1 = NiStream::GetVersion(10, 3, 0, 1);
constexpr uint32_t kV20_1_0_0 = NiStream::GetVersion(20, 1, 0, 0);
constexpr uint32_t kV20_3_0_8 = NiStream::GetVersion(20, 3, 0, 8);
// Stands for a tag part without text in a pooled record; FinishLoadedItems gives that part a null
// name instead of looking the offset up.
constexpr uint32_t kNoOffset = 0xFFFFFFFF;
constexpr const char* kTransformController = "NiTransformController";
// Each part of an older file's target text.
constexpr size_t kMaxTargetPart = 259;

// Null never matches here, not even another null, which is why SameId has to treat two absent ids
// as a case of its own.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const char* ClassNameOf(const NiObject* o) { return o->GetClassRecord()->GetName(); }

// Puts a controller directly after the manager in the root's list, so the
// manager always runs before the controllers it drives.
void MoveAfterManager(NiAVObject* root, NiTimeController* controller,
                      NiControllerManager* manager) {
  // The splice below writes the manager's own next link, so the manager must sit in this root's
  // list; otherwise the controller would end up in another object's list.
  if (!manager || controller == manager || manager->GetTarget() != root) return;
  // Keeps the controller alive while it is out of the list, where the list's reference may have
  // been the last one.
  NiPointer<NiTimeController> hold(controller);
  root->RemoveController(controller);
  // The controller takes over the manager's successor before that link is overwritten, or the rest
  // of the list would be lost. With M, A, B and B to be moved, removal leaves M, A and the two
  // writes give M, B, A.
  controller->SetNext(manager->GetNext());
  manager->SetNext(controller);
}

// Both ids absent, or both present and equal.
bool SameId(const char* a, const char* b) { return (!a && !b) || SameText(a, b); }

// Returns the first controller whose class name and id both match exactly. Controllers of other
// kinds are passed over, and a null type finds nothing.
NiInterpController* FindController(NiObjectNET* target, const NiFixedString& type,
                                   const NiFixedString& id) {
  for (NiTimeController* c = target->GetControllers(); c; c = c->GetNext()) {
    auto* ic = NiDynamicCast<NiInterpController>(c);
    if (ic && SameText(ClassNameOf(c), type.c_str()) && SameId(ic->GetControllerID(), id.c_str()))
      return ic;
  }
  return nullptr;
}

// Scene objects are not counted by what binds to them: only those under the
// root live as long as the controllers driving them.
bool InSubtree(const NiAVObject* object, const NiAVObject* root) {
  // The step limit ends the walk if the parent links ever form a loop; the object then counts as
  // outside. The root counts as being under itself.
  uint32_t steps = 0;
  for (const NiAVObject* o = object; o && steps < 100000; o = o->GetParent(), ++steps)
    if (o == root) return true;
  return false;
}

// The palette's object of that name when it lies under the root.
NiAVObject* FindUnder(NiAVObjectPalette* palette, const NiFixedString& name, NiAVObject* root) {
  NiAVObject* object = name.Exists() ? palette->GetAVObject(name.c_str()) : nullptr;
  return object && InSubtree(object, root) ? object : nullptr;
}

// Only the presence of an entry in the process map matters; the flag stored with it is not looked
// at. Null is accepted, so callers can pass empty members.
void ProcessOnce(NiObject* object, NiCloningContext& context) {
  bool done = false;
  if (object && !context.m_processMap.GetAt(object, done)) object->ProcessClone(context);
}

// Gives the clone when the map has one and otherwise the original, so a reference to something
// that was not cloned stays as it was. The cast relies on a clone having its original's type.
template <class T>
T* Mapped(T* object, NiCloningContext& context) {
  NiObject* clone = nullptr;
  if (object && context.m_cloneMap.GetAt(object, clone) && clone) return static_cast<T*>(clone);
  return object;
}

}  // namespace

// --- Items ---

int32_t NiControllerSequence::AddInterpolator(NiInterpolator* interpolator, const ItemTag& tag) {
  // A slot without an interpolator counts as free even when its controller is set, so holes are
  // filled before the arrays grow. With 12 full slots and a grow-by of 12, the new item gets index
  // 12 and the arrays grow to 24.
  uint32_t index = 0;
  while (index < m_kItems.size() && m_kItems[index].m_spInterpolator) ++index;
  if (index == m_kItems.size()) {
    if (m_uiArrayGrowBy == 0) return -1;
    GrowArrays(m_kItems.size() + m_uiArrayGrowBy);
  }
  // Resetting the slot drops any controller, blend pointer and blend index left by an earlier
  // occupant. Callers must therefore set the controller after this call, as AddItemsFromController
  // does.
  m_kItems[index] = ControlledItem();
  m_kItems[index].m_spInterpolator = interpolator;
  m_kTags[index] = tag;
  return int32_t(index);
}

// The blend pointer is not counted, so it must be cleared along with the controller that is
// released. Interpolators and tags stay, and the null blend is what lets BindInterpolators take up
// the item again.
void NiControllerSequence::ReleaseControllers() {
  for (ControlledItem& item : m_kItems) {
    item.m_spInterpCtlr = nullptr;
    item.m_pkBlendInterp = nullptr;
  }
}

// Binds the transform items to one controller on the root, which is made on first need and shared
// by later sequences. Returns true only when it was created here, so that the caller refreshes the
// update flags; items it cannot place keep a null blend and fall through to the caller's own loop.
bool NiControllerSequence::SetUpMultiTargetController(NiAVObject* root,
                                                      NiAVObjectPalette* palette) {
  bool changed = false;
  auto* multi = static_cast<NiMultiTargetTransformController*>(
      root->GetController(&NiMultiTargetTransformController::ms_RTTI));
  const bool cumulative = m_pkOwner && m_pkOwner->GetCumulative();
  if (!multi) {
    // One target per transform tag is an upper limit, since items naming the same object share a
    // slot. The cap is there because the target count is a 16-bit value.
    uint32_t count = 0;
    for (const ItemTag& tag : m_kTags)
      if (tag.m_kCtlrType.Exists() &&
          strcasecmp(tag.m_kCtlrType.c_str(), kTransformController) == 0)
        ++count;
    if (count > 0xFFFF) count = 0xFFFF;
    if (count == 0) return false;
    multi = new NiMultiTargetTransformController;
    multi->SetTargetCount(uint16_t(count));
    multi->SetTarget(root);
    multi->SetManagerControlled(true);
    MoveAfterManager(root, multi, m_pkOwner);
    changed = true;
  }
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    ControlledItem& item = m_kItems[i];
    const ItemTag& tag = m_kTags[i];
    // An item that already has a blend is bound, so binding the same sequence again does not set
    // it up twice.
    if (!item.m_spInterpolator || item.m_pkBlendInterp) continue;
    if (!SameText(tag.m_kCtlrType.c_str(), kTransformController)) continue;
    NiAVObject* object = FindUnder(palette, tag.m_kAVObjectName, root);
    // Under a cumulative manager the accumulation root needs a blend made with the accumulate
    // flag. The blends made here have it off, so this object is left to the loop in
    // BindInterpolators.
    if (!object || (object == m_pkAccumRoot && cumulative)) continue;
    uint16_t slot = NiInterpController::INVALID_INDEX;
    // An object that another item or sequence already put in the table keeps its slot, so that
    // they all meet in the same blend. AddTarget is called only when no slot holds it.
    for (uint16_t s = 0; s < multi->GetInterpolatorCount(); ++s)
      if (multi->GetTargetAt(s) == object) slot = s;
    if (slot == NiInterpController::INVALID_INDEX) slot = multi->AddTarget(object);
    if (slot == NiInterpController::INVALID_INDEX) continue;
    // The shared controller takes over this object, so its own transform controller goes;
    // otherwise both would drive the same transform.
    if (NiTimeController* own = object->GetController(&NiTransformController::ms_RTTI))
      object->RemoveController(own);
    NiBlendInterpolator* blend = multi->MakeBlendInterpolator(slot, true, false, 0.0f, 2);
    blend->SetManagerControlled(true);
    item.m_spInterpCtlr = multi;
    item.m_pkBlendInterp = blend;
  }
  return changed;
}

// Works in two passes: the shared controller takes the transform items, then each remaining item
// finds or attaches a controller of its own. Items that cannot be placed are logged and do not
// make the result false. The final sort reorders the items, so an index from AddInterpolator is
// not valid after this call.
bool NiControllerSequence::BindInterpolators(NiAVObject* root) {
  if (!root) return true;
  NiPointer<NiAVObjectPalette> ownPalette;
  NiAVObjectPalette* palette = m_pkOwner ? m_pkOwner->GetObjectPalette() : nullptr;
  // Without a palette from the owner, one is built for this call and held by ownPalette until
  // return.
  if (!palette) palette = ownPalette = new NiDefaultAVObjectPalette(root);
  // Must come before the multi-target set-up, which compares objects with the accumulation root. A
  // name that is not found under the root sets it to null.
  if (m_kAccumRootName.Exists()) m_pkAccumRoot = FindUnder(palette, m_kAccumRootName, root);
  bool changed = SetUpMultiTargetController(root, palette);
  bool ok = true;
  std::vector<std::string> missing;
  for (uint32_t i = 0; i < m_kItems.size() && ok; ++i) {
    ControlledItem& item = m_kItems[i];
    const ItemTag& tag = m_kTags[i];
    if (!item.m_spInterpolator || item.m_pkBlendInterp) continue;
    // An item whose BindTargets returns false is passed over without being reported as missing.
    if (!item.m_spInterpolator->BindTargets(palette)) continue;
    NiAVObject* object = FindUnder(palette, tag.m_kAVObjectName, root);
    if (!object) {
      missing.emplace_back(tag.m_kAVObjectName.Exists() ? tag.m_kAVObjectName.c_str() : "(none)");
      continue;
    }
    // The first property of the exact class named in the tag becomes the target; if there is none,
    // the scene object itself stays the target.
    NiObjectNET* target = object;
    if (tag.m_kPropertyType.Exists())
      for (uint32_t p = 0; p < object->GetPropertyCount(); ++p) {
        NiProperty* property = object->GetPropertyAt(p);
        if (property && SameText(ClassNameOf(property), tag.m_kPropertyType.c_str())) {
          target = property;
          break;
        }
      }
    // A controller already on the target wins over the item's own. That is how several sequences
    // come to share one controller: the first attaches its own, and the next ones find it here.
    NiInterpController* controller = FindController(target, tag.m_kCtlrType, tag.m_kCtlrID);
    if (!controller) {
      controller = item.m_spInterpCtlr;
      // A multi-target controller serves only the root it sits on; a file
      // naming another one as an item's own would move it between objects.
      if (controller && controller->IsKindOf(&NiMultiTargetTransformController::ms_RTTI))
        controller = nullptr;
      if (!controller) {
        missing.emplace_back(tag.m_kAVObjectName.c_str());
        continue;
      }
      controller->SetTarget(target);
      changed = true;
      if (target == root) MoveAfterManager(root, controller, m_pkOwner);
    }
    const uint16_t index = controller->GetInterpolatorIndex(tag.m_kInterpolatorID.c_str());
    if (index == NiInterpController::INVALID_INDEX) {
      missing.emplace_back(tag.m_kAVObjectName.c_str());
      continue;
    }
    auto* blend = NiDynamicCast<NiBlendInterpolator>(controller->GetInterpolator(index));
    // A blend already in the slot is reused, so sequences animating the same value mix in it.
    // Otherwise the new blend replaces the slot's interpolator, and the next sequence to bind
    // finds it.
    if (!blend) {
      const bool accumulate = target == m_pkAccumRoot && m_pkOwner && m_pkOwner->GetCumulative();
      blend = controller->MakeBlendInterpolator(index, true, accumulate, 0.0f, 2);
      if (!blend) {
        plat::Log("animation: sequence '%s': controller %s made no blend; binding stopped",
                  m_kName.Exists() ? m_kName.c_str() : "", ClassNameOf(controller));
        // Items bound before this one stay bound, and the log, flag update and sort below still
        // run.
        ok = false;
        break;
      }
      controller->SetInterpolator(blend, index);
    }
    controller->SetManagerControlled(true);
    item.m_spInterpCtlr = controller;
    item.m_pkBlendInterp = blend;
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += (names.empty() ? "" : ", ") + n;
    plat::Log("animation: sequence '%s': %u item(s) not bound (%s)",
              m_kName.Exists() ? m_kName.c_str() : "", uint32_t(missing.size()), names.c_str());
  }
  // A newly attached controller changes what the tree has to update, so the flags are worked out
  // again. The two locals only receive results that are not needed here.
  if (changed) {
    bool selective = false, rigid = false;
    root->SetSelectiveUpdateFlags(selective, true, rigid);
  }
  SortItems();
  return ok;
}

// Orders items by blend address so that those sharing a blend are adjacent, with ties keeping
// their order. Items and tags are matched by index alone, so both arrays must go through the same
// permutation.
void NiControllerSequence::SortItems() {
  const uint32_t n = m_kItems.size();
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    // Blends are separate allocations, and std::less gives a consistent order for unrelated
    // pointers where a plain comparison need not.
    return std::less<const void*>()(m_kItems[a].m_pkBlendInterp, m_kItems[b].m_pkBlendInterp);
  });
  // The new order is built aside because moving in place would overwrite entries still to be read.
  // With the order 2, 0, 1, writing slot 0 first would destroy the item that slot 1 needs.
  std::vector<ControlledItem> items(n);
  std::vector<ItemTag> tags(n);
  for (uint32_t i = 0; i < n; ++i) {
    items[i] = std::move(m_kItems[order[i]]);
    tags[i] = std::move(m_kTags[order[i]]);
  }
  for (uint32_t i = 0; i < n; ++i) {
    m_kItems[i] = std::move(items[i]);
    m_kTags[i] = std::move(tags[i]);
  }
}

bool NiControllerSequence::LoadSequencesFromFile(
    const char* path, NiVector<NiPointer<NiControllerSequence>>& sequences) {
  NiStream stream;
  if (!path || !stream.Load(path)) return false;
  // Cleared only after a successful load, so a null path or a failed load leaves the caller's
  // array untouched. The counted pointers keep the sequences alive once the local stream is gone.
  sequences.clear();
  for (uint32_t i = 0; i < stream.GetObjectCount(); ++i)
    if (NiControllerSequence* s = CastStreamObject(stream, i)) sequences.push_back(s);
  return true;
}

NiControllerSequence* NiControllerSequence::CastStreamObject(const NiStream& stream,
                                                             uint32_t index) {
  return NiDynamicCast<NiControllerSequence>(stream.GetObjectAt(index));
}

// --- Older files ---

bool NiControllerSequence::AddItemsFromController(const char* targetText,
                                                  NiInterpController* controller) {
  // Only the first two newlines split the text; later ones stay in the third part.
  // "Door\nPROP\nNiAlphaProperty" names the object Door and the property type NiAlphaProperty,
  // while without PROP in the middle the third part is ignored. Null text gives three empty parts.
  std::string parts[3];
  uint32_t part = 0;
  for (const char* c = targetText ? targetText : ""; *c; ++c) {
    if (*c == '\n' && part < 2) {
      ++part;
      continue;
    }
    // Characters beyond the limit are dropped one by one, so an overlong part is cut while the
    // parts after it are still read.
    if (parts[part].size() < kMaxTargetPart) parts[part] += *c;
  }
  for (uint16_t i = 0; i < controller->GetInterpolatorCount(); ++i) {
    ItemTag tag;
    tag.m_kAVObjectName = parts[0].c_str();
    if (parts[1] == "PROP") tag.m_kPropertyType = parts[2].c_str();
    tag.m_kCtlrType = ClassNameOf(controller);
    tag.m_kCtlrID = controller->GetControllerID();
    tag.m_kInterpolatorID = controller->GetInterpolatorID(i);
    const int32_t index = AddInterpolator(controller->GetInterpolator(i), tag);
    // Items added before the arrays filled up are kept.
    if (index < 0) return false;
    // Set after the add, which resets the slot. BindInterpolators falls back on this controller
    // when the target has none that matches.
    m_kItems[uint32_t(index)].m_spInterpCtlr = controller;
  }
  return true;
}

// Before this runs, an older file's item holds a target text in its object name and a whole
// controller; afterwards there is one item per interpolator, with a full tag. The key range
// becomes the union of the controllers' ranges: 0 to 2 and 1 to 5 give 0 to 5.
void NiControllerSequence::ConvertOldItems() {
  m_fBeginKeyTime = FLT_MAX;
  m_fEndKeyTime = -FLT_MAX;
  for (const ControlledItem& item : m_kItems)
    if (NiInterpController* c = item.m_spInterpCtlr) {
      m_fBeginKeyTime = std::min(m_fBeginKeyTime, c->GetBeginKeyTime());
      m_fEndKeyTime = std::max(m_fEndKeyTime, c->GetEndKeyTime());
    }
  // With no controllers the range would still hold its inverted starting values, so it becomes 0
  // to 0.
  if (m_fBeginKeyTime == FLT_MAX && m_fEndKeyTime == -FLT_MAX) m_fBeginKeyTime = m_fEndKeyTime = 0;
  // Texts and controllers are copied out first because AddInterpolator refills the same arrays
  // from the start. The counted pointers keep the controllers alive while the items are empty.
  const uint32_t n = m_kItems.size();
  std::vector<std::string> targets(n);
  std::vector<NiPointer<NiInterpController>> controllers(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (m_kTags[i].m_kAVObjectName.Exists()) targets[i] = m_kTags[i].m_kAVObjectName.c_str();
    controllers[i] = m_kItems[i].m_spInterpCtlr;
    m_kTags[i] = ItemTag();
    m_kItems[i] = ControlledItem();
  }
  bool first = true;
  for (uint32_t k = 0; k < n; ++k) {
    NiInterpController* c = controllers[k];
    if (!c) continue;
    // The first controller sets the cycle type and frequency for the sequence, with REVERSE turned
    // into LOOP, and the loop then imposes both on the controllers so that they agree with it.
    if (first) {
      const uint32_t cycle = c->GetCycleType();
      m_uiCycleType = cycle == REVERSE ? LOOP : cycle;
      m_fFrequency = c->GetFrequency();
      first = false;
    }
    c->SetCycleType(NiTimeController::CycleType(m_uiCycleType & 3));
    c->SetPlayBackwards(false);
    c->SetFrequency(m_fFrequency);
    if (!AddItemsFromController(targets[k].c_str(), c)) {
      plat::Log("animation: sequence '%s': too many items in an older file; the rest dropped",
                m_kName.Exists() ? m_kName.c_str() : "");
      return;
    }
  }
}

// May run more than once: the first call drops the palette, empties the offsets and zeroes the
// version, so a later one finds nothing to do.
void NiControllerSequence::FinishLoadedItems() {
  if (m_spStringPalette) {
    // Each tag owns five offsets in a row, tag 2 those at 10 to 14. The second test stops at the
    // last tag whose five are all present.
    for (uint32_t i = 0; i < m_kTags.size() && (i + 1) * 5 <= m_kTagOffsets.size(); ++i) {
      NiFixedString* slots[5] = {&m_kTags[i].m_kAVObjectName, &m_kTags[i].m_kPropertyType,
                                 &m_kTags[i].m_kCtlrType, &m_kTags[i].m_kCtlrID,
                                 &m_kTags[i].m_kInterpolatorID};
      for (uint32_t s = 0; s < 5; ++s) {
        const uint32_t offset = m_kTagOffsets[i * 5 + s];
        *slots[s] = offset == kNoOffset ? nullptr : m_spStringPalette->GetString(offset);
      }
    }
    m_spStringPalette = nullptr;
  }
  m_kTagOffsets.clear();
  if (m_uiLoadVersion && m_uiLoadVersion < kV10_1_0_104) ConvertOldItems();
  m_uiLoadVersion = 0;
}

// --- Records ---

void NiControllerSequence::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  const uint32_t version = stream.GetFileVersion();
  m_uiLoadVersion = version;
  stream.LoadFixedString(m_kName);
  uint32_t count = 0;
  if (version < kV10_1_0_104) {
    stream.LoadFixedString(m_kAccumRootName);
    // Link ids read here are taken back in LinkFromStream in the same order: text keys first, then
    // one controller per item. A read added or moved on one side has to be matched on the other.
    stream.ReadLinkID();  // text keys
    stream.LoadValue(count);
    // A count the stream rejects becomes zero, so the arrays are never sized from it.
    if (!stream.CheckCount(count, 8)) count = 0;
    // Older records have no grow-by value, yet ConvertOldItems needs room to grow, since one
    // controller can yield several items.
    m_uiArrayGrowBy = 12;
    GrowArrays(count);
    for (uint32_t i = 0; i < count; ++i) {
      stream.LoadFixedString(m_kTags[i].m_kAVObjectName);
      stream.ReadLinkID();  // controller
    }
    // The older record ends here. ConvertOldItems supplies the key range, cycle type and frequency
    // later, and the weight keeps its default.
    return;
  }
  stream.LoadValue(count);
  stream.LoadValue(m_uiArrayGrowBy);
  if (!stream.CheckCount(count, 8)) count = 0;
  GrowArrays(count);
  // Within this range, both ends included, tags are stored as offsets into a string palette; on
  // either side of it the names are in the record itself.
  const bool pooled = version >= kV10_1_0_113 && version <= kV20_1_0_0;
  if (pooled) m_kTagOffsets.resize(count * 5);
  for (uint32_t i = 0; i < count; ++i) {
    ControlledItem& item = m_kItems[i];
    item.m_spInterpolator = NiDynamicCast<NiInterpolator>(stream.ReadLinkedObject());
    item.m_spInterpCtlr = NiDynamicCast<NiInterpController>(stream.ReadLinkedObject());
    // This link and 16-bit value are read only to move past them; skipping the reads would shift
    // every later field.
    if (version < kV10_1_0_111) {
      (void)stream.ReadLinkedObject();
      uint16_t dropped = 0;
      stream.LoadValue(dropped);
    }
    ItemTag& tag = m_kTags[i];
    // The palette link stored with each item is read and discarded; the names come from the
    // palette linked at the end of the record.
    if (pooled) {
      (void)stream.ReadLinkedObject();
      for (uint32_t s = 0; s < 5; ++s) stream.LoadValue(m_kTagOffsets[i * 5 + s]);
    } else {
      stream.LoadFixedString(tag.m_kAVObjectName);
      stream.LoadFixedString(tag.m_kPropertyType);
      stream.LoadFixedString(tag.m_kCtlrType);
      stream.LoadFixedString(tag.m_kCtlrID);
      stream.LoadFixedString(tag.m_kInterpolatorID);
    }
  }
  stream.LoadValue(m_fWeight);
  stream.ReadLinkID();  // text keys
  stream.LoadValue(m_uiCycleType);
  stream.LoadValue(m_fFrequency);
  if (version < kV10_3_0_1) {
    float dropped = 0;
    stream.LoadValue(dropped);
  }
  stream.LoadValue(m_fBeginKeyTime);
  stream.LoadValue(m_fEndKeyTime);
  if (version < kV10_1_0_107) {
    uint8_t dropped = 0;
    stream.LoadValue(dropped);
  }
  stream.ReadLinkID();  // owner
  stream.LoadFixedString(m_kAccumRootName);
  if (version >= kV20_3_0_8) stream.LoadValue(m_uiPreserved);
  if (pooled) {
    NiObject* palette = stream.ReadLinkedObject();
    m_spStringPalette = NiDynamicCast<NiStringPalette>(palette);
    if (palette && !m_spStringPalette)
      plat::Log("animation: sequence '%s': its string palette is a %s; names left empty",
                m_kName.Exists() ? m_kName.c_str() : "", ClassNameOf(palette));
  }
}

void NiControllerSequence::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  // Takes the ids in the order LoadFromStream read them. Interpolators do not appear here because
  // ReadLinkedObject already delivered them.
  m_spTextKeys = NiDynamicCast<NiTextKeyExtraData>(stream.GetObjectFromLinkID());
  if (m_uiLoadVersion < kV10_1_0_104) {
    for (ControlledItem& item : m_kItems)
      item.m_spInterpCtlr = NiDynamicCast<NiInterpController>(stream.GetObjectFromLinkID());
    return;
  }
  // The owner is the manager that adds the sequence when it links; a file's
  // own word for it could leave a pointer to a manager that never held it.
  (void)stream.GetObjectFromLinkID();
}

void NiControllerSequence::PostLinkFromStream(NiStream& stream) {
  NiObject::PostLinkFromStream(stream);
  FinishLoadedItems();
}

// Registers the strings and objects that SaveToStream refers to, except the owner, so saving a
// sequence does not by itself pull in its manager.
bool NiControllerSequence::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    if (m_kItems[i].m_spInterpolator) m_kItems[i].m_spInterpolator->RegisterForSave(stream);
    if (m_kItems[i].m_spInterpCtlr) m_kItems[i].m_spInterpCtlr->RegisterForSave(stream);
    const ItemTag& tag = m_kTags[i];
    stream.RegisterFixedString(tag.m_kAVObjectName);
    stream.RegisterFixedString(tag.m_kPropertyType);
    stream.RegisterFixedString(tag.m_kCtlrType);
    stream.RegisterFixedString(tag.m_kCtlrID);
    stream.RegisterFixedString(tag.m_kInterpolatorID);
  }
  if (m_spTextKeys) m_spTextKeys->RegisterForSave(stream);
  stream.RegisterFixedString(m_kName);
  stream.RegisterFixedString(m_kAccumRootName);
  return true;
}

void NiControllerSequence::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveFixedString(m_kName);
  stream.SaveValue(m_kItems.size());
  stream.SaveValue(m_uiArrayGrowBy);
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    stream.SaveLinkID(m_kItems[i].m_spInterpolator);
    stream.SaveLinkID(m_kItems[i].m_spInterpCtlr);
    const ItemTag& tag = m_kTags[i];
    stream.SaveFixedString(tag.m_kAVObjectName);
    stream.SaveFixedString(tag.m_kPropertyType);
    stream.SaveFixedString(tag.m_kCtlrType);
    stream.SaveFixedString(tag.m_kCtlrID);
    stream.SaveFixedString(tag.m_kInterpolatorID);
  }
  stream.SaveValue(m_fWeight);
  stream.SaveLinkID(m_spTextKeys);
  stream.SaveValue(m_uiCycleType);
  stream.SaveValue(m_fFrequency);
  stream.SaveValue(m_fBeginKeyTime);
  stream.SaveValue(m_fEndKeyTime);
  stream.SaveLinkID(m_pkOwner);
  stream.SaveFixedString(m_kAccumRootName);
  stream.SaveValue(m_uiPreserved);
}

// Compares the stored data and leaves out playing state, owner and callbacks. Items are compared
// index by index, so the same items in another order count as different.
bool NiControllerSequence::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiControllerSequence*>(other);
  auto bothEqual = [](const NiObject* a, const NiObject* b) {
    return (!a && !b) || (a && b && a->IsEqualTo(b));
  };
  // Fixed strings are pooled, so equal text has the same address and comparing pointers is enough.
  if (m_kName.c_str() != o->m_kName.c_str() || m_kItems.size() != o->m_kItems.size() ||
      m_uiArrayGrowBy != o->m_uiArrayGrowBy)
    return false;
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    if (!bothEqual(m_kItems[i].m_spInterpolator, o->m_kItems[i].m_spInterpolator) ||
        !bothEqual(m_kItems[i].m_spInterpCtlr, o->m_kItems[i].m_spInterpCtlr))
      return false;
    const ItemTag &a = m_kTags[i], &b = o->m_kTags[i];
    if (a.m_kAVObjectName.c_str() != b.m_kAVObjectName.c_str() ||
        a.m_kPropertyType.c_str() != b.m_kPropertyType.c_str() ||
        a.m_kCtlrType.c_str() != b.m_kCtlrType.c_str() ||
        a.m_kCtlrID.c_str() != b.m_kCtlrID.c_str() ||
        a.m_kInterpolatorID.c_str() != b.m_kInterpolatorID.c_str())
      return false;
  }
  return m_fWeight == o->m_fWeight && bothEqual(m_spTextKeys, o->m_spTextKeys) &&
         m_uiCycleType == o->m_uiCycleType && m_fFrequency == o->m_fFrequency &&
         m_fBeginKeyTime == o->m_fBeginKeyTime && m_fEndKeyTime == o->m_fEndKeyTime &&
         bothEqual(m_spStringPalette, o->m_spStringPalette) &&
         m_kAccumRootName.c_str() == o->m_kAccumRootName.c_str() &&
         m_uiPreserved == o->m_uiPreserved;
}

// --- Clones ---

NiObject* NiControllerSequence::CreateClone(NiCloningContext& context) {
  // Playing state, times and callbacks are not copied here, so the new sequence starts out
  // inactive with its times unset.
  auto* clone = new NiControllerSequence;
  CopyMembers(clone, context);
  clone->m_kName = m_kName;
  clone->m_uiArrayGrowBy = m_uiArrayGrowBy;
  clone->GrowArrays(m_kItems.size());
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    const ControlledItem& from = m_kItems[i];
    ControlledItem& to = clone->m_kItems[i];
    clone->m_kTags[i] = m_kTags[i];
    if (from.m_spInterpolator)
      to.m_spInterpolator =
          static_cast<NiInterpolator*>(from.m_spInterpolator->GetOrCreateClone(context));
    // An owned sequence is bound to controllers that belong to the scene, so the original pointers
    // are only copied and ProcessClone swaps them once the clones exist. Without an owner the
    // controllers belong to the items and are cloned with them.
    if (m_pkOwner) {
      to.m_ucBlendIdx = from.m_ucBlendIdx;
      to.m_spInterpCtlr = from.m_spInterpCtlr;
      to.m_pkBlendInterp = from.m_pkBlendInterp;
    } else if (from.m_spInterpCtlr) {
      to.m_spInterpCtlr =
          static_cast<NiInterpController*>(from.m_spInterpCtlr->GetOrCreateClone(context));
    }
  }
  clone->m_fWeight = m_fWeight;
  // The text keys are shared between the original and the clone.
  clone->m_spTextKeys = m_spTextKeys;
  clone->m_uiCycleType = m_uiCycleType;
  clone->m_fFrequency = m_fFrequency;
  clone->m_fBeginKeyTime = m_fBeginKeyTime;
  clone->m_fEndKeyTime = m_fEndKeyTime;
  clone->m_kAccumRootName = m_kAccumRootName;
  clone->m_uiPreserved = m_uiPreserved;
  clone->m_pkOwner = m_pkOwner;
  clone->m_pkPartnerSequence = m_pkPartnerSequence;
  clone->m_pkAccumRoot = m_pkAccumRoot;
  return clone;
}

// Second pass of cloning, run when the map can tell which objects were copied. It turns the
// original pointers left by CreateClone into their clones; what was not cloned is still shared
// with the original, except the owner, which becomes null.
void NiControllerSequence::ProcessClone(NiCloningContext& context) {
  NiObject::ProcessClone(context);
  NiObject* made = nullptr;
  // Nothing is patched if this sequence was not cloned or is mapped to itself.
  if (!context.m_cloneMap.GetAt(this, made) || made == this) return;
  auto* clone = static_cast<NiControllerSequence*>(made);
  for (uint32_t i = 0; i < m_kItems.size(); ++i) {
    ControlledItem& from = m_kItems[i];
    ControlledItem& to = clone->m_kItems[i];
    // CreateClone already gave an unowned sequence its own interpolators and controllers, so they
    // only need their own second pass.
    if (!m_pkOwner) {
      ProcessOnce(from.m_spInterpolator, context);
      ProcessOnce(from.m_spInterpCtlr, context);
      continue;
    }
    if (clone->m_eState == INACTIVE)
      ProcessOnce(from.m_spInterpolator, context);
    else
      to.m_spInterpolator = Mapped(from.m_spInterpolator.Get(), context);
    to.m_spInterpCtlr = Mapped(from.m_spInterpCtlr.Get(), context);
    to.m_pkBlendInterp = Mapped(from.m_pkBlendInterp, context);
  }
  // An owner left behind would not hold the clone, and could die before it.
  NiObject* owner = nullptr;
  clone->m_pkOwner = m_pkOwner && context.m_cloneMap.GetAt(m_pkOwner, owner)
                         ? static_cast<NiControllerManager*>(owner)
                         : nullptr;
  clone->m_pkPartnerSequence = Mapped(m_pkPartnerSequence, context);
  clone->m_pkAccumRoot = Mapped(m_pkAccumRoot, context);
}
