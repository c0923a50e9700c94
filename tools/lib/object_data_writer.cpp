/*
 * Turns object records and aliases into tab-separated text with CRLF line ends, records first.
 * Fields are told apart by position alone and nothing is escaped, so the strings must not hold
 * tabs or line breaks.
 */
#include "tools/lib/object_data_writer.h"

#include <cstdio>

namespace {
// %g keeps six significant digits and drops trailing zeros: 1.0f gives "1" and 0.25f gives "0.25".
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}
}  // namespace

std::string WriteObjectData(const std::vector<ObjectDataEntry>& records,
                            const std::vector<ObjectDataAliasEntry>& aliases) {
  std::string out =
      "; model linked threshold flag weapon break1 break2 h1 h2 hit bank radius loop volume "
      "breaksound hitsound size1 size2 [attribute [pickups [drop]]]\r\n";
  for (const ObjectDataEntry& r : records) {
    // The array order is the column order announced in the comment line; the two must change
    // together.
    const std::string fields[] = {r.model,
                                  r.linked,
                                  std::to_string(r.threshold),
                                  std::to_string(r.flag),
                                  std::to_string(r.weaponOnly),
                                  r.breakEffect1,
                                  r.breakEffect2,
                                  Num(r.breakEffect1Height),
                                  Num(r.breakEffect2Height),
                                  r.hitEffect,
                                  r.soundBank,
                                  std::to_string(r.soundRadius),
                                  r.loopSound,
                                  Num(r.streamVolume),
                                  r.breakSound,
                                  r.hitSound,
                                  r.sizeClass1,
                                  r.sizeClass2};
    std::string line;
    // The tab depends on the line having text already, so the model, which comes first, must not
    // be empty.
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
    // The nesting keeps the optional fields in their places: a drop height without a pickup list
    // is left out, as it would otherwise be taken for the list.
    if (!r.attribute.empty()) {
      line += "\t" + r.attribute;
      if (!r.pickupList.empty()) {
        line += "\t" + r.pickupList;
        if (!r.dropHeight.empty()) line += "\t" + r.dropHeight;
      }
    }
    out += line + "\r\n";
  }
  // An alias line: the model, four unused fields, the model whose record it uses.
  for (const ObjectDataAliasEntry& a : aliases)
    out += a.model + "\tNone\t0\t0\t0\t" + a.target + "\r\n";
  return out;
}
