// What the benchmarks and the pace measure play in: the game's own window, renderer and assets, and
// the level of a fresh start put in play with the bullets that a long game leaves behind.
#pragma once

#include <SDL.h>

#include "constants.h"
#include "data.h"

// The game's window and everything drawn into it, opened as the program opens them.
typedef struct {
    SDL_Window* window;
    SDL_Renderer* renderer;
    resources_t textures;
    world_t world;
} game_t;

// Starts the game in its run directory (RUN_DIR from the environment, else the build's), on the dummy
// video driver unless SDL_VIDEODRIVER says otherwise. False, with a message, if it cannot.
bool open_game(game_t* game);
// Releases everything open_game made, the bullets of the world included.
void close_game(game_t* game);
// The renderer's driver name ("software", "opengl", ...).
const char* renderer_name(SDL_Renderer* renderer);

// Appends count bullets behind the world's main car as a long game leaves them: one in a hundred in
// flight within range (stepping by flight_speed, 0 to hover in place), half of the rest parked after a
// hit, the others frozen beyond range where the side shots stop. Counted in nb_bullets.
void add_long_game_bullets(world_t* world, int count, int flight_speed);
// Releases every bullet from the head, which is quick however many there are.
void release_bullets(world_t* world);
// A fresh world (init_data), in play.
void new_world_in_play(world_t* world);
