#include "app/service_report.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"

namespace {
// The body a virtual member has in one object: its entry in the object's
// virtual table. Member pointers follow the Itanium C++ ABI (every Linux
// target): a pointer and an adjustment, with the virtual flag in the
// pointer's low bit, or on ARM in the adjustment's low bit.
struct MemberPointerImage {
  uintptr_t ptr;
  ptrdiff_t adj;
};

template <class Service, class Member>
uintptr_t BodyIn(const Service& object, Member Service::*member) {
  static_assert(sizeof member == sizeof(MemberPointerImage), "Itanium member pointers");
  MemberPointerImage image;
  std::memcpy(&image, &member, sizeof image);
#if defined(__arm__) || defined(__aarch64__)
  const bool isVirtual = (image.adj & 1) != 0;
  const uintptr_t offset = image.ptr;
#else
  const bool isVirtual = (image.ptr & 1) != 0;
  const uintptr_t offset = image.ptr - 1;
#endif
  if (!isVirtual) return image.ptr;
  const uintptr_t* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(&object), sizeof table);
  return table[offset / sizeof(uintptr_t)];
}

template <class Service, class Member>
bool Provided(Member Service::*member) {
  // The service's own bodies: a plain instance of it.
  static const Service neutral{};
  return BodyIn(ServiceSlot<Service>::Get(), member) != BodyIn(neutral, member);
}
}  // namespace

std::vector<ServiceMemberState> ServiceMemberStates() {
  std::map<std::string, bool> members;
#define SERVICE_MEMBER(SERVICE, NAME, POINTER) \
  members[#SERVICE "::" #NAME] |= Provided<SERVICE>(POINTER);
#include "service_members.inc"
#undef SERVICE_MEMBER
  std::vector<ServiceMemberState> out;
  out.reserve(members.size());
  for (const auto& [name, provided] : members) out.push_back({name, provided});
  return out;
}

ServiceMemberCount CountProvidedServiceMembers() {
  const std::vector<ServiceMemberState> members = ServiceMemberStates();
  const auto provided = std::count_if(members.begin(), members.end(),
                                      [](const ServiceMemberState& m) { return m.provided; });
  return {static_cast<uint32_t>(provided), static_cast<uint32_t>(members.size())};
}
