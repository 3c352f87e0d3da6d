// Start-up and shut-down as the program runs them, on SDL's dummy driver in a run directory of
// plain-coloured images: which image each texture holds, the size the font is opened at, that
// shut-down gives everything back, and the messages of a start-up that cannot open its window.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "constants.h"
#include "data.h"
#include "fonctions_SDL.h"
#include "graphics.h"
#include "liste.h"
#include "run_dir_fixture.h"
#include "sdl_allocations.h"
#include "sdl_fixture.h"
#include "world_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A helper's failure: exactly its own words, then SDL's error text, which is not empty and has no
// line end (these messages run on into whatever is printed next).
void expect_message(const std::string& err, const std::string& words)
{
    ASSERT_EQ(err.rfind(words, 0), 0u) << err;
    const std::string sdl_text = err.substr(words.size());
    EXPECT_FALSE(sdl_text.empty()) << err;
    EXPECT_EQ(sdl_text.find('\n'), std::string::npos) << err;
    EXPECT_EQ(err.find("Erreur", 1), std::string::npos) << "one message only: " << err;
}

// SDL's allocations outstanding while it is not started: SDL_Quit also frees the error text SDL
// keeps for the thread, which shut-down frees too.
int sdl_allocations_stopped()
{
    SDL_Quit();
    return sdl_allocations();
}

// Everything main holds, started by init_game in a fixture run directory with the game's font.
struct started_game {
    world_t world{};
    resources_t textures{};
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = nullptr;
    std::string err;
    int result = 0;

    started_game()
    {
        CaptureStderr();
        result = init_game(&window, &renderer, &textures, &world);
        err = GetCapturedStderr();
    }
};

// What SDL keeps from its first start to the end of the program (SDL 3 keeps the pixel formats it has
// met, and more) is not the game's to release: a start and shut-down run once, counted, leaves that
// behind, and the blocks a second one leaves are the ones it lost.
void start_and_clean_once()
{
    sdl_allocations();
    started_game game;
    if (game.result == 0) {
        clean(game.window, game.renderer, &game.textures, &game.world);
    } else {
        clean_sdl(game.renderer, game.window);
        TTF_Quit();
    }
}

TEST(StartUp, CleanGivesBackEverythingInitGameTookTheBulletsIncluded)
{
    fixture_run_dir dir(true);
    start_and_clean_once();
    const int baseline = sdl_allocations_stopped();
    started_game game;
    ASSERT_EQ(game.result, 0) << game.err;
    EXPECT_EQ(game.err, "");
    EXPECT_NE(game.window, nullptr);
    EXPECT_NE(game.renderer, nullptr);
    EXPECT_NE(game.textures.font, nullptr);
    EXPECT_NE(game.world.Road, nullptr);
    EXPECT_NE(game.world.Barrage, nullptr);
#if EDITION == 2
    EXPECT_NE(game.world.Enemy_car, nullptr);
#endif
    append(&game.world.bullet, bullet_at(420, 300, 0));
    game.world.nb_bullets = 1;
    EXPECT_GT(sdl_allocations(), baseline) << "the window, renderer, textures and font are SDL's allocations";

    clean(game.window, game.renderer, &game.textures, &game.world);
    EXPECT_EQ(sdl_allocations(), baseline);
    EXPECT_EQ(game.world.Road, nullptr);
    EXPECT_EQ(game.world.Barrage, nullptr);
    EXPECT_EQ(game.world.Enemy_car, nullptr);
    EXPECT_EQ(game.world.bullet, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(TTF_WasInit(), 0);
}

// Every text is rendered at 200 points and then shrunk into its rectangle, which keeps the menu's
// letters smooth: the font start-up opens has the game font's measures at that size.
TEST(StartUp, TheFontIsOpenedAtTwoHundredPoints)
{
    fixture_run_dir dir(true);
    started_game game;
    ASSERT_EQ(game.result, 0) << game.err;
    ASSERT_NE(game.textures.font, nullptr);
    TTF_Font* reference = TTF_OpenFont(font_path().c_str(), 200);
    ASSERT_NE(reference, nullptr) << TTF_GetError();
    EXPECT_EQ(TTF_FontHeight(game.textures.font), TTF_FontHeight(reference));
    EXPECT_EQ(TTF_FontAscent(game.textures.font), TTF_FontAscent(reference));
    int w = 0, h = 0, reference_w = 0, reference_h = 0;
    EXPECT_EQ(TTF_SizeText(game.textures.font, "New Game", &w, &h), 0);
    EXPECT_EQ(TTF_SizeText(reference, "New Game", &reference_w, &reference_h), 0);
    EXPECT_EQ(w, reference_w) << "the width of the menu's first text";
    TTF_CloseFont(reference);
    clean(game.window, game.renderer, &game.textures, &game.world);
}

// Without SDL there is no window: init_game stops there, and main gives back what was started.
TEST(StartUp, WhenSdlCannotStartNothingAfterItIsStarted)
{
    fixture_run_dir dir(true);
    const char* before = SDL_getenv("SDL_VIDEODRIVER");
    const std::string saved = before != nullptr ? before : "";
    SDL_setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    start_and_clean_once();
    const int baseline = sdl_allocations_stopped();
    started_game game;
    SDL_setenv("SDL_VIDEODRIVER", saved.c_str(), 1);

    EXPECT_EQ(game.result, -1);
    expect_message(game.err, "Erreur initialisation de la SDL : ");
    EXPECT_EQ(game.window, nullptr);
    EXPECT_EQ(game.renderer, nullptr);
    EXPECT_EQ(game.textures.font, nullptr);
    EXPECT_EQ(game.textures.main_car, nullptr);
    EXPECT_EQ(game.world.Road, nullptr) << "the world is not filled";
    clean_sdl(game.renderer, game.window);
    TTF_Quit();
    EXPECT_EQ(sdl_allocations(), baseline);
}

// Which texture field holds which image file; the three buttons share one file.
using texture_member = SDL_Texture* resources_t::*;
struct texture_field {
    const char* name;
    texture_member field;
    const char* file;
};

const texture_field TEXTURE_FIELDS[] = {
    {"main_car", &resources_t::main_car, "main_car.bmp"},
    {"enemy_car", &resources_t::enemy_car, "enemy_car.bmp"},
    {"barrage", &resources_t::barrage, "barrage.bmp"},
    {"road", &resources_t::road, "road.bmp"},
    {"bullet", &resources_t::bullet, "bullet.bmp"},
    {"menu", &resources_t::menu, "menu.bmp"},
    {"exit_button", &resources_t::exit_button, "boutton.bmp"},
    {"new_game_button", &resources_t::new_game_button, "boutton.bmp"},
    {"settings_button", &resources_t::settings_button, "boutton.bmp"},
#if EDITION == 3
    {"finish_line", &resources_t::finish_line, "finish_line.bmp"},
#endif
};

// The pixels of texture drawn alone at its own size in the top-left corner of the game's renderer.
std::vector<Uint32> drawn_alone(SDL_Renderer* renderer, SDL_Texture* texture, int w, int h)
{
    SDL_RenderClear(renderer);
    const SDL_Rect at{0, 0, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &at);
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4), 0)
        << SDL_GetError();
    return pixels;
}

TEST(StartUp, EveryTextureHoldsTheImageOfItsOwnFile)
{
    fixture_run_dir dir(false);
    started_game game;
    ASSERT_EQ(game.result, 0) << game.err;
    SDL_PixelFormat* rgb = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    for (const texture_field& f : TEXTURE_FIELDS) {
        const fixture_image image = fixture_file(f.file);
        SDL_Texture* texture = game.textures.*f.field;
        ASSERT_NE(texture, nullptr) << f.name;
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, image.w) << f.name;
        EXPECT_EQ(h, image.h) << f.name;
        const Uint32 expected = SDL_MapRGB(rgb, image.colour.r, image.colour.g, image.colour.b);
        int wrong = 0;
        for (const Uint32 p : drawn_alone(game.renderer, texture, image.w, image.h)) {
            wrong += (p & 0xffffffu) != (expected & 0xffffffu) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << f.name << " is not all the colour of " << f.file;
    }
    SDL_FreeFormat(rgb);
    clean(game.window, game.renderer, &game.textures, &game.world);
}

}  // namespace
