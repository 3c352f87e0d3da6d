// Soak: the real frame pieces of one edition (handle_events on random input pushed into SDL's queue,
// update_data, both screens on the software renderer) run for a long time headless, with the world's
// rules checked after every frame. A game that ends (Exit, finish line, death timer) is replaced by a
// fresh world, and so is every world after a fixed number of frames, so that the never-removed bullets
// stay few and clean_data / init_data run again and again.
//
// Usage: soak_edN FRAMES [DRAW_EVERY [RESTART_EVERY [SEED]]], in a directory holding IMG/ and font/.
// The seed of the input (argument, else SOAK_SEED, else the clock, for a manual soak that tries new
// input every run) is printed first and with every failure; the same seed replays the same input. The
// world itself also draws on rand(), which init_data seeds from the clock as the game does: the
// roadblocks and the ram throws of a replay differ unless it starts in the same second.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "constants.h"
#include "data.h"
#include "events.h"
#include "fonctions_SDL.h"
#include "graphics.h"
#include "liste.h"

// Frames a world is played on after its car's death when it is not left to the death timer.
constexpr long DEAD_FRAMES_KEPT = 3000;

// What the input of one frame contained, as far as the checks need it.
typedef struct {
    int button_downs;
    int left_downs;
    int escapes;
    int count;
    bool motion;
    int last_x;
    int last_y;
    std::string log;
} frame_input_t;

// The state carried from one frame to the next to check that things change only as they may.
typedef struct {
    int life;
    int dead;
    int nb_bullets;
    bool stop_menu;
    int enemy_life[ENEMY_CARS > 0 ? ENEMY_CARS : 1];
} snapshot_t;

typedef struct {
    long worlds;
    long exits;
    long finishes;
    long deaths;
    long restarts;
    long dead_replaced;
    long play_frames;
    long draws;
    long events;
    long shots;
    long rams;
} soak_stats_t;

static snapshot_t take_snapshot(const world_t* w)
{
    snapshot_t s{};
    s.life = w->Main_car.life;
    s.dead = w->dead;
    s.nb_bullets = w->nb_bullets;
    s.stop_menu = w->stop_menu;
    int i = 0;
    for (const element* e = w->Enemy_car; e != nullptr && i < ENEMY_CARS; e = e->nxt, ++i) {
        s.enemy_life[i] = e->val.life;
    }
    return s;
}

static void push(SDL_Event* e, frame_input_t* in)
{
    e->common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(e) != 1) {
        std::fprintf(stderr, "SDL_PushEvent failed: %s\n", SDL_GetError());
        std::exit(2);
    }
    in->count += 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %#x", e->type);
    in->log += buf;
}

static void push_motion(std::mt19937& rng, int x, int y, frame_input_t* in)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = static_cast<int>(rng() % 21) - 10;
    e.motion.yrel = static_cast<int>(rng() % 21) - 10;
    e.motion.state = rng() % 2;
    push(&e, in);
    in->motion = true;
    in->last_x = x;
    in->last_y = y;
    in->log += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

static void push_button(std::mt19937& rng, bool down, Uint8 button, frame_input_t* in)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(1 + rng() % 3);
    e.button.x = static_cast<int>(rng() % 1040) - 100;
    e.button.y = static_cast<int>(rng() % 850) - 100;
    push(&e, in);
    if (down) {
        in->button_downs += 1;
        if (button == SDL_BUTTON_LEFT) {
            in->left_downs += 1;
        }
    }
}

static SDL_Keycode random_key(std::mt19937& rng)
{
    static constexpr SDL_Keycode OTHER_KEYS[] = {SDLK_a,    SDLK_z,      SDLK_q,      SDLK_SPACE,  SDLK_RETURN,
                                                 SDLK_F1,   SDLK_LSHIFT, SDLK_LCTRL,  SDLK_TAB,    SDLK_BACKSPACE,
                                                 SDLK_KP_8, SDLK_0,      SDLK_DELETE, SDLK_PAGEUP, SDLK_UNKNOWN};
    const unsigned r = rng() % 1000;
    if (r < 3) {
        return SDLK_ESCAPE;
    }
    if (r < 850) {
        static constexpr SDL_Keycode ARROWS[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
        return ARROWS[rng() % 4];
    }
    if (r < 990) {
        return OTHER_KEYS[rng() % (sizeof OTHER_KEYS / sizeof OTHER_KEYS[0])];
    }
    return static_cast<SDL_Keycode>(rng());
}

static void push_key(std::mt19937& rng, bool down, SDL_Keycode key, frame_input_t* in)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = static_cast<Uint8>(rng() % 4 == 0);
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    push(&e, in);
    if (down && key == SDLK_ESCAPE) {
        in->escapes += 1;
    }
}

static void push_other(std::mt19937& rng, Uint32 window_id, frame_input_t* in)
{
    SDL_Event e{};
    switch (rng() % 5) {
    case 0: e.type = SDL_QUIT; break;
    case 1: {
        static constexpr Uint8 KINDS[] = {SDL_WINDOWEVENT_CLOSE,      SDL_WINDOWEVENT_ENTER,
                                          SDL_WINDOWEVENT_LEAVE,      SDL_WINDOWEVENT_FOCUS_GAINED,
                                          SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_EXPOSED,
                                          SDL_WINDOWEVENT_MOVED,      SDL_WINDOWEVENT_TAKE_FOCUS};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id;
        e.window.event = KINDS[rng() % (sizeof KINDS / sizeof KINDS[0])];
        break;
    }
    case 2:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<int>(rng() % 7) - 3;
        break;
    case 3:
        // An event the game has no use for. Not a text input: pushing SDL_TEXTINPUT crashes inside
        // SDL 3 when SDL 2 runs on it (a fault of sdl2-compat, not the game's: the game pushes no
        // events, and text input is one more event it drops unread).
        e.type = SDL_KEYMAPCHANGED;
        break;
    default: e.type = SDL_USEREVENT + rng() % 100; break;
    }
    push(&e, in);
}

// A click on a button: a motion somewhere inside its box, then a press and release of any button.
static void push_click_on(std::mt19937& rng, int cx, int cy, frame_input_t* in)
{
    const int x = cx - (BUTTON_WIDTH / 2 - 1) + static_cast<int>(rng() % (BUTTON_WIDTH - 1));
    const int y = cy - (BUTTON_HEIGHT / 2 - 1) + static_cast<int>(rng() % (BUTTON_HEIGHT - 1));
    push_motion(rng, x, y, in);
    const Uint8 button = rng() % 4 == 0 ? static_cast<Uint8>(2 + rng() % 4) : SDL_BUTTON_LEFT;
    push_button(rng, true, button, in);
    push_button(rng, false, button, in);
}

// The random input of one frame. It depends on the generator alone, never on the world, so a seed
// gives the same stream whatever the world does.
static frame_input_t push_frame_input(std::mt19937& rng, Uint32 window_id)
{
    frame_input_t in{};
    const unsigned r = rng() % 100000;
    if (r < 500) {
        push_click_on(rng, NEW_GAME_BUTTON_X, BUTTON_Y, &in);
    } else if (r < 505) {
        push_click_on(rng, EXIT_BUTTON_X, BUTTON_Y, &in);
    }
    const unsigned size = rng() % 1000;
    int n = 0;
    if (size < 550) {
        n = 0;
    } else if (size < 850) {
        n = 1;
    } else if (size < 990) {
        n = 2 + static_cast<int>(rng() % 3);
    } else {
        n = 5 + static_cast<int>(rng() % 60);
    }
    for (int i = 0; i < n; ++i) {
        const unsigned kind = rng() % 100;
        if (kind < 30) {
            push_motion(rng, static_cast<int>(rng() % 1040) - 100, static_cast<int>(rng() % 850) - 100, &in);
        } else if (kind < 38) {
            const Uint8 button = rng() % 2 == 0 ? SDL_BUTTON_LEFT : static_cast<Uint8>(2 + rng() % 4);
            push_button(rng, true, button, &in);
        } else if (kind < 43) {
            push_button(rng, false, static_cast<Uint8>(1 + rng() % 5), &in);
        } else if (kind < 78) {
            push_key(rng, true, random_key(rng), &in);
        } else if (kind < 95) {
            push_key(rng, false, random_key(rng), &in);
        } else {
            push_other(rng, window_id, &in);
        }
    }
    return in;
}

typedef struct {
    long frame;
    long world_frame;
    std::uint32_t seed;
    const char* replay;  // the command line that replays the input
    const frame_input_t* input;
} frame_context_t;

static bool failed(const frame_context_t* c, const char* what, long got, long expected)
{
    std::fprintf(stderr,
                 "SOAK FAILURE at frame %ld (frame %ld of its world): %s: got %ld, expected %ld\n"
                 "  input of the frame:%s\n  seed %u; replay the input with: %s\n",
                 c->frame, c->world_frame, what, got, expected, c->input->log.c_str(), c->seed, c->replay);
    return false;
}

#define SOAK_CHECK(cond, what, got, expected)                                                                     \
    do {                                                                                                          \
        if (!(cond)) {                                                                                            \
            return failed(ctx, what, static_cast<long>(got), static_cast<long>(expected));                        \
        }                                                                                                         \
    } while (0)

// Whether two sprites cover the same box: same centre, same size.
static bool same_box(const sprite_t* a, const sprite_t* b)
{
    return a->position.x == b->position.x && a->position.y == b->position.y && a->w == b->w && a->h == b->h;
}

// The world's rules after one frame, against the state before it and the input it was given.
static bool check_frame(const frame_context_t* ctx, const world_t* w, const snapshot_t* before,
                        const world_t* fresh)
{
    const frame_input_t* in = ctx->input;
    const sprite_t* car = &w->Main_car;
    const int bullets = tailleListe(w->bullet);
    SOAK_CHECK(w->nb_bullets == bullets, "nb_bullets against the length of the bullet list", w->nb_bullets,
               bullets);
    SOAK_CHECK(w->nb_bullets >= before->nb_bullets && w->nb_bullets - before->nb_bullets <= in->left_downs,
               "bullets fired in the frame (at most its left clicks)", w->nb_bullets - before->nb_bullets,
               in->left_downs);
    SOAK_CHECK(car->position.y == MAIN_CAR_Y, "main car y", car->position.y, MAIN_CAR_Y);
    SOAK_CHECK(car->position.x >= car->w && car->position.x <= WINDOW_WIDTH - car->w &&
                   (car->position.x - MAIN_CAR_X) % SIDE_STEP == 0,
               "main car x (45..795 in steps of 15 from 420)", car->position.x, MAIN_CAR_X);
    SOAK_CHECK(car->speed >= 0 && car->speed <= MAX_SPEED, "main car speed (0..10)", car->speed, MAX_SPEED);
    SOAK_CHECK(car->life <= before->life, "main car life never rises", car->life, before->life);
    SOAK_CHECK(w->dead >= before->dead && w->dead <= 1, "dead goes 0 to 1 once", w->dead, before->dead);
    SOAK_CHECK(w->dead == (car->life <= 0 ? 1 : 0), "dead exactly when no life is left", w->dead, car->life);
    SOAK_CHECK(car->direction == 0, "main car direction between frames", car->direction, 0);
    const int road = tailleListe(w->Road);
    const int blocks = tailleListe(w->Barrage);
    const int enemies = tailleListe(w->Enemy_car);
    SOAK_CHECK(road == ROAD_TILES, "road tiles", road, ROAD_TILES);
    SOAK_CHECK(blocks == ROADBLOCKS, "roadblocks", blocks, ROADBLOCKS);
    SOAK_CHECK(enemies == ENEMY_CARS, "enemy cars", enemies, ENEMY_CARS);
    int i = 0;
    for (const element* e = w->Enemy_car; e != nullptr; e = e->nxt, ++i) {
        SOAK_CHECK(e->val.life <= before->enemy_life[i] && e->val.life >= 0, "enemy car life never rises",
                   e->val.life, before->enemy_life[i]);
    }
    if (!before->stop_menu && w->stop_menu) {
        SOAK_CHECK(in->button_downs > 0, "menu to play without a click", in->button_downs, 1);
    }
    if (before->stop_menu && !w->stop_menu) {
        SOAK_CHECK(in->escapes > 0 && w->Main_car.life > 0, "play to menu without Escape", in->escapes, 1);
    }
    if (!before->stop_menu && in->button_downs == 0 && in->motion) {
        SOAK_CHECK(w->mouse.position.x == in->last_x && w->mouse.position.y == in->last_y,
                   "menu pointer after the frame's last motion", w->mouse.position.x, in->last_x);
    }
    if (w->gameover != 0) {
        bool explained = in->button_downs > 0;
#if EDITION == 3
        explained = explained || w->ligne_arivee.position.y >= car->position.y;
#endif
        explained = explained ||
                    (w->dead == 1 && std::time(nullptr) - static_cast<std::time_t>(w->time_mort) > DEATH_DELAY_S);
        SOAK_CHECK(explained, "game over without Exit, finish line or death timer", w->gameover, 0);
    }
    SOAK_CHECK(same_box(&w->new_game_menu, &fresh->new_game_menu) && same_box(&w->exit_menu, &fresh->exit_menu) &&
                   same_box(&w->settings_menu, &fresh->settings_menu) && same_box(&w->Menu, &fresh->Menu),
               "menu sprites never change", w->new_game_menu.position.x, fresh->new_game_menu.position.x);
    const int left = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    SOAK_CHECK(left == 0, "events left in the queue after the drain", left, 0);
    return true;
}

// The ways a world ends, told apart after the fact.
static void count_end(const world_t* w, soak_stats_t* stats)
{
#if EDITION == 3
    if (w->ligne_arivee.position.y >= w->Main_car.position.y) {
        stats->finishes += 1;
        return;
    }
#endif
    if (w->dead == 1) {
        stats->deaths += 1;
    } else {
        stats->exits += 1;
    }
}

static long parse_long(const char* text, const char* what)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0) {
        std::fprintf(stderr, "bad %s: %s\n", what, text);
        std::exit(2);
    }
    return v;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FRAMES [DRAW_EVERY [RESTART_EVERY [SEED]]]\n", argv[0]);
        return 2;
    }
    const long frames = parse_long(argv[1], "frame count");
    const long draw_every = argc > 2 ? parse_long(argv[2], "draw period") : 100;
    const long restart_every = argc > 3 ? parse_long(argv[3], "restart period") : 20000;
    std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
    if (argc > 4) {
        seed = static_cast<std::uint32_t>(parse_long(argv[4], "seed"));
    } else if (const char* env = std::getenv("SOAK_SEED"); env != nullptr && *env != '\0') {
        seed = static_cast<std::uint32_t>(parse_long(env, "SOAK_SEED"));
    }
    std::printf("soak: edition %d, %ld frames, drawn every %ld, fresh world every %ld, SOAK_SEED=%u\n", EDITION,
                frames, draw_every, restart_every, seed);
    std::fflush(stdout);
    const std::string replay = std::string(argv[0]) + " " + std::to_string(frames) + " " +
                               std::to_string(draw_every) + " " + std::to_string(restart_every) + " " +
                               std::to_string(seed);
    std::mt19937 rng(seed);

    SDL_Event event;
    world_t world;
    resources_t textures;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = nullptr;
    world.time_debut_jeu = static_cast<int>(std::time(nullptr));
    if (init_game(&window, &renderer, &textures, &world) != 0) {
        std::fprintf(stderr, "\nsoak: no window (set SDL_VIDEODRIVER=dummy)\n");
        clean_sdl(renderer, window);
        TTF_Quit();
        return 2;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("soak: renderer %s, video driver %s\n", info.name, SDL_GetCurrentVideoDriver());
    const Uint32 window_id = SDL_GetWindowID(window);
    const world_t fresh = world;

    soak_stats_t stats{};
    stats.worlds = 1;
    long world_frame = 0;
    long dead_frames = 0;
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames && ok; ++frame, ++world_frame) {
        const snapshot_t before = take_snapshot(&world);
        const bool draw = draw_every > 0 && frame % draw_every == 0;
        frame_input_t input{};
        if (!world.stop_menu) {
            input = push_frame_input(rng, window_id);
            handle_events(&event, renderer, &world, &textures);
            update_menu(&world, &textures, renderer);
            if (draw) {
                refresh_menu(renderer, &world, &textures);
                stats.draws += 1;
            }
        } else {
            stats.play_frames += 1;
            if (draw) {
                refresh_graphics(renderer, &world, &textures);
                stats.draws += 1;
            }
            update_data(&world, &textures, renderer);
            input = push_frame_input(rng, window_id);
            handle_events(&event, renderer, &world, &textures);
        }
        stats.events += input.count;
        stats.shots += world.nb_bullets - before.nb_bullets;
        stats.rams += before.life - world.Main_car.life;
        const frame_context_t ctx{frame, world_frame, seed, replay.c_str(), &input};
        ok = check_frame(&ctx, &world, &before, &fresh);
        const bool over = is_game_over(&world) != 0;
        if (over) {
            count_end(&world, &stats);
        }
        // The death timer counts wall-clock seconds, thousands of frames here: one world in four whose
        // car has lost its last life is left to it, the others are replaced a while after the death.
        dead_frames = world.dead == 1 ? dead_frames + 1 : 0;
        const bool wait_for_timer = stats.worlds % 4 == 1;
        const bool replace_dead = world.dead == 1 && !wait_for_timer && dead_frames >= DEAD_FRAMES_KEPT;
        if (over || replace_dead || (restart_every > 0 && world_frame + 1 >= restart_every && world.dead == 0)) {
            if (replace_dead && !over) {
                stats.dead_replaced += 1;
            } else if (!over) {
                stats.restarts += 1;
            }
            dead_frames = 0;
            clean_data(&world);
            init_data(&world);
            stats.worlds += 1;
            world_frame = -1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %s (seed %u) after %.1f s: %ld worlds (%ld Exit, %ld finish line, %ld death timer, "
                "%ld replaced after a death, %ld restarts), "
                "%ld play frames, %ld frames drawn, %ld events, %ld shots, %ld lives lost\n",
                ok ? "passed" : "FAILED", seed, seconds, stats.worlds, stats.exits, stats.finishes, stats.deaths,
                stats.dead_replaced, stats.restarts, stats.play_frames, stats.draws, stats.events, stats.shots,
                stats.rams);

    clean(window, renderer, &textures, &world);
    SDL_Quit();
    return ok ? 0 : 1;
}
