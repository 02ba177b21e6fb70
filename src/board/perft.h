// perft.h - the legal move tree count, shared by the perft tool and the tests.
#pragma once

#include "types.h"

// Leaf nodes of the legal move tree of the given depth (ply is raised per
// level, as the search does, so that the key history is indexed the same way).
uint64_t Perft(Position* position, int depth);
