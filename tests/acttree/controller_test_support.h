#pragma once
// A track kind for controller tests that writes what happens to it into one
// event log ("S1" started, "U1" updated, "E1" ended) and may act on its
// controller from inside its update.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "acttree/core/registry.h"
#include "act_test_support.h"

// Image: the 24-byte track part, then id (24) and the number of updates it
// keeps running (28; -1 = for ever).
class LogTrack : public Track {
 public:
  static inline std::vector<std::string> log;
  // Called on each update of the track with this id: (controller, update number from 1).
  static inline std::map<uint32_t, std::function<void(ActionController*, int)>> actions;

  LogTrack() : Track(32) {}
  uint32_t Id() const { return Image().Get<uint32_t>(24); }
  bool Start(ActionContext* c) override {
    m_context = c;
    log.push_back("S" + std::to_string(Id()));
    return true;
  }
  bool Update(float) override {
    ++m_updates;
    log.push_back("U" + std::to_string(Id()));
    auto a = actions.find(Id());
    if (a != actions.end() && m_context) a->second(m_context->Controller, m_updates);
    const int32_t life = Image().Get<int32_t>(28);
    return life < 0 || m_updates < life;
  }
  bool End() override {
    log.push_back("E" + std::to_string(Id()));
    return true;
  }

  static TrackOrCondition* Make() { return new LogTrack; }
  static void Register() {
    auto* e = new TrackRegistryEntry;
    e->Key = ComputeNameHash("LogTrack");
    e->HeapFactory = Make;
    e->ObjectSize = 32;
    gTrackRegistry.Register(e);
  }
  static std::string Joined() {
    std::string s;
    for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
    log.clear();
    return s;
  }

 private:
  ActionContext* m_context = nullptr;
  int m_updates = 0;
};

// A log-track template: id, keep-alive, start and end times, life.
inline int AddLogTrack(ActTreeWriter* w, uint32_t id, bool keepAlive, float start, float end,
                       int32_t life) {
  return w->AddRawTemplate(
      ComputeNameHash("LogTrack"), true,
      {ActPatch::U8(8, keepAlive ? 1 : 0), ActPatch::F32(12, start), ActPatch::F32(16, end),
       ActPatch::U32(24, id), ActPatch::U32(28, static_cast<uint32_t>(life))});
}
