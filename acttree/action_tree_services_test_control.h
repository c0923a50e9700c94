#pragma once
// Test control of the attribute-set stand-in: the record FindButes gives for
// that path and type. The caller keeps it alive; ResetButesState forgets them
// all.
#include "acttree/action_tree_services.h"

void InterimAddButes(const HashIDPath& path, HashID typeKey, void* record);
