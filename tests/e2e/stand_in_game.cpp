// A stand-in for the game in the tests of the tests' driver (renderer_check_test.py,
// switch_bound_test.py, frozen_clock_test.py): an SDL window of the game's size with a menu and a
// play screen, New Game and Exit clicked in the menu and Escape in play as in the game, one frame
// drawn after another with the game's sleep after each. Play shows the roadblocks the game would drop
// in the second its clock reads in that frame: the first BARS of them, each a red bar centred half a
// pixel left of the roadblock's x as the game's stripes are, in a row of its own.
//
// It misbehaves in one way at most, the one its environment names:
//   STAND_IN_RENDERER=opengl|software  draws with that renderer of SDL's, whatever the environment asks
//   STAND_IN_LATE_FRAMES=N             changes its screen N frames after the frame that reads the input
//   STAND_IN_CLOCK=moving              its clock runs on from the second it reads at its start, a
//                                      second for every second of SDL's ticks
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "constants.h"

// The roadblocks shown, and the rows their bars are drawn in: above the car's rows, apart enough for
// the tests' reading of the bars (cargame.scene.roadblock_bands) to see each one alone.
constexpr int BARS = 22;
constexpr int BAR_TOP = 12;
constexpr int BAR_PITCH = 18;
constexpr int BAR_HEIGHT = 10;
constexpr int BAR_WIDTH = 196;

static bool inside_button(int x, int y, int centre_x)
{
    return x >= centre_x - BUTTON_WIDTH / 2 && x < centre_x + BUTTON_WIDTH / 2 &&
           y >= BUTTON_Y - BUTTON_HEIGHT / 2 && y < BUTTON_Y + BUTTON_HEIGHT / 2;
}

static void fill(SDL_Renderer* renderer, SDL_Rect rect, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_SetRenderDrawColor(renderer, r, g, b, 255);
    SDL_RenderFillRect(renderer, &rect);
}

static void draw_menu(SDL_Renderer* renderer)
{
    fill(renderer, {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, 40, 40, 120);
    for (int x : {NEW_GAME_BUTTON_X, SETTINGS_BUTTON_X, EXIT_BUTTON_X}) {
        fill(renderer, {x - BUTTON_WIDTH / 2, BUTTON_Y - BUTTON_HEIGHT / 2, BUTTON_WIDTH, BUTTON_HEIGHT}, 243, 89,
             0);
    }
}

// The roadblocks of the start second as the game draws them (src/data.cpp): two numbers of rand for
// each, the first its x.
static void draw_play(SDL_Renderer* renderer, std::time_t second)
{
    fill(renderer, {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, 60, 60, 60);
    std::srand(static_cast<unsigned>(second));
    for (int i = 0; i < BARS; ++i) {
        const int x = std::rand() % ROADBLOCK_X_SPAN;
        std::rand();
        fill(renderer, {x - BAR_WIDTH / 2, BAR_TOP + i * BAR_PITCH, BAR_WIDTH, BAR_HEIGHT}, 200, 30, 30);
    }
}

// The renderer STAND_IN_RENDERER names, over what the environment asks for: SDL's software renderer
// presents without OpenGL only with the framebuffer's acceleration off.
static void force_renderer()
{
    const char* forced = SDL_getenv("STAND_IN_RENDERER");
    if (forced == nullptr) {
        return;
    }
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, forced, SDL_HINT_OVERRIDE);
    if (std::strcmp(forced, "software") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
}

int main()
{
    const char* late = SDL_getenv("STAND_IN_LATE_FRAMES");
    const long late_frames = late != nullptr ? std::strtol(late, nullptr, 10) : 0;
    const char* clock = SDL_getenv("STAND_IN_CLOCK");
    const bool moving_clock = clock != nullptr && std::strcmp(clock, "moving") == 0;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    force_renderer();
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
        SDL_CreateWindowAndRenderer(WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_SHOWN, &window, &renderer) != 0) {
        SDL_Log("stand-in: %s", SDL_GetError());
        return EXIT_FAILURE;
    }
    const std::time_t started = std::time(nullptr);

    bool in_play = false;
    bool running = true;
    long frame = 0;
    long switch_at = -1;  // the frame that changes the screen, once an input asked for it
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            const bool left_click = event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT;
            if (!in_play && left_click && inside_button(event.button.x, event.button.y, EXIT_BUTTON_X)) {
                running = false;
            } else if (switch_at < 0 && !in_play && left_click &&
                       inside_button(event.button.x, event.button.y, NEW_GAME_BUTTON_X)) {
                switch_at = frame + late_frames;
            } else if (switch_at < 0 && in_play && event.type == SDL_KEYDOWN &&
                       event.key.keysym.sym == SDLK_ESCAPE) {
                switch_at = frame + late_frames;
            }
        }
        if (switch_at >= 0 && frame >= switch_at) {
            in_play = !in_play;
            switch_at = -1;
        }
        if (in_play) {
            const std::time_t now = moving_clock ? started + SDL_GetTicks() / 1000 : std::time(nullptr);
            draw_play(renderer, now);
        } else {
            draw_menu(renderer);
        }
        SDL_RenderPresent(renderer);
        SDL_Delay(FRAME_DELAY_MS);
        ++frame;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return EXIT_SUCCESS;
}
