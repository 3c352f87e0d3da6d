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
// The main car: where it starts (middle of the window, near the bottom; it never leaves that row),
// its size, its starting speed (edition 2 starts at the top speed) and its lives, each ram costing one.
constexpr int MAIN_CAR_X = WINDOW_WIDTH / 2;
constexpr int MAIN_CAR_Y = 487;
constexpr int MAIN_CAR_WIDTH = 45;
constexpr int MAIN_CAR_HEIGHT = 100;
#if EDITION == 3
constexpr int MAIN_CAR_SPEED = 6;
#else
constexpr int MAIN_CAR_SPEED = 10;
#endif
constexpr int MAIN_CAR_LIVES = 10;
// Whole seconds the game goes on after the last life is lost (more than this ends it).
constexpr int DEATH_DELAY_S = 5;

// A shot: its size, its speed in pixels per frame, and the one life it is made with.
constexpr int BULLET_SIZE = 16;
constexpr int BULLET_SPEED = 50;
constexpr int BULLET_LIFE = 1;
// Where a shot starts from the main car's centre. Sideways it leaves one car width out and this
// share of the car's height below the centre (7 pixels for the car's 100).
constexpr double SHOT_SIDE_DROP = 0.07;
// Facing down it leaves this far right of and below the centre.
constexpr int SHOT_DOWN_DX = 20;
constexpr int SHOT_DOWN_DY = 30;
// Facing ahead it leaves this far above the centre.
constexpr int SHOT_AHEAD_DY = 100;

// Speed and lives given to the sprites that never move by themselves nor lose lives (the mouse sprite,
// the menu, the road, the roadblocks, the finish line): nothing reads them.
constexpr int SCENERY_SPEED = 1;
constexpr int SCENERY_LIFE = 1;

// The mouse sprite, a single pixel, starts at the window's centre until the pointer first moves.
constexpr int MOUSE_START_X = WINDOW_WIDTH / 2;
constexpr int MOUSE_START_Y = WINDOW_HEIGHT / 2;
constexpr int MOUSE_SIZE = 1;
// The menu's background covers the window; its centre is the window's centre.
constexpr int MENU_X = WINDOW_WIDTH / 2;
constexpr int MENU_Y = WINDOW_HEIGHT / 2;
// The menu's three buttons side by side near the top: their centres' x, their common centre y, their size.
constexpr int NEW_GAME_BUTTON_X = 150;
constexpr int SETTINGS_BUTTON_X = 400;
constexpr int EXIT_BUTTON_X = 650;
constexpr int BUTTON_Y = 100;
constexpr int BUTTON_WIDTH = 200;
constexpr int BUTTON_HEIGHT = 100;

// The road: this many tiles of the window's width stacked edge to edge, the first (the farthest)
// centred this high up, the last centred at y 650, half below the window.
constexpr int ROAD_TILES = 100;
constexpr int ROAD_X = WINDOW_WIDTH / 2;
constexpr int ROAD_FIRST_Y = -63700;
constexpr int ROAD_TILE_WIDTH = WINDOW_WIDTH;
constexpr int ROAD_TILE_HEIGHT = WINDOW_HEIGHT;

// The roadblocks dropped at random on the road: how many, the span of their centres' x (0 to 729),
// the rows their centres lie on (the nearest at y -500, the others a tile's height apart), their size.
constexpr int ROADBLOCKS = 50;
constexpr int ROADBLOCK_X_SPAN = 730;
constexpr int ROADBLOCK_ROWS = 100;
constexpr int ROADBLOCK_FIRST_Y = -500;
constexpr int ROADBLOCK_ROW_STEP = 650;
constexpr int ROADBLOCK_WIDTH = 210;
constexpr int ROADBLOCK_HEIGHT = 109;

// The race's finish line, centred on x 0 halfway up the road, as wide as the road.
constexpr int FINISH_LINE_X = 0;
constexpr int FINISH_LINE_Y = -32500;
constexpr int FINISH_LINE_WIDTH = WINDOW_WIDTH;
constexpr int FINISH_LINE_HEIGHT = 247;

// The enemy cars: none in the race; in edition 2 five start below the window, each this far right
// of the one before from x 0, overlapping; their size, their own speed and the hits each takes.
#if EDITION == 3
constexpr int ENEMY_CARS = 0;
#else
constexpr int ENEMY_CARS = 5;
#endif
constexpr int ENEMY_CAR_X_STEP = 20;
constexpr int ENEMY_CAR_Y = 1500;
constexpr int ENEMY_CAR_WIDTH = 45;
constexpr int ENEMY_CAR_HEIGHT = 100;
constexpr int ENEMY_CAR_SPEED = 7;
constexpr int ENEMY_CAR_LIVES = 4;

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
