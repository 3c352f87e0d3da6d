// The pace of the race in play. Three loops run in turn, in blocks, so that whatever drifts (the
// machine's load, what the road shows) touches them alike:
//   reference: only the SDL calls a play frame must make (clear, a copy of each road tile, roadblock,
//              the main car and the finish line that are on the window, the timer text rendered,
//              uploaded, copied and destroyed, present) and the race's 5 ms sleep;
//   play:      the game's own frame as main runs it, run_frame, and the sleep it asks for;
//   play_100k: the same with 100,000 bullets behind the car, as a long game leaves them;
//   shots:     the game's own frame with a left click every SHOT_EVERY_FRAMES frames, as a player
//              shoots (about 20 a second), each a bullet made between two frames by the game's own
//              event handling; the process's resident memory, read after the first round of blocks
//              and at the end, gives what a thousand shots take (the other loops keep nothing).
// It also says whether a play frame lasts at least the race's sleep and not several times it.
// With "reference" after the frames, it runs the reference loop alone: scripts/bench.sh runs that in a
// process of its own under the C library's own allocator settings, so that any setting the game's
// code makes (in the loops above, which share its process) shows against it.
// Usage: pace [frames per loop, default 2000] [reference]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <vector>

#include "data.h"
#include "logic.h"
#include "long_game.h"

constexpr int BLOCK_FRAMES = 50;
constexpr int SHOT_EVERY_FRAMES = 3;
// The race sleeps 5 ms after every frame, whatever the game's own constant says.
constexpr Uint32 RACE_SLEEP_MS = 5;
// A play frame whose median period is this many sleeps or more is sleeping several times too long.
constexpr double MOST_SLEEPS_PER_FRAME = 3.0;

typedef struct {
    SDL_Texture* texture;
    SDL_Rect rect;
} copy_t;

// Where apply_sprite would put the texture of this sprite, if that place touches the window.
static void add_copy_if_on_window(std::vector<copy_t>* copies, SDL_Texture* texture, const sprite_t* s)
{
    if (texture == nullptr) {
        return;
    }
    SDL_Rect r{s->position.x - s->w / 2, s->position.y - s->h / 2, 0, 0};
    SDL_QueryTexture(texture, nullptr, nullptr, &r.w, &r.h);
    if (r.x < WINDOW_WIDTH && r.y < WINDOW_HEIGHT && r.x + r.w > 0 && r.y + r.h > 0) {
        copies->push_back({texture, r});
    }
}

// The copies the game screen of this world shows, in the order it draws them.
static std::vector<copy_t> copies_on_window(const world_t* world, const resources_t* textures)
{
    std::vector<copy_t> copies;
    const sprite_t* car = &world->Main_car;
    for (const element* e = world->Road; e != nullptr; e = e->nxt) {
        if (distance(e->val, *car) < DRAW_DISTANCE) {
            add_copy_if_on_window(&copies, textures->road, &e->val);
        }
    }
    for (const element* e = world->Barrage; e != nullptr; e = e->nxt) {
        if (e->val.disappear == 0 && distance(e->val, *car) < DRAW_DISTANCE) {
            add_copy_if_on_window(&copies, textures->barrage, &e->val);
        }
    }
    add_copy_if_on_window(&copies, textures->main_car, car);
    add_copy_if_on_window(&copies, textures->finish_line, &world->ligne_arivee);
    return copies;
}

static void reference_frame(SDL_Renderer* renderer, TTF_Font* font, const std::vector<copy_t>& copies)
{
    SDL_RenderClear(renderer);
    for (const copy_t& c : copies) {
        SDL_RenderCopy(renderer, c.texture, nullptr, &c.rect);
    }
    char timer[20];
    std::snprintf(timer, sizeof timer, "Temps : %.3lf", static_cast<double>(SDL_GetTicks()) / 1000.0);
    SDL_Surface* surface = TTF_RenderText_Solid(font, timer, SDL_Color{243, 89, 0, SDL_ALPHA_OPAQUE});
    SDL_Texture* text = SDL_CreateTextureFromSurface(renderer, surface);
    const SDL_Rect timer_rect{0, 0, 200, 100};
    SDL_RenderCopy(renderer, text, nullptr, &timer_rect);
    SDL_FreeSurface(surface);
    SDL_DestroyTexture(text);
    SDL_RenderPresent(renderer);
}

// Milliseconds a frame took, the sleep included (period) and without it (work).
typedef struct {
    std::vector<double> period;
    std::vector<double> work;
} samples_t;

static double ms_since(Uint64 start)
{
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// The process's resident memory in bytes (/proc/self/statm), 0 if it cannot be read.
static double resident_bytes()
{
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0.0;
    }
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        resident = 0;
    }
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A left click at the window's middle, queued as SDL queues the player's: the next frame's event
// handling fires a bullet from it.
static void queue_click()
{
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = WINDOW_WIDTH / 2;
    click.button.y = WINDOW_HEIGHT / 2;
    SDL_PushEvent(&click);
}

// With shots, a click is queued after every SHOT_EVERY_FRAMES-th frame and counted in *shots.
static void run_block(game_t* game, world_t* world, const std::vector<copy_t>* reference, samples_t* out,
                      int* shots = nullptr)
{
    SDL_Event event;
    for (int i = 0; i < BLOCK_FRAMES; ++i) {
        if (shots != nullptr && i % SHOT_EVERY_FRAMES == 0) {
            queue_click();
            ++*shots;
        }
        const Uint64 start = SDL_GetPerformanceCounter();
        Uint32 sleep = RACE_SLEEP_MS;
        if (reference != nullptr) {
            reference_frame(game->renderer, game->textures.font, *reference);
        } else {
            sleep = run_frame(&event, game->renderer, world, &game->textures);
        }
        out->work.push_back(ms_since(start));
        SDL_Delay(sleep);
        out->period.push_back(ms_since(start));
    }
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

static double mean(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Roadblocks in the car's lane are moved beside it, so that the car drives the whole run instead
// of standing at the first one.
static void clear_lane(world_t* world)
{
    const sprite_t* car = &world->Main_car;
    for (element* e = world->Barrage; e != nullptr; e = e->nxt) {
        const int reach = car->w / 2 + e->val.w / 2 + 10;
        if (std::abs(e->val.position.x - car->position.x) < reach) {
            e->val.position.x = car->position.x + (e->val.position.x < car->position.x ? -reach : reach);
        }
    }
}

static void copy_roadblocks(const world_t* from, world_t* to)
{
    element* d = to->Barrage;
    for (const element* s = from->Barrage; s != nullptr && d != nullptr; s = s->nxt, d = d->nxt) {
        d->val = s->val;
    }
}

// The reference loop alone, for as many frames as one loop of the whole measure.
static int reference_alone(game_t* game, int frames)
{
    world_t* plain = &game->world;
    plain->stop_menu = true;
    clear_lane(plain);
    samples_t ref{};
    for (int block = 0; block * BLOCK_FRAMES < frames; ++block) {
        const std::vector<copy_t> copies = copies_on_window(plain, &game->textures);
        run_block(game, nullptr, &copies, &ref);
        // The plain world moves on as the measure's play loop moves it, so that the road shows alike;
        // its steps draw nothing.
        for (int i = 0; i < BLOCK_FRAMES; ++i) {
            update_data(plain, &game->textures, game->renderer);
        }
    }
    std::printf("REFERENCE %s %s %.3f %.3f\n", SDL_GetCurrentVideoDriver(), renderer_name(game->renderer),
                median(ref.period), median(ref.work));
    close_game(game);
    return 0;
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(BLOCK_FRAMES, std::atoi(argv[1])) : 2000;
    game_t game;
    if (!open_game(&game)) {
        return 1;
    }
    if (argc > 2 && std::string_view(argv[2]) == "reference") {
        return reference_alone(&game, frames);
    }
    world_t* plain = &game.world;
    plain->stop_menu = true;
    clear_lane(plain);
    world_t crowded;
    new_world_in_play(&crowded);
    copy_roadblocks(plain, &crowded);
    add_long_game_bullets(&crowded, 100000, BULLET_SPEED);
    world_t shooting;
    new_world_in_play(&shooting);
    copy_roadblocks(plain, &shooting);

    samples_t ref{}, play{}, play_100k{}, shots{};
    int fired = 0;
    int fired_before = 0;
    double resident_before = 0.0;
    for (int block = 0; block * BLOCK_FRAMES < frames; ++block) {
        const std::vector<copy_t> copies = copies_on_window(plain, &game.textures);
        if (block == 3) {
            resident_before = resident_bytes();
            fired_before = fired;
        }
        run_block(&game, &shooting, nullptr, &shots, &fired);
        // The order turns each round, so that no loop always follows the same one.
        switch (block % 3) {
        case 0:
            run_block(&game, nullptr, &copies, &ref);
            run_block(&game, plain, nullptr, &play);
            run_block(&game, &crowded, nullptr, &play_100k);
            break;
        case 1:
            run_block(&game, plain, nullptr, &play);
            run_block(&game, &crowded, nullptr, &play_100k);
            run_block(&game, nullptr, &copies, &ref);
            break;
        default:
            run_block(&game, &crowded, nullptr, &play_100k);
            run_block(&game, nullptr, &copies, &ref);
            run_block(&game, plain, nullptr, &play);
            break;
        }
    }

    const char* driver = SDL_GetCurrentVideoDriver();
    const char* renderer = renderer_name(game.renderer);
    std::printf("pace of the race in play: video driver %s, renderer %s, %zu frames per loop in blocks of %d\n",
                driver, renderer, ref.period.size(), BLOCK_FRAMES);
    std::printf("%-10s %14s %12s %14s %12s\n", "loop", "period median", "period mean", "work median", "work mean");
    const struct {
        const char* name;
        const samples_t* s;
    } rows[] = {{"reference", &ref}, {"play", &play}, {"play_100k", &play_100k}, {"shots", &shots}};
    for (const auto& row : rows) {
        std::printf("%-10s %11.3f ms %9.3f ms %11.3f ms %9.3f ms\n", row.name, median(row.s->period),
                    mean(row.s->period), median(row.s->work), mean(row.s->work));
    }
    const double play_over_ref = median(play.period) / median(ref.period);
    const double crowded_over_play = median(play_100k.period) / median(play.period);
    std::printf("play / reference    = %.3f (target <= 1.05)\n", play_over_ref);
    std::printf("play_100k / play    = %.3f (target <= 1.10)\n", crowded_over_play);
    const double shortest = *std::min_element(play.period.begin(), play.period.end());
    const bool paced = shortest >= RACE_SLEEP_MS && median(play.period) < MOST_SLEEPS_PER_FRAME * RACE_SLEEP_MS;
    std::printf("play frame period: shortest %.3f ms, median %.3f ms (target: at least the %u ms sleep, "
                "under %.0f times it): %s\n",
                shortest, median(play.period), RACE_SLEEP_MS, MOST_SLEEPS_PER_FRAME, paced ? "met" : "MISSED");
    // One line for scripts/bench.sh to gather.
    std::printf("PACE %s %s %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", driver, renderer, median(ref.period),
                median(play.period), median(play_100k.period), median(ref.work), median(play.work),
                median(play_100k.work), play_over_ref, crowded_over_play);
    const double shots_over_ref = median(shots.period) / median(ref.period);
    const double growth = resident_bytes() - resident_before;
    const int measured = fired - fired_before;
    const double kib_per_1000 = measured > 0 ? growth / 1024.0 / (measured / 1000.0) : 0.0;
    std::printf("shots / reference   = %.3f, a shot every %d frames; resident memory %+.0f KiB over the last %d "
                "shots, %+.1f KiB a thousand (the bullets themselves take %.1f KiB a thousand)\n",
                shots_over_ref, SHOT_EVERY_FRAMES, growth / 1024.0, measured, kib_per_1000,
                1000.0 * static_cast<double>(sizeof(element)) / 1024.0);
    std::printf("SHOTS %s %s %.3f %.3f %.3f %d %.1f\n", driver, renderer, median(ref.period), median(shots.period),
                shots_over_ref, measured, kib_per_1000);
    std::printf("SLEEP %u %.3f %.3f %s\n", RACE_SLEEP_MS, shortest, median(play.period), paced ? "met" : "MISSED");

    release_bullets(&crowded);
    clean_data(&crowded);
    release_bullets(&shooting);
    clean_data(&shooting);
    close_game(&game);
    return 0;
}
