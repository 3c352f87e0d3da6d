// The world: its sprites and their set-up, one frame of the loop, the frame step, the scroll, the
// enemy chase and the bullets.
#include "data.h"

#include <cstdlib>
#include <ctime>

#include "colision.h"
#include "constants.h"
#include "events.h"
#include "fonctions_SDL.h"
#include "graphics.h"
#include "liste.h"
#include "logic.h"

void init_sprite_ptr(sprite_t* sprite, int x, int y, int w, int h, int v, int life, nature_t nat)
{
    sprite->position.x = x;
    sprite->position.y = y;
    sprite->h = h;
    sprite->w = w;
    sprite->disappear = 0;
    sprite->direction = 0;
    sprite->dir_texture = 3;
    sprite->count = 0;
    sprite->speed = v;
    sprite->life = life;
    sprite->nature = nat;
}

sprite_t init_sprite(sprite_t sprite, int x, int y, int w, int h, int v, int life, nature_t nat)
{
    init_sprite_ptr(&sprite, x, y, w, h, v, life, nat);
    return sprite;
}

int init_game(SDL_Window** window, SDL_Renderer** renderer, resources_t* textures, world_t* world)
{
    init_ttf();
    if (init_sdl(window, renderer, WINDOW_WIDTH, WINDOW_HEIGHT) != 0) {
        return -1;
    }
    init_data(world);
    init_textures(*renderer, textures, world);
    return 0;
}

// The level: the road, the roadblocks dropped at random on it, in the race a finish line halfway up
// the road, in edition 2 the enemy cars (the numbers are in constants.h).
void init_data(world_t* world)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    sprite_t s{};
    world->mouse =
        init_sprite(s, MOUSE_START_X, MOUSE_START_Y, MOUSE_SIZE, MOUSE_SIZE, SCENERY_SPEED, SCENERY_LIFE, Menu);
    world->Enemy_car = l_vide();
    world->Barrage = l_vide();
    world->Road = l_vide();
    world->bullet = l_vide();
    world->gameover = 0;
    world->nb_bullets = 0;
    world->stop_menu = false;
    world->dead = 0;
    world->Menu = init_sprite(s, MENU_X, MENU_Y, WINDOW_WIDTH, WINDOW_HEIGHT, SCENERY_SPEED, SCENERY_LIFE, Menu);
    world->new_game_menu = init_sprite(s, NEW_GAME_BUTTON_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, SCENERY_SPEED,
                                       SCENERY_LIFE, Menu);
    world->settings_menu = init_sprite(s, SETTINGS_BUTTON_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, SCENERY_SPEED,
                                       SCENERY_LIFE, Menu);
    world->exit_menu =
        init_sprite(s, EXIT_BUTTON_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, SCENERY_SPEED, SCENERY_LIFE, Menu);
    init_sprite_ptr(&world->Main_car, MAIN_CAR_X, MAIN_CAR_Y, MAIN_CAR_WIDTH, MAIN_CAR_HEIGHT, MAIN_CAR_SPEED,
                    MAIN_CAR_LIVES, Main_car);
#if EDITION == 3
    world->ligne_arivee = init_sprite(s, FINISH_LINE_X, FINISH_LINE_Y, FINISH_LINE_WIDTH, FINISH_LINE_HEIGHT,
                                      SCENERY_SPEED, SCENERY_LIFE, Finish_line);
#endif
    for (int i = 0; i < ROAD_TILES; ++i) {
        s = init_sprite(s, ROAD_X, ROAD_TILE_HEIGHT * i + ROAD_FIRST_Y, ROAD_TILE_WIDTH, ROAD_TILE_HEIGHT,
                        SCENERY_SPEED, SCENERY_LIFE, Road);
        world->Road = ajouter(world->Road, s);
    }
    for (int i = 0; i < ENEMY_CARS; ++i) {
        s = init_sprite(s, ENEMY_CAR_X_STEP * i, ENEMY_CAR_Y, ENEMY_CAR_WIDTH, ENEMY_CAR_HEIGHT, ENEMY_CAR_SPEED,
                        ENEMY_CAR_LIVES, Enemy_car);
        world->Enemy_car = ajouter(world->Enemy_car, s);
    }
    for (int i = 0; i < ROADBLOCKS; ++i) {
        const int r1 = std::rand();
        const int r2 = std::rand();
        const int x = r1 % ROADBLOCK_X_SPAN;
        const int y = -(r2 % ROADBLOCK_ROWS) * ROADBLOCK_ROW_STEP + ROADBLOCK_FIRST_Y;
        s = init_sprite(s, x, y, ROADBLOCK_WIDTH, ROADBLOCK_HEIGHT, SCENERY_SPEED, SCENERY_LIFE, Barrage);
        world->Barrage = ajouter(world->Barrage, s);
    }
}

static void release_list(list_t* liste)
{
    while (!estVide(*liste)) {
        *liste = supprimerElementEnFin(*liste);
    }
}

// The bullets are released too, so that a run ends with nothing left allocated. A long game leaves
// many thousands of them: they go from the head, each in one step, not by a walk to the tail.
void clean_data(world_t* world)
{
    release_list(&world->Enemy_car);
    release_list(&world->Barrage);
    release_list(&world->Road);
    while (!estVide(world->bullet)) {
        world->bullet = supprimerElementEnTete(world->bullet);
    }
}

void update_menu(world_t* world, resources_t* textures, SDL_Renderer* renderer)
{
    (void)world;
    (void)textures;
    (void)renderer;
}

int is_game_over(world_t* world)
{
    return world->gameover;
}

// A flag changed in a frame acts from the next one: the rest of the frame still runs.
unsigned run_frame(SDL_Event* event, SDL_Renderer* renderer, world_t* world, resources_t* textures)
{
    if (!world->stop_menu) {
        handle_events(event, renderer, world, textures);
        update_menu(world, textures, renderer);
        refresh_menu(renderer, world, textures);
    } else {
        // The picture shows the world before this frame's step; input acts on the next step.
        refresh_graphics(renderer, world, textures);
        update_data(world, textures, renderer);
        handle_events(event, renderer, world, textures);
    }
    return FRAME_DELAY_MS;
}

void update_data(world_t* world, resources_t* textures, SDL_Renderer* renderer)
{
    move_enemy_car(world, textures, renderer);
    move_bullets(world, textures, renderer);
    tout_deplacer(world, renderer, textures);
#if EDITION == 3
    // The line scrolls down towards the car; its centre reaching the car's centre wins the race.
    if (world->ligne_arivee.position.y >= world->Main_car.position.y) {
        world->gameover = 1;
    }
#endif
    for (element* e = world->Barrage; e != nullptr; e = e->nxt) {
        handle_Main_Barrage_collision(&world->Main_car, &e->val, world, textures, renderer);
    }
    if (world->dead == 1 && std::time(nullptr) - static_cast<std::time_t>(world->time_mort) > DEATH_DELAY_S) {
        world->gameover = 1;
    }
}

// How a scroll moves one world sprite: against the main car's direction, by its speed.
typedef struct {
    int dx;
    int dy;
} shift_t;

static void shift_sprite(sprite_t* sprite, shift_t shift)
{
    sprite->position.x += shift.dx;
    sprite->position.y += shift.dy;
}

static void shift_list(list_t liste, shift_t shift)
{
    for (element* e = liste; e != nullptr; e = e->nxt) {
        shift_sprite(&e->val, shift);
    }
}

void tout_deplacer(world_t* world, SDL_Renderer* renderer, resources_t* textures)
{
    (void)renderer;
    (void)textures;
    sprite_t* car = &world->Main_car;
    if (car->life <= 0) {
        return;
    }
    const int v = car->speed;
    shift_t shift{};
    switch (car->direction) {
    case 0: shift = {0, v}; break;
    case 1: shift = {-v, 0}; break;
    case 2: shift = {0, -v}; break;
    case 3: shift = {v, 0}; break;
    default: return;
    }
    for (element* e = world->Enemy_car; e != nullptr; e = e->nxt) {
        shift_sprite(&e->val, shift);
        if (e->val.life != 0 && distance(e->val, *car) < RAM_TEST_DISTANCE) {
            handle_Main_Enemy_collision(world, car, &e->val);
        }
    }
    shift_list(world->Barrage, shift);
    shift_list(world->Road, shift);
    shift_list(world->bullet, shift);
#if EDITION == 3
    // The finish line moves with the rest of the world whichever way it scrolls.
    shift_sprite(&world->ligne_arivee, shift);
#endif
}

void move_enemy_car(world_t* world, resources_t* textures, SDL_Renderer* renderer)
{
    for (element* e = world->Enemy_car; e != nullptr; e = e->nxt) {
        if (e->val.life != 0 && world->Main_car.life > 0) {
            move_enemy_to_main(e, world, textures, renderer);
            handle_Main_Enemy_collision(world, &world->Main_car, &e->val);
        }
    }
}

// -1, 0 or 1 as a is below, equal to or above b.
static int sign_of_difference(int a, int b)
{
    return (a > b) - (a < b);
}

// A turn costs a frame: an enemy car that does not yet face the main car only turns.
void move_enemy_to_main(list_t enemy_car, world_t* world, resources_t* textures, SDL_Renderer* renderer)
{
    (void)textures;
    (void)renderer;
    sprite_t* enemy = &enemy_car->val;
    const position_t target = world->Main_car.position;
    const int sx = sign_of_difference(target.x, enemy->position.x);
    const int sy = sign_of_difference(target.y, enemy->position.y);
    if (sx != 0) {
        const int wanted = sx > 0 ? 1 : 3;
        if (enemy->direction != wanted) {
            enemy->direction = wanted;
            return;
        }
    }
    enemy->position.x += sx * enemy->speed;
    enemy->position.y += sy * enemy->speed;
}

// A sprite's own step of its speed in its direction; false for a direction outside 0 to 3.
static bool step_sprite(sprite_t* sprite)
{
    switch (sprite->direction) {
    case 0: sprite->position.y -= sprite->speed; return true;
    case 1: sprite->position.x += sprite->speed; return true;
    case 2: sprite->position.y += sprite->speed; return true;
    case 3: sprite->position.x -= sprite->speed; return true;
    default: return false;
    }
}

void move_sprite_randomly(list_t sprite, resources_t* textures, SDL_Renderer* renderer)
{
    (void)textures;
    (void)renderer;
    sprite_t* s = &sprite->val;
    const int count_max = 50 + std::rand() % 50;
    if (count_max <= s->count) {
        s->count = 0;
        s->direction = std::rand() % 4;
    }
    if (step_sprite(s)) {
        s->count += 1;
    }
}

// distance() of a gap of 1950 or more along x or y is 1950 or more (1950 squared is exact and every
// rounding on the way is monotonic), so the far bullets of a long game are told apart without a root.
static bool within_bullet_range(const sprite_t* bullet, const sprite_t* car)
{
    const long long dx = static_cast<long long>(bullet->position.x) - car->position.x;
    const long long dy = static_cast<long long>(bullet->position.y) - car->position.y;
    if (std::llabs(dx) >= BULLET_RANGE || std::llabs(dy) >= BULLET_RANGE) {
        return false;
    }
    return distance(*bullet, *car) < BULLET_RANGE;
}

void move_bullets(world_t* world, resources_t* textures, SDL_Renderer* renderer)
{
    (void)textures;
    (void)renderer;
    for (element* b = world->bullet; b != nullptr; b = b->nxt) {
        // The range is measured before the step; a bullet beyond it hangs frozen.
        if (!within_bullet_range(&b->val, &world->Main_car) || !step_sprite(&b->val)) {
            continue;
        }
        for (element* e = world->Enemy_car; e != nullptr; e = e->nxt) {
            if (e->val.life != 0) {
                handle_Bullet_Enemy_collision(world, &b->val, &e->val);
            }
        }
    }
}
