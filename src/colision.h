// What happens when two sprites touch: a roadblock stops the main car, an enemy car rams it,
// a bullet hits an enemy car. Each response does nothing unless the two boxes overlap.
#pragma once

#include "data.h"

// Main car against a roadblock: undoes this frame's scroll and leaves the car standing, heading up.
void handle_Main_Barrage_collision(sprite_t* sp1, sprite_t* sp2, world_t* world, resources_t* textures,
                                   SDL_Renderer* renderer);
// An enemy car rams the main car: one life lost, the enemy car thrown aside.
void handle_Main_Enemy_collision(world_t* world, sprite_t* sp1, sprite_t* sp2);
// A bullet hits an enemy car: recoil, one life lost and a quarter turn, the bullet parked.
void handle_Bullet_Enemy_collision(world_t* world, sprite_t* sp1, sprite_t* sp2);
