#pragma once
// Writes the text of a handling table: plain lines (tokens 1-33 after the name), two-wheeler
// '!' lines (22 values), CR LF line ends and the closing ";the end" line.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HandlingPlainLine {
  std::string name;
  float mass = 1000.0f;
  float width = 2.0f, length = 4.0f, height = 1.5f;
  std::array<float, 3> centreOfMass{};
  int buoyancyPercentage = 80;
  // Scales the tyre forces of cars and bikes: at 0 no tyre takes any force.
  float value9 = 1.0f;
  float traction = 1.0f, traction11 = 0.8f;
  int gearCount = 4;
  float topSpeedKmh = 120.0f;
  float acceleration = 20.0f;  // m/s², as the file has it
  char driveType = 'R', engineType = 'P';
  float braking = 8.0f;
  float value18 = 0.5f;  // the brakes' share between the axles
  int flag19 = 0;
  float steeringLock = 35.0f;
  // The suspension's spring force level and damping: at 0 the wheels hold nothing up.
  float value21 = 1.0f, value22 = 0.1f;
  float value23 = 0.0f;
  float collisionDamage = 1.0f;
  int value25 = 0;
  float travelUpper = 0.1f, travelLower = -0.15f;
  float value28 = 0.5f, traction29 = 0.5f;  // 28: the springs' share between the axles
  uint32_t flags = 0;
  int frontLight = 0, rearLight = 0;
  float value33 = 0.0f;
};

struct HandlingBikeLine {
  std::string name;
  std::array<float, 22> values{};  // tokens 2-23
};

std::string WriteHandlingTable(const std::vector<HandlingPlainLine>& plain,
                               const std::vector<HandlingBikeLine>& bikes);
// The name of a handling id from the game's own list; empty outside 0-119.
std::string HandlingName(int id);
