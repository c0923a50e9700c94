/*
 * Turns layout specs into fixed-size byte records. A builder starts from a zeroed vector of the
 * record's full size and writes fields at fixed offsets, so bytes it skips stay zero and the order
 * of its writes does not matter. Integers go through I16, colours through Colour and anchor names
 * through Name8; none of these checks the buffer's size, so changing an offset means checking the
 * total length too. The builders share no state, and two of them only forward to another with the
 * same layout.
 */
#include "tools/lib/hud_records_writer.h"

#include <cstring>

namespace {
// Stores the low byte first whatever the host's byte order. The unsigned cast keeps the shift free
// of sign bits: -2 becomes FE FF.
void I16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
void Colour(std::vector<uint8_t>& b, size_t at, const HudRecordColour& c) {
  b[at] = c.r;
  b[at + 1] = c.g;
  b[at + 2] = c.b;
  b[at + 3] = c.a;
}
// An 8-byte name field, cut to fit and zero-padded.
void Name8(std::vector<uint8_t>& b, size_t at, const std::string& name) {
  // A name of eight characters or more fills the field and leaves no terminator. The padding comes
  // from the zeroed buffer, not from this copy: "Center" writes six bytes and leaves two zeros.
  std::memcpy(&b[at], name.data(), name.size() < 8 ? name.size() : 8);
}
}  // namespace

// The low colour comes first here, while the health meter puts high first. Bytes 22 and 23 stay
// zero so that the names start at 24.
std::vector<uint8_t> BuildDetentionRecord(const DetentionRecordSpec& s) {
  std::vector<uint8_t> b(40, 0);
  Colour(b, 0, s.low);
  Colour(b, 4, s.high);
  I16(b, 8, s.x);
  I16(b, 10, s.y);
  I16(b, 12, s.inner);
  I16(b, 14, s.outer);
  I16(b, 16, s.startDegrees);
  I16(b, 18, s.endDegrees);
  I16(b, 20, s.segments);
  Name8(b, 24, s.anchorH);
  Name8(b, 32, s.anchorV);
  return b;
}

// Unlike the detention record, the names follow the segment count directly at 22, which makes this
// record two bytes shorter.
std::vector<uint8_t> BuildHealthMeterRecord(const HealthMeterRecordSpec& s) {
  std::vector<uint8_t> b(38, 0);
  Colour(b, 0, s.high);
  Colour(b, 4, s.low);
  I16(b, 8, s.x);
  I16(b, 10, s.y);
  I16(b, 12, s.inner);
  I16(b, 14, s.outer);
  I16(b, 16, s.startDegrees);
  I16(b, 18, s.endDegrees);
  I16(b, 20, s.segments);
  Name8(b, 22, s.anchorH);
  Name8(b, 30, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildEntityHealthRecord(const EntityHealthRecordSpec& s) {
  std::vector<uint8_t> b(30, 0);
  const float floats[5] = {s.firstRadius, s.secondRadius, s.reserved, s.rimWidth, s.height};
  // Copies the floats in the host's byte order into bytes 0 to 19, unlike the explicit low-first
  // order of the other fields.
  for (size_t i = 0; i < 5; ++i) std::memcpy(&b[4 * i], &floats[i], 4);
  Colour(b, 20, s.full);
  Colour(b, 24, s.empty);
  I16(b, 28, s.segments);
  return b;
}

std::vector<uint8_t> BuildMissionTimerRecord(const MissionTimerRecordSpec& s) {
  std::vector<uint8_t> b(32, 0);
  Colour(b, 0, s.colour);
  I16(b, 4, s.x);
  I16(b, 6, s.y);
  I16(b, 8, s.width);
  I16(b, 10, s.height);
  I16(b, 12, s.kept);
  I16(b, 14, s.segments);
  Name8(b, 16, s.anchorH);
  Name8(b, 24, s.anchorV);
  return b;
}

// Bytes 0 to 3 are left zero; the first field written is the roll time at 4.
std::vector<uint8_t> BuildMoneyRecord(const MoneyRecordSpec& s) {
  std::vector<uint8_t> b(30, 0);
  uint32_t bits = 0;
  // Copying the float's bits into an integer lets the shifts below write them low byte first on
  // any host.
  std::memcpy(&bits, &s.rollSeconds, sizeof bits);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
  I16(b, 8, s.x);
  I16(b, 10, s.y);
  I16(b, 12, s.kept);
  Name8(b, 14, s.anchorH);
  Name8(b, 22, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildGenericCounterRecord(const GenericCounterRecordSpec& s) {
  std::vector<uint8_t> b(36, 0);
  I16(b, 0, s.textX);
  I16(b, 2, s.textY);
  // Both rectangles are filled in one pass: the first takes bytes 4 to 11, the second 12 to 19.
  for (int i = 0; i < 4; ++i) {
    I16(b, 4 + 2 * i, s.rect1[i]);
    I16(b, 12 + 2 * i, s.rect2[i]);
  }
  Name8(b, 20, s.anchorH);
  Name8(b, 28, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildTimeCycleRecord(const TutorialRecordSpec& s) {
  return BuildTutorialRecord(s);
}

std::vector<uint8_t> BuildTutorialRecord(const TutorialRecordSpec& s) {
  std::vector<uint8_t> b(24, 0);
  I16(b, 0, s.x);
  I16(b, 2, s.y);
  I16(b, 4, s.width);
  I16(b, 6, s.height);
  Name8(b, 8, s.anchorH);
  Name8(b, 16, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildRacingRecord(const RacingRecordSpec& s) {
  std::vector<uint8_t> b(44, 0);
  Colour(b, 0, s.colour1);
  Colour(b, 4, s.colour2);
  // Each point is an adjacent pair of values, at 8, 12 and 16, so the rectangle can follow at 20.
  for (int i = 0; i < 3; ++i) {
    I16(b, 8 + 4 * i, s.points[i][0]);
    I16(b, 10 + 4 * i, s.points[i][1]);
  }
  for (int i = 0; i < 4; ++i) I16(b, 20 + 2 * i, s.rect[i]);
  Name8(b, 28, s.anchorH);
  Name8(b, 36, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildDiaryRecord(const DiaryRecordSpec& s) {
  std::vector<uint8_t> b(32, 0);
  I16(b, 0, s.pictureX);
  I16(b, 2, s.pictureY);
  for (int i = 0; i < 2; ++i) {
    I16(b, 4 + 4 * i, s.points[i][0]);
    I16(b, 6 + 4 * i, s.points[i][1]);
  }
  I16(b, 12, s.width);
  I16(b, 14, s.height);
  Name8(b, 16, s.anchorH);
  Name8(b, 24, s.anchorV);
  return b;
}

// The five values end at byte 13; bytes 14 and 15 stay zero before the names.
std::vector<uint8_t> BuildButtonHistoryRecord(const ButtonHistoryRecordSpec& s) {
  std::vector<uint8_t> b(32, 0);
  uint32_t bits = 0;
  std::memcpy(&bits, &s.displaySeconds, sizeof bits);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  I16(b, 4, s.x);
  I16(b, 6, s.y);
  I16(b, 8, s.iconWidth);
  I16(b, 10, s.iconHeight);
  I16(b, 12, s.spacing);
  Name8(b, 16, s.anchorH);
  Name8(b, 24, s.anchorV);
  return b;
}

// Bytes 0 to 7 and 28 to 33 are never written and stay zero, so the offsets cannot be closed up.
std::vector<uint8_t> BuildWeaponsRecord(const WeaponsRecordSpec& s) {
  std::vector<uint8_t> b(50, 0);
  I16(b, 8, s.heldX);
  I16(b, 10, s.heldY);
  I16(b, 12, s.heldWidth);
  I16(b, 14, s.heldHeight);
  I16(b, 16, s.wheelX);
  I16(b, 18, s.wheelY);
  I16(b, 20, s.wheelWidth);
  I16(b, 22, s.wheelHeight);
  I16(b, 24, s.further[0]);
  I16(b, 26, s.further[1]);
  Name8(b, 34, s.anchorH);
  Name8(b, 42, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildSocialRecord(const SocialRecordSpec& s) {
  std::vector<uint8_t> b(28, 0);
  I16(b, 0, s.width);
  I16(b, 2, s.height);
  I16(b, 4, s.x);
  I16(b, 6, s.y);
  I16(b, 8, s.pictureWidth);
  I16(b, 10, s.pictureHeight);
  Name8(b, 12, s.anchorH);
  Name8(b, 20, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildSocialErrandsRecord(const SocialErrandsRecordSpec& s) {
  std::vector<uint8_t> b(36, 0);
  Colour(b, 0, s.text);
  Colour(b, 4, s.second);
  I16(b, 8, s.textX);
  I16(b, 10, s.textY);
  I16(b, 12, s.iconX);
  I16(b, 14, s.iconY);
  I16(b, 16, s.iconWidth);
  I16(b, 18, s.iconHeight);
  Name8(b, 20, s.anchorH);
  Name8(b, 28, s.anchorV);
  return b;
}

std::vector<uint8_t> BuildTaggingMeterRecord(const SocialRecordSpec& s) {
  return BuildSocialRecord(s);
}

std::vector<uint8_t> BuildDodgeballRecord(const DodgeballRecordSpec& s) {
  std::vector<uint8_t> b(104, 0);
  for (size_t i = 0; i < 12; ++i) I16(b, 2 * i, s.values[i]);
  // Each anchor pair takes 16 bytes. The fifth starts at 24 + 16 * 4 = 88, and its second name
  // ends at 104, the record's size.
  for (size_t i = 0; i < 5; ++i) {
    Name8(b, 24 + 16 * i, s.anchors[i][0]);
    Name8(b, 24 + 16 * i + 8, s.anchors[i][1]);
  }
  return b;
}
