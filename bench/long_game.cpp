// The game opened for measuring, and worlds with a long game's bullets.
#include "long_game.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fonctions_SDL.h"
#include "graphics.h"
#include "liste.h"
#include "logic.h"

bool open_game(game_t* game)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* run_dir = std::getenv("RUN_DIR");
    if (run_dir == nullptr) {
        run_dir = CAR_GAME_RUN_DIR;
    }
    if (chdir(run_dir) != 0) {
        std::fprintf(stderr, "cannot enter the run directory %s\n", run_dir);
        return false;
    }
    game->window = nullptr;
    game->renderer = nullptr;
    if (init_game(&game->window, &game->renderer, &game->textures, &game->world) != 0) {
        std::fprintf(stderr, "\ncannot open the game's window: %s\n", SDL_GetError());
        return false;
    }
    if (game->textures.font == nullptr || game->textures.bullet == nullptr || game->textures.road == nullptr) {
        std::fprintf(stderr, "the game's assets are missing from %s\n", run_dir);
        return false;
    }
    return true;
}

void close_game(game_t* game)
{
    release_bullets(&game->world);
    clean(game->window, game->renderer, &game->textures, &game->world);
}

const char* renderer_name(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "?";
}

// Appending to the head of a long list with ajouter walks the whole list each time: far too slow for
// 100,000. Given the tail element, ajouter walks nothing and the new element is the tail's next.
static element* append_after(element* tail, list_t* head, sprite_t s)
{
    if (tail == nullptr) {
        *head = ajouter(l_vide(), s);
        return *head;
    }
    ajouter(tail, s);
    return tail->nxt;
}

void add_long_game_bullets(world_t* world, int count, int flight_speed)
{
    const position_t car = world->Main_car.position;
    element* tail = world->bullet;
    while (tail != nullptr && tail->nxt != nullptr) {
        tail = tail->nxt;
    }
    for (int i = 0; i < count; ++i) {
        sprite_t b{};
        init_sprite_ptr(&b, 0, 0, BULLET_SIZE, BULLET_SIZE, BULLET_SPEED, 1, Bullet);
        if (i % 100 == 0) {
            // Ahead of the car, 1200 to 1700 up and at most 400 aside: within range, off the window.
            const int k = i / 100;
            b.position = {car.x - 400 + (k % 9) * 100, car.y - 1200 - (k % 6) * 100};
            b.speed = flight_speed;
        } else if (i % 2 == 1) {
            b.position = {BULLET_PARK_X, BULLET_PARK_Y + 6 * (i % 4000)};
        } else {
            // Shot to the left before the first Up, stopped at the range, then left behind by the road.
            b.direction = 3;
            b.position = {car.x - static_cast<int>(BULLET_RANGE) - i % 50, car.y + 7 + 6 * (i % 10000)};
        }
        tail = append_after(tail, &world->bullet, b);
    }
    world->nb_bullets += count;
}

void release_bullets(world_t* world)
{
    while (!estVide(world->bullet)) {
        world->bullet = supprimerElementEnTete(world->bullet);
    }
    world->nb_bullets = 0;
}

void new_world_in_play(world_t* world)
{
    init_data(world);
    world->stop_menu = true;
}
