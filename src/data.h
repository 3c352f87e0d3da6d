// The records that hold the whole state of a game, and the world's own operations:
// set-up and release, one frame of the loop, the frame step, the scroll, the enemy chase and the
// bullets' flight.
#pragma once

#if !defined(EDITION) || (EDITION != 3 && EDITION != 2)
#error "EDITION must be set by the build to 3 (race to the finish line) or 2 (five enemy cars)"
#endif

// The simulation only passes these on, so it needs no SDL video to run.
struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;
struct resources_s;
typedef struct resources_s resources_t;

// A point in window pixels: x to the right, y downwards.
typedef struct {
    int x;
    int y;
} position_t;

// The kind of a sprite; stored when it is made, never tested (the list holding it tells its kind).
typedef enum {
    Main_car = 0,
    Enemy_car = 1,
    Road = 2,
    Bullet = 3,
    Car = 4,
    Barrage = 5,
    Barre = 6,
    Menu = 7,
#if EDITION == 3
    Finish_line = 8,
#endif
} nature_t;

// Anything drawn or moved. The position is the centre; the box reaches w/2 and h/2 to each side.
typedef struct {
    position_t position;
    int h;
    int w;
    int disappear;    // 0: shown; a roadblock is drawn only while this is 0
    int direction;    // 0 up, 1 right, 2 down, 3 left
    int dir_texture;  // the way the main car faces when it shoots
    int count;        // steps made on the current course by the random wandering
    int speed;        // pixels per frame
    int life;
    nature_t nature;
} sprite_t;

// One node of a sprite list; the sprite is held by value.
typedef struct element {
    sprite_t val;
    struct element* nxt;
} element;

// A list is the pointer to its first element; null is the empty list.
typedef element* list_t;

// The whole game state. One exists, a local of main.
typedef struct {
    sprite_t Menu;
    sprite_t new_game_menu;
    sprite_t settings_menu;
    sprite_t exit_menu;
    sprite_t Main_car;
    list_t Barrage;
#if EDITION == 3
    sprite_t ligne_arivee;
#endif
    int gameover;
    list_t Enemy_car;
    list_t Road;
    list_t bullet;
    int nb_bullets;
    bool stop_menu;  // false: menu; true: play
    sprite_t mouse;
    int time_debut_jeu;
    int time_mort;
    int dead;
} world_t;

// Fills *sprite: centre (x, y), size w x h, speed v, lives; heading up, facing left.
void init_sprite_ptr(sprite_t* sprite, int x, int y, int w, int h, int v, int life, nature_t nat);
// Returns sprite with every field replaced as init_sprite_ptr sets it.
sprite_t init_sprite(sprite_t sprite, int x, int y, int w, int h, int v, int life, nature_t nat);

// Start-up: font engine, SDL with the window and its renderer, the world, the images and the font.
// Returns -1, having started nothing after SDL, when init_sdl fails (no display included).
int init_game(SDL_Window** window, SDL_Renderer** renderer, resources_t* textures, world_t* world);
// Builds the world a game starts from: menu, main car, road, roadblocks and the edition's extras.
void init_data(world_t* world);
// Releases every element of the world's lists (the bullets included) and leaves them empty.
void clean_data(world_t* world);
// The menu has nothing that changes by itself: does nothing.
void update_menu(world_t* world, resources_t* textures, SDL_Renderer* renderer);
// Non-zero once the game has ended.
int is_game_over(world_t* world);
// One frame of the loop in the state in force (menu: events, menu update, menu screen; play: game
// screen, world step, events); returns the milliseconds main sleeps before the next frame.
unsigned run_frame(SDL_Event* event, SDL_Renderer* renderer, world_t* world, resources_t* textures);

// Advances play by one frame: chase, bullets, scroll, finish line, roadblocks, death timer.
void update_data(world_t* world, resources_t* textures, SDL_Renderer* renderer);
// Shifts the world past the main car by its speed, against its direction, testing close enemies for rams.
void tout_deplacer(world_t* world, SDL_Renderer* renderer, resources_t* textures);
// One chase step of every live enemy car, each followed by the ram test.
void move_enemy_car(world_t* world, resources_t* textures, SDL_Renderer* renderer);
// Turns the enemy car held by enemy_car towards the main car, or steps it if it already faces that way.
void move_enemy_to_main(list_t enemy_car, world_t* world, resources_t* textures, SDL_Renderer* renderer);
// A wandering step in a direction redrawn every 50 to 99 steps; the game does not use it.
void move_sprite_randomly(list_t sprite, resources_t* textures, SDL_Renderer* renderer);
// Flies every bullet within range one step and tests it against the live enemy cars.
void move_bullets(world_t* world, resources_t* textures, SDL_Renderer* renderer);
