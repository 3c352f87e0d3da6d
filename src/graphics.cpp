// The images and the font, the two screens, and the release of everything at shut-down.
#include "graphics.h"

#include <cstdio>

#include "fonctions_SDL.h"
#include "logic.h"

void init_textures(SDL_Renderer* renderer, resources_t* textures, world_t* world)
{
    (void)world;
    textures->font = load_font("font/arial.ttf", FONT_SIZE);
    textures->main_car = charger_image_transparente("IMG/main_car.bmp", renderer);
    textures->enemy_car = charger_image_transparente("IMG/enemy_car.bmp", renderer);
    textures->barrage = charger_image_transparente("IMG/barrage.bmp", renderer);
    textures->road = charger_image_transparente("IMG/road.bmp", renderer);
    textures->bullet = charger_image_transparente("IMG/bullet.bmp", renderer);
    textures->menu = charger_image_transparente("IMG/menu.bmp", renderer);
    // The three buttons look alike, but each has a texture of its own.
    textures->new_game_button = charger_image_transparente("IMG/boutton.bmp", renderer);
    textures->settings_button = charger_image_transparente("IMG/boutton.bmp", renderer);
    textures->exit_button = charger_image_transparente("IMG/boutton.bmp", renderer);
#if EDITION == 3
    textures->finish_line = charger_image_transparente("IMG/finish_line.bmp", renderer);
#endif
}

void clean_textures(resources_t* textures)
{
    clean_texture(textures->main_car);
    clean_texture(textures->enemy_car);
    clean_texture(textures->barrage);
    clean_texture(textures->road);
    clean_texture(textures->bullet);
    clean_texture(textures->menu);
    clean_texture(textures->new_game_button);
    clean_texture(textures->settings_button);
    clean_texture(textures->exit_button);
#if EDITION == 3
    clean_texture(textures->finish_line);
#endif
    clean_font(textures->font);
}

void apply_sprite(SDL_Renderer* renderer, SDL_Texture* texture, sprite_t* sprite)
{
    if (texture == nullptr) {
        return;
    }
    apply_texture(texture, renderer, sprite->position.x - sprite->w / 2, sprite->position.y - sprite->h / 2);
}

constexpr SDL_Color ORANGE = {243, 89, 0, 0};
constexpr SDL_Color PALE_BLUE = {240, 248, 255, 0};
constexpr SDL_Color YELLOW = {253, 217, 13, 0};
constexpr SDL_Color RED = {255, 50, 50, 0};

// One line of text on a screen: what it says, the rectangle it is stretched into, its colour.
typedef struct {
    const char* text;
    SDL_Rect rect;
    SDL_Color color;
} screen_text_t;

constexpr screen_text_t MENU_TEXTS[] = {
    {"New Game", {60, 50, 180, 90}, ORANGE},
    {"Settings", {310, 50, 180, 90}, ORANGE},
    {"Exit", {560, 50, 180, 90}, ORANGE},
    {"Bienvenue", {230, 200, 400, 56}, ORANGE},
    {"Appuyer sur ", {220, 340, 400, 56}, ORANGE},
    {"'NEW GAME'", {220, 410, 400, 56}, PALE_BLUE},
    {"pour commencer", {220, 460, 400, 56}, ORANGE},
    {"BELKOR GRANVILO", {40, 600, 200, 42}, YELLOW},
    {"ORN TESSU GRANVILO", {590, 600, 200, 42}, YELLOW},
};

static void draw_text(SDL_Renderer* renderer, const char* text, SDL_Rect rect, SDL_Color color, TTF_Font* font)
{
    apply_text(renderer, rect.x, rect.y, rect.w, rect.h, text, font, color);
}

void refresh_menu(SDL_Renderer* renderer, world_t* world, resources_t* textures)
{
    clear_renderer(renderer);
    apply_sprite(renderer, textures->menu, &world->Menu);
    apply_sprite(renderer, textures->new_game_button, &world->new_game_menu);
    apply_sprite(renderer, textures->settings_button, &world->settings_menu);
    apply_sprite(renderer, textures->exit_button, &world->exit_menu);
    for (const screen_text_t& line : MENU_TEXTS) {
        draw_text(renderer, line.text, line.rect, line.color, textures->font);
    }
    update_screen(renderer);
}

// Road tiles, roadblocks and enemy cars farther than this from the main car are not drawn.
static bool within_drawing_distance(const sprite_t* sprite, const sprite_t* car)
{
    return distance(*sprite, *car) < DRAW_DISTANCE;
}

// Whether the image, placed as apply_sprite places it, shares a pixel with the view (SDL_RenderCopy's own test).
static bool image_touches_view(const sprite_t* sprite, SDL_Rect image, SDL_Rect view)
{
    const long long left = static_cast<long long>(sprite->position.x) - sprite->w / 2;
    const long long top = static_cast<long long>(sprite->position.y) - sprite->h / 2;
    return image.w > 0 && image.h > 0 && left < view.w && top < view.h && left + image.w > 0 && top + image.h > 0;
}

// "GAME OVER" is centred on the window's middle column.
constexpr SDL_Rect GAME_OVER_RECT = {WINDOW_WIDTH / 2 - 800 / 2, 162, 800, 200};
#if EDITION == 3
constexpr SDL_Rect TIMER_RECT = {0, 0, 200, 100};
#endif

void refresh_graphics(SDL_Renderer* renderer, world_t* world, resources_t* textures)
{
    sprite_t* car = &world->Main_car;
    clear_renderer(renderer);
    for (element* e = world->Road; e != nullptr; e = e->nxt) {
        if (within_drawing_distance(&e->val, car)) {
            apply_sprite(renderer, textures->road, &e->val);
        }
    }
    for (element* e = world->Barrage; e != nullptr; e = e->nxt) {
        if (e->val.disappear == 0 && within_drawing_distance(&e->val, car)) {
            apply_sprite(renderer, textures->barrage, &e->val);
        }
    }
    // An enemy car shot down to 0 lives stays on the road and on screen.
    for (element* e = world->Enemy_car; e != nullptr; e = e->nxt) {
        if (within_drawing_distance(&e->val, car) && e->val.life >= 0) {
            apply_sprite(renderer, textures->enemy_car, &e->val);
        }
    }
    apply_sprite(renderer, textures->main_car, car);
    // Bullets are drawn at any distance; a copy that SDL_RenderCopy would drop off the view is not asked for.
    SDL_Rect bullet_image{0, 0, 0, 0};
    if (textures->bullet != nullptr) {
        SDL_QueryTexture(textures->bullet, nullptr, nullptr, &bullet_image.w, &bullet_image.h);
    }
    SDL_Rect view{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer, &view);
    int drawn = 0;
    for (element* e = world->bullet; e != nullptr && drawn < world->nb_bullets; e = e->nxt, ++drawn) {
        if (image_touches_view(&e->val, bullet_image, view)) {
            apply_sprite(renderer, textures->bullet, &e->val);
        }
    }
    if (car->life == 0) {
        draw_text(renderer, "GAME OVER", GAME_OVER_RECT, RED, textures->font);
    }
#if EDITION == 3
    apply_sprite(renderer, textures->finish_line, &world->ligne_arivee);
    // The timer counts from start-up, the time spent in the menu included: that is how the race is timed.
    char timer[20];
    std::snprintf(timer, sizeof timer, "Temps : %.3lf", static_cast<double>(SDL_GetTicks()) / 1000.0);
    draw_text(renderer, timer, TIMER_RECT, ORANGE, textures->font);
#endif
    update_screen(renderer);
}

void clean(SDL_Window* window, SDL_Renderer* renderer, resources_t* textures, world_t* world)
{
    clean_data(world);
    clean_textures(textures);
    clean_sdl(renderer, window);
    TTF_Quit();
}
