/*
 * Writes handling table text from plain and two-wheeler lines and looks up handling names by id.
 * WriteHandlingTable puts out a heading line, the plain lines, the '!' lines and the closing line
 * in that order, with single spaces between tokens.
 */
#include "tools/lib/handling_writer.h"

#include <cstdio>

#include "vehicles/handling_ids.h"

namespace {

// Seven significant digits without trailing zeros keep the tokens short: 1000.0f gives "1000" and
// 0.1f gives "0.1".
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.7g", static_cast<double>(v));
  return buf;
}

// Keeps just the name from each pair in the shared id list. The array follows the list's order, so
// a name's index matches its id only while the list runs in id order from 0.
#define HANDLING_WRITER_NAME(id, name) name,
const char* const kNames[] = {HANDLING_ID_LIST(HANDLING_WRITER_NAME)};
#undef HANDLING_WRITER_NAME

}  // namespace

std::string HandlingName(int id) {
  // The upper bound comes from the array itself, so it follows the list when that grows or
  // shrinks.
  if (id < 0 || id >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return {};
  return kNames[id];
}

std::string WriteHandlingTable(const std::vector<HandlingPlainLine>& plain,
                               const std::vector<HandlingBikeLine>& bikes) {
  std::string out =
      ";name mass w l h cx cy cz buoy v9 trac t11 gears top acc drive engine brake\r\n";
  for (const HandlingPlainLine& p : plain) {
    char flags[16];
    // Flags are upper-case hex without a prefix: 0x1A becomes "1A" and 0 becomes "0".
    std::snprintf(flags, sizeof(flags), "%X", p.flags);
    // Position is meaning here: the name is at index 0, so index i holds token i, from the mass at
    // 1 to value33 at 33. Adding or moving an entry shifts each one after it. The drive and engine
    // types become one-letter strings, since std::to_string would print their character codes.
    const std::string tokens[] = {p.name,
                                  Num(p.mass),
                                  Num(p.width),
                                  Num(p.length),
                                  Num(p.height),
                                  Num(p.centreOfMass[0]),
                                  Num(p.centreOfMass[1]),
                                  Num(p.centreOfMass[2]),
                                  std::to_string(p.buoyancyPercentage),
                                  Num(p.value9),
                                  Num(p.traction),
                                  Num(p.traction11),
                                  std::to_string(p.gearCount),
                                  Num(p.topSpeedKmh),
                                  Num(p.acceleration),
                                  std::string(1, p.driveType),
                                  std::string(1, p.engineType),
                                  Num(p.braking),
                                  Num(p.value18),
                                  std::to_string(p.flag19),
                                  Num(p.steeringLock),
                                  Num(p.value21),
                                  Num(p.value22),
                                  Num(p.value23),
                                  Num(p.collisionDamage),
                                  std::to_string(p.value25),
                                  Num(p.travelUpper),
                                  Num(p.travelLower),
                                  Num(p.value28),
                                  Num(p.traction29),
                                  flags,
                                  std::to_string(p.frontLight),
                                  std::to_string(p.rearLight),
                                  Num(p.value33)};
    for (size_t i = 0; i < sizeof(tokens) / sizeof(tokens[0]); ++i) {
      if (i) out += ' ';
      out += tokens[i];
    }
    out += "\r\n";
  }
  for (const HandlingBikeLine& b : bikes) {
    // The space after the mark makes it a token of its own; counting it as 0, the name is token 1
    // and the values are 2 to 23.
    out += "! " + b.name;
    for (float v : b.values) out += ' ' + Num(v);
    out += "\r\n";
  }
  out += ";the end\r\n";
  return out;
}
