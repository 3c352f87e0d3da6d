// The two measures applied to sprites: how far apart their centres are, and whether their boxes overlap.
#pragma once

#include "data.h"

// The straight-line distance between the centres of s1 and s2, in double precision.
double distance(sprite_t s1, sprite_t s2);
// 1 when the boxes of the two sprites overlap (touching edges do not), 0 otherwise.
int sprites_collide(const sprite_t* sp1, const sprite_t* sp2);
