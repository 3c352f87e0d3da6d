// Input: turns the pending SDL events into the menu's choices and the player's driving and shooting.
#pragma once

#include <SDL.h>

#include "constants.h"
#include "data.h"

// Takes every pending event from SDL's queue into *event and applies it to the world in the state
// (menu or play) in force when that event is taken.
void handle_events(SDL_Event* event, SDL_Renderer* renderer, world_t* world, resources_t* textures);
