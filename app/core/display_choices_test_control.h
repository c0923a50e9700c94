#pragma once
// Test control of the display choices: the lists and adapter figure offered
// instead of the built-in ones (null gives them back).
#include "app/core/display_choices.h"

namespace display {
void SetOfferedChoices(const DisplayChoices* offered);
}  // namespace display
