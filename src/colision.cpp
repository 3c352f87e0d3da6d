// Collision responses between the main car, roadblocks, enemy cars and bullets.
#include "colision.h"

#include <cstdlib>
#include <ctime>

#include "constants.h"
#include "logic.h"

void handle_Main_Barrage_collision(sprite_t* sp1, sprite_t* sp2, world_t* world, resources_t* textures,
                                   SDL_Renderer* renderer)
{
    if (sprites_collide(sp1, sp2) == 0) {
        return;
    }
    // Scrolling once more facing down reverses the frame's forward shift; a later roadblock in the
    // same frame finds the speed at 0 and shifts nothing.
    sp1->direction = 2;
    tout_deplacer(world, renderer, textures);
    sp1->direction = 0;
    sp1->speed = 0;
}

// The ram's throw from the random number r at the main car's speed: 200 plus a random part below
// 100 x speed. A standing car leaves no range to draw from: its random part is taken as at speed 1.
static int ram_push(int r, int speed)
{
    const int range = speed > 0 ? speed * 100 : 100;
    return r % range + 200;
}

void handle_Main_Enemy_collision(world_t* world, sprite_t* sp1, sprite_t* sp2)
{
    if (sprites_collide(sp1, sp2) == 0) {
        return;
    }
    // Drawn on every overlap, before the life test, so the sequence of draws stays the same.
    const int push = ram_push(std::rand(), sp1->speed);
    if (sp1->life <= 0) {
        return;
    }
    sp1->life -= 1;
    if (sp1->life <= 0 && world->dead == 0) {
        world->dead = 1;
        world->time_mort = static_cast<int>(std::time(nullptr));
    }
    const bool right = sp2->position.x >= sp1->position.x;
    const bool below = sp2->position.y >= sp1->position.y;
    // An enemy car above and to the left is thrown to the right: a deliberate rule of the game.
    sp2->position.x += right || !below ? push : -push;
    sp2->position.y += below ? push : -push;
}

void handle_Bullet_Enemy_collision(world_t* world, sprite_t* sp1, sprite_t* sp2)
{
    (void)world;
    if (sprites_collide(sp1, sp2) == 0) {
        return;
    }
    const int recul = std::rand() % 100 + 100;
    // Like the ram, an enemy car left of and above the bullet recoils to the right, on purpose.
    const bool right = sp2->position.x >= sp1->position.x;
    const bool below = sp2->position.y >= sp1->position.y;
    sp2->position.x += right || !below ? recul : -recul;
    if (sp2->life > 0) {
        sp2->life -= 1;
        const int old_h = sp2->h;
        sp2->h = sp2->w;
        sp2->w = old_h;
        sp2->direction = sp1->direction;
        if (sp1->direction != 1) {
            sp2->position.x -= sp2->w;
        }
    }
    sp2->count = 0;
    sp1->position.x = BULLET_PARK_X;
    sp1->position.y = BULLET_PARK_Y;
}
