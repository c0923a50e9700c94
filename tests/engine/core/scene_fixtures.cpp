/*
 * Defines the run-time type record for TestProperty, derived from NiProperty.
 */
#include "tests/engine/core/scene_fixtures.h"

NiImplementRTTI(TestProperty, NiProperty);
