// Stands in for the save block's distribution until it is built: records
// each hand-over.
#pragma once

void DistributeSaveBlock(const void* block);
