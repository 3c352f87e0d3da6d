// The game's fixed numbers and the record of loaded images and font.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#if !defined(EDITION) || (EDITION != 3 && EDITION != 2)
#error "EDITION must be set by the build to 3 (race to the finish line) or 2 (five enemy cars)"
#endif

// The window, and the width against which the main car's side steps are limited.
constexpr int WINDOW_WIDTH = 840;
constexpr int WINDOW_HEIGHT = 650;

// Sleep after every frame; the only pacing there is, so every speed is pixels per frame.
#if EDITION == 3
constexpr Uint32 FRAME_DELAY_MS = 5;
#else
constexpr Uint32 FRAME_DELAY_MS = 4;
#endif

// Road tiles, roadblocks and enemy cars are drawn only nearer than this to the main car.
constexpr double DRAW_DISTANCE = 1300.0;
// Enemy cars nearer than this to the main car are tested for a ram by the scroll.
constexpr double RAM_TEST_DISTANCE = 400.0;
// Bullets fly only while nearer than this to the main car; farther ones hang frozen.
constexpr double BULLET_RANGE = 1950.0;
// Where a bullet that has hit goes: far beyond its range, so it never moves or hits again.
constexpr int BULLET_PARK_X = 100000;
constexpr int BULLET_PARK_Y = 100000;

// The main car's speed runs from standing to this many pixels per frame.
constexpr int MAX_SPEED = 10;
// Left and Right move the main car sideways by this many pixels.
constexpr int SIDE_STEP = 15;
// Lives of the main car at the start; each ram costs one.
constexpr int MAIN_CAR_LIVES = 10;
// Whole seconds the game goes on after the last life is lost (more than this ends it).
constexpr int DEATH_DELAY_S = 5;

// A shot: its size, its speed in pixels per frame.
constexpr int BULLET_SIZE = 16;
constexpr int BULLET_SPEED = 50;

// Every text is rendered at this size and then stretched into its rectangle.
constexpr int FONT_SIZE = 200;

// The images and the font, loaded once at start-up; a null field is a file that failed to load.
typedef struct resources_s {
    SDL_Texture* main_car;
    SDL_Texture* enemy_car;
    SDL_Texture* barrage;
    SDL_Texture* road;
    SDL_Texture* bullet;
    SDL_Texture* menu;
    SDL_Texture* exit_button;
    SDL_Texture* new_game_button;
    SDL_Texture* settings_button;
#if EDITION == 3
    SDL_Texture* finish_line;
#endif
    TTF_Font* font;
} resources_t;
