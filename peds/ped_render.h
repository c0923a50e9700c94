#pragma once
// The socket a ped's drawing looks for on a held model and what hangs on it.
#include <cstdint>

struct AM_RenObj;

// The first of the model and its attached models whose socket table has the
// name: that model and the socket's index; false for no name, no model or no
// such socket.
bool FindModelSocket(const char* name, AM_RenObj* model, AM_RenObj** owner, int32_t* socket);
