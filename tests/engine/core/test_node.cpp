#include "tests/engine/core/test_node.h"

NiImplementRTTI(TestNode, NiObjectNET);
NiClassRecord TestVertWeights::ms_RTTI("NiVertWeightsExtraData", &NiExtraData::ms_RTTI);
