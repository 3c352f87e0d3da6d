// Small worlds for the simulation tests: the main car as the game sets it up, every list empty,
// and helpers to make enemy cars and bullets, put sprites in the lists, know the draws of rand() and
// step the world a bounded number of frames.
#pragma once

#include <cstdlib>
#include <ostream>
#include <vector>

#include "constants.h"
#include "data.h"
#include "liste.h"

// Owns a world and releases its lists when the test ends.
struct test_world {
    world_t w;

    test_world()
    {
        init_data(&w);
        clean_data(&w);
        w.time_debut_jeu = 0;
        w.time_mort = 0;
    }
    ~test_world() { clean_data(&w); }
    test_world(const test_world&) = delete;
    test_world& operator=(const test_world&) = delete;
};

inline sprite_t make_sprite(int x, int y, int w, int h, int speed = 1, int life = 1, nature_t nat = Road)
{
    sprite_t s{};
    return init_sprite(s, x, y, w, h, speed, life, nat);
}

inline bool same_sprite(const sprite_t& a, const sprite_t& b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.h == b.h && a.w == b.w &&
           a.disappear == b.disappear && a.direction == b.direction && a.dir_texture == b.dir_texture &&
           a.count == b.count && a.speed == b.speed && a.life == b.life && a.nature == b.nature;
}

// An enemy car as edition 2 sets them up (45 x 100, speed 7), centred at (x, y).
inline sprite_t enemy_at(int x, int y, int life = ENEMY_CAR_LIVES)
{
    return make_sprite(x, y, ENEMY_CAR_WIDTH, ENEMY_CAR_HEIGHT, ENEMY_CAR_SPEED, life, Enemy_car);
}

// A shot as the left button fires it (16 x 16), centred at (x, y), flying in direction.
inline sprite_t bullet_at(int x, int y, int direction, int speed = BULLET_SPEED)
{
    sprite_t b = make_sprite(x, y, BULLET_SIZE, BULLET_SIZE, speed, BULLET_LIFE, Bullet);
    b.direction = direction;
    return b;
}

// A roadblock as the set-up drops them (210 x 109), centred at (x, y).
inline sprite_t roadblock_at(int x, int y)
{
    return make_sprite(x, y, ROADBLOCK_WIDTH, ROADBLOCK_HEIGHT, SCENERY_SPEED, SCENERY_LIFE, Barrage);
}

// The numbers rand() gives after srand(seed), so that a test knows the draws the game makes; the
// generator is left seeded with seed. The worked examples of the throws, recoils and wandering take
// their numbers from a few seeds of the C library's generator; KnownDraws (colision_test.cpp) checks
// that it still gives them.
inline std::vector<int> draws(unsigned seed, int n)
{
    std::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::rand());
    }
    std::srand(seed);
    return out;
}

// Appends s to *liste and returns the sprite as the list holds it.
inline sprite_t* append(list_t* liste, sprite_t s)
{
    *liste = ajouter(*liste, s);
    element* e = *liste;
    while (e->nxt != nullptr) {
        e = e->nxt;
    }
    return &e->val;
}

inline element* nth(list_t liste, int i)
{
    element* e = liste;
    for (; i > 0 && e != nullptr; --i) {
        e = e->nxt;
    }
    return e;
}

inline std::vector<position_t> positions(list_t liste)
{
    std::vector<position_t> out;
    for (element* e = liste; e != nullptr; e = e->nxt) {
        out.push_back(e->val.position);
    }
    return out;
}

inline bool operator==(position_t a, position_t b)
{
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(position_t p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

// Runs play frames until done(world) holds or max_frames have run; returns the frames run, or -1.
template <typename Pred> int step_until(world_t* world, int max_frames, Pred done)
{
    for (int frame = 1; frame <= max_frames; ++frame) {
        update_data(world, nullptr, nullptr);
        if (done(*world)) {
            return frame;
        }
    }
    return -1;
}
