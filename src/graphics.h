// Presentation: loading and releasing the images and the font, the menu screen and the game screen,
// and the game's shut-down.
#pragma once

#include <SDL.h>

#include "constants.h"
#include "data.h"

// Loads the font and every image into *textures; a file that fails leaves its field null.
void init_textures(SDL_Renderer* renderer, resources_t* textures, world_t* world);
// Destroys every texture and closes the font.
void clean_textures(resources_t* textures);
// Draws texture with its top-left corner at the sprite's box corner, at the image's own size;
// a null texture draws nothing.
void apply_sprite(SDL_Renderer* renderer, SDL_Texture* texture, sprite_t* sprite);
// Draws and presents the menu: background, three buttons and their texts, welcome and credits.
void refresh_menu(SDL_Renderer* renderer, world_t* world, resources_t* textures);
// Draws and presents the game: road, roadblocks, enemy cars, main car, bullets, "GAME OVER"
// and, in the race, the finish line and the timer.
void refresh_graphics(SDL_Renderer* renderer, world_t* world, resources_t* textures);
// Shut-down: the world's lists, the textures and font, the renderer, window and SDL, the font engine.
void clean(SDL_Window* window, SDL_Renderer* renderer, resources_t* textures, world_t* world);
