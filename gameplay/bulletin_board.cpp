/*
 * Keeps the notice board's posts in one shared record, where a message's number is its place in
 * the array. Posting appends and fixes the mission number and text key, while building the display
 * list asks the story service afresh whether each mission has been passed. Numbers handed in by
 * callers go through Posted, so one past the count reads as no message. Saving stores the new
 * marks by position alone, so the same messages must be posted in the same order before a load
 * restores them.
 */
#include "gameplay/bulletin_board.h"

#include <cstring>

#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/story_service.h"

namespace {

struct Message {
  int32_t mission;
  HashID text;
  bool isNew;
};

struct State {
  HashID texture = 0;
  int32_t count = 0;
  Message messages[kBulletinCapacity] = {};
};
State g_board;

// Writes the low byte first whatever the machine's byte order or the pointer's alignment: 120
// becomes 0x78, 0, 0, 0. GetU32 reads the same order back.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Posted(int32_t message) { return message >= 0 && message < g_board.count; }

// Mission -1 needs no story lookup. A status query that fails hides the message, just as a mission
// without a success does.
bool Visible(const Message& m) {
  if (m.mission == -1) return true;
  uint16_t successes = 0;
  uint32_t flags = 0;
  return svc::Story().MissionStatus(m.mission, &successes, &flags) && successes > 0;
}

}  // namespace

void CBulletinBoard::SetupTexture(const char* name) {
  // Keyed as the texture store keys its dictionaries, without a season letter: the
  // whole name's key would find no slot for "BoardW".
  uint8_t variant = 0;
  g_board.texture = name ? CTxdStore::ParseName(name, &variant, nullptr) : 0;
}

HashID CBulletinBoard::TextureKey() { return g_board.texture; }

int32_t CBulletinBoard::AddMessage(const char* missionName, const char* textName) {
  if (g_board.count >= kBulletinCapacity) {
    plat::Log("bulletin board: full at %d messages; the post is ignored", kBulletinCapacity);
    return -1;
  }
  Message& m = g_board.messages[g_board.count];
  const HashID missionKey = missionName ? ComputeNameHash(missionName) : 0;
  m.mission = missionKey == ComputeNameHash("None") ? -1 : svc::Story().FindMission(missionKey);
  m.text = textName ? ComputeNameHash(textName) : 0;
  m.isNew = true;
  return g_board.count++;
}

// Two passes over the table keep posting order inside each group. With messages 0 and 2 new, 1 and
// 3 read and all four visible, the list is 1, 3, 0, 2 and start is 2: a place in the list, not a
// message number.
void CBulletinBoard::GetDisplayList(int32_t* list, int32_t* count, int32_t* start) {
  int32_t n = 0;
  for (int32_t i = 0; i < g_board.count; ++i)
    if (!g_board.messages[i].isNew && Visible(g_board.messages[i])) list[n++] = i;
  const int32_t read = n;
  for (int32_t i = 0; i < g_board.count; ++i)
    if (g_board.messages[i].isNew && Visible(g_board.messages[i])) list[n++] = i;
  *count = n;
  *start = n > read ? read : n - 1;
}

HashID CBulletinBoard::GetMessageText(int32_t message) {
  return Posted(message) ? g_board.messages[message].text : 0;
}

int32_t CBulletinBoard::GetMessageMission(int32_t message) {
  return Posted(message) ? g_board.messages[message].mission : -1;
}

bool CBulletinBoard::IsNew(int32_t message) {
  return Posted(message) && g_board.messages[message].isNew;
}

void CBulletinBoard::SetRead(int32_t message, bool read) {
  if (Posted(message)) g_board.messages[message].isNew = !read;
}

int32_t CBulletinBoard::MessageCount() { return g_board.count; }

void CBulletinBoard::Clear() { g_board.count = 0; }

// The marks fill bytes 12 to 51, the count sits at 52 and the reserved words run from 56 to 119.
// Clearing the section first keeps those words zero, which ReadSaveData insists on.
void CBulletinBoard::WriteSaveData(uint8_t* section) {
  std::memset(section, 0, kBulletinSectionSize);
  PutU32(section, kBulletinSectionVersion);
  PutU32(section + 4, kBulletinSectionSize);
  PutU32(section + 8, kBulletinCapacity);
  for (int32_t i = 0; i < g_board.count; ++i) section[12 + i] = g_board.messages[i].isNew ? 1 : 0;
  PutU32(section + 52, static_cast<uint32_t>(g_board.count));
}

bool CBulletinBoard::ReadSaveData(const uint8_t* section) {
  if (GetU32(section) != kBulletinSectionVersion || GetU32(section + 4) != kBulletinSectionSize ||
      GetU32(section + 8) != uint32_t(kBulletinCapacity)) {
    plat::Log("%s: header is not version 1, size 120, 40 messages; no mark restored",
              kBulletinSectionName);
    return false;
  }
  for (int32_t i = 0; i < kBulletinReservedWords; ++i)
    if (GetU32(section + 56 + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero; no mark restored", kBulletinSectionName, i);
      return false;
    }
  int32_t stored = static_cast<int32_t>(GetU32(section + 52));
  if (stored < 0 || stored > kBulletinCapacity) {
    plat::Log("%s: stored count %d held to 0..%d", kBulletinSectionName, stored, kBulletinCapacity);
    stored = stored < 0 ? 0 : kBulletinCapacity;
  }
  // All checks come before this first write, so a refused section leaves the board as it was. The
  // live count is not restored. AddMessage marks its record new, so a post made after this loses
  // the restored mark.
  for (int32_t i = 0; i < stored; ++i) g_board.messages[i].isNew = section[12 + i] != 0;
  return true;
}

// Mixes each value byte by byte in the FNV-1a manner. Records past the count are left out, so what
// a cleared board held before does not alter the hash.
uint64_t CBulletinBoard::HashState(uint64_t hash) {
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(g_board.texture);
  mix(static_cast<uint32_t>(g_board.count));
  for (int32_t i = 0; i < g_board.count; ++i) {
    const Message& m = g_board.messages[i];
    mix(static_cast<uint32_t>(m.mission));
    mix(m.text);
    mix(m.isNew ? 1u : 0u);
  }
  return hash;
}

void ResetBulletinBoardState() { g_board = State{}; }
