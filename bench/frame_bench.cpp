// The cost of each piece of a frame: the world step and the game screen with 0 to 100,000 bullets,
// the menu screen, and the handling of 100 queued events.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "events.h"
#include "graphics.h"
#include "long_game.h"

// A long game's bullet counts.
constexpr int BULLET_COUNTS[] = {0, 1000, 10000, 100000};
constexpr int WORLDS = sizeof BULLET_COUNTS / sizeof BULLET_COUNTS[0];

static void bullet_counts(benchmark::internal::Benchmark* b)
{
    b->ArgName("bullets");
    for (int i = 0; i < WORLDS; ++i) {
        b->Arg(BULLET_COUNTS[i]);
    }
}

static world_t* world_with_bullets(world_t* worlds, int64_t count)
{
    int i = 0;
    while (i + 1 < WORLDS && BULLET_COUNTS[i] != count) {
        ++i;
    }
    return &worlds[i];
}

// One world for each count, in play, built once before any timing: the bullets of a long game are
// appended one by one, so their elements lie in the heap in list order, as they do here. Rebuilding a
// world for every run would leave them scattered over freed memory, and every walk would then measure
// the heap's disorder rather than the game.
static void build_worlds(world_t* worlds)
{
    for (int i = 0; i < WORLDS; ++i) {
        new_world_in_play(&worlds[i]);
        add_long_game_bullets(&worlds[i], BULLET_COUNTS[i], 0);
    }
}

static void release_worlds(world_t* worlds)
{
    for (int i = 0; i < WORLDS; ++i) {
        release_bullets(&worlds[i]);
        clean_data(&worlds[i]);
    }
}

// The car stands still (speed 0), so the scroll walks every list but shifts by nothing, and the
// bullets in flight hover in place: every iteration meets the same world. In the chase the rams are
// undone each time so that the car never loses its last life (that would stop the scroll).
static void bm_update_data(benchmark::State& state, game_t* game, world_t* worlds)
{
    world_t* world = world_with_bullets(worlds, state.range(0));
    world->Main_car.speed = 0;
    for (auto _ : state) {
        update_data(world, &game->textures, game->renderer);
        world->Main_car.life = MAIN_CAR_LIVES;
        world->dead = 0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world->nb_bullets));
}

static void bm_refresh_graphics(benchmark::State& state, game_t* game, world_t* worlds)
{
    world_t* world = world_with_bullets(worlds, state.range(0));
    for (auto _ : state) {
        refresh_graphics(game->renderer, world, &game->textures);
    }
}

static void bm_refresh_menu(benchmark::State& state, game_t* game)
{
    world_t world;
    init_data(&world);
    for (auto _ : state) {
        refresh_menu(game->renderer, &world, &game->textures);
    }
    clean_data(&world);
}

static SDL_Event key_down(SDL_Keycode key)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    return e;
}

// 100 play events that leave the car as they found it: Up and Down, Left and Right in pairs.
// With fire, every fourth is a left click instead, and the shots are taken back between iterations.
static void bm_handle_events_play(benchmark::State& state, game_t* game, bool fire)
{
    world_t world;
    new_world_in_play(&world);
    world.Main_car.speed = 5;
    const SDL_Keycode keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    SDL_Event event;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 100; ++i) {
            SDL_Event e = fire && i % 4 == 3 ? click : key_down(keys[i % 4]);
            SDL_PushEvent(&e);
        }
        state.ResumeTiming();
        handle_events(&event, game->renderer, &world, &game->textures);
        if (fire) {
            state.PauseTiming();
            release_bullets(&world);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
    release_bullets(&world);
    clean_data(&world);
}

// 100 pointer moves over the menu, none of them a click.
static void bm_handle_events_menu(benchmark::State& state, game_t* game)
{
    world_t world;
    init_data(&world);
    SDL_Event event;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 100; ++i) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = 100 + 5 * i;
            e.motion.y = 300 + i;
            SDL_PushEvent(&e);
        }
        state.ResumeTiming();
        handle_events(&event, game->renderer, &world, &game->textures);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    clean_data(&world);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    game_t game;
    if (!open_game(&game)) {
        return 1;
    }
    benchmark::AddCustomContext("edition", std::to_string(EDITION));
    benchmark::AddCustomContext("video_driver", SDL_GetCurrentVideoDriver());
    benchmark::AddCustomContext("renderer", renderer_name(game.renderer));

    world_t worlds[WORLDS];
    build_worlds(worlds);
    world_t* first = &worlds[0];
    benchmark::RegisterBenchmark("update_data", bm_update_data, &game, first)->Apply(bullet_counts);
    benchmark::RegisterBenchmark("refresh_graphics", bm_refresh_graphics, &game, first)
        ->Apply(bullet_counts)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("refresh_menu", bm_refresh_menu, &game)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("handle_events/play_keys", bm_handle_events_play, &game, false);
    benchmark::RegisterBenchmark("handle_events/play_keys_and_shots", bm_handle_events_play, &game, true);
    benchmark::RegisterBenchmark("handle_events/menu_moves", bm_handle_events_menu, &game);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release_worlds(worlds);
    close_game(&game);
    return 0;
}
