// Event handling: the menu's buttons, and in play the arrows, Escape and the left mouse button.
#include "events.h"

#include "liste.h"
#include "logic.h"

static void handle_menu_event(const SDL_Event* event, world_t* world)
{
    // Buttons are hit-tested at the pointer of the last motion, not at the click's own position.
    if (event->type == SDL_MOUSEMOTION) {
        world->mouse.position.x = event->motion.x;
        world->mouse.position.y = event->motion.y;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN && sprites_collide(&world->mouse, &world->new_game_menu) == 1) {
        world->stop_menu = true;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN && sprites_collide(&world->mouse, &world->exit_menu) == 1) {
        world->gameover = 1;
    }
}

// A shot leaves the side of the car it faces: left until the first Up, ahead from then on.
static void fire_bullet(world_t* world)
{
    const sprite_t* car = &world->Main_car;
    const int side_y =
        static_cast<int>(static_cast<double>(car->position.y) + SHOT_SIDE_DROP * static_cast<double>(car->h));
    int x = car->position.x;
    int y = car->position.y;
    int direction = car->dir_texture;
    switch (car->dir_texture) {
    case 3:
        x = car->position.x - car->w;
        y = side_y;
        break;
    case 1:
        x = car->position.x + car->w;
        y = side_y;
        break;
    case 2:
        x = car->position.x + SHOT_DOWN_DX;
        y = car->position.y + SHOT_DOWN_DY;
        break;
    case 0: y = car->position.y - SHOT_AHEAD_DY; break;
    default: return;
    }
    sprite_t shot{};
    shot = init_sprite(shot, x, y, BULLET_SIZE, BULLET_SIZE, BULLET_SPEED, BULLET_LIFE, Bullet);
    shot.direction = direction;
    world->nb_bullets += 1;
    world->bullet = ajouter(world->bullet, shot);
}

static void handle_key(SDL_Keycode key, world_t* world)
{
    sprite_t* car = &world->Main_car;
    switch (key) {
    case SDLK_UP:
        car->direction = 0;
        car->dir_texture = 0;
        if (car->speed <= MAX_SPEED - 1) {
            car->speed += 1;
        }
        break;
    case SDLK_RIGHT:
        car->direction = 0;
        if (car->position.x < WINDOW_WIDTH - car->w) {
            car->position.x += SIDE_STEP;
        }
        break;
    case SDLK_DOWN:
        if (car->speed > 0) {
            car->speed -= 1;
        }
        break;
    case SDLK_LEFT:
        car->direction = 0;
        if (car->position.x > car->w) {
            car->position.x -= SIDE_STEP;
        }
        break;
    case SDLK_ESCAPE: world->stop_menu = false; break;
    default: break;
    }
}

static void handle_play_event(const SDL_Event* event, world_t* world)
{
    // Once the car has lost its last life nothing the player does counts, Escape included.
    if (world->Main_car.life <= 0 || world->dead == 1) {
        return;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN && event->button.button == SDL_BUTTON_LEFT) {
        fire_bullet(world);
    }
    if (event->type == SDL_KEYDOWN) {
        handle_key(event->key.keysym.sym, world);
    }
}

// Closing the window (SDL_QUIT) is taken and dropped like any other unused event, on purpose:
// the game is left only through the menu's Exit button or the end of a game.
void handle_events(SDL_Event* event, SDL_Renderer* renderer, world_t* world, resources_t* textures)
{
    (void)renderer;
    (void)textures;
    while (SDL_PollEvent(event) != 0) {
        if (!world->stop_menu) {
            handle_menu_event(event, world);
        } else {
            handle_play_event(event, world);
        }
    }
}
