// One frame of the game's loop as main runs it, started as the program starts (init_game in a run
// directory of plain-coloured images, no font) on SDL's dummy driver. What a frame presented is read
// from the picture the dummy driver saves of every presented frame; what it did, from the world.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "constants.h"
#include "data.h"
#include "graphics.h"
#include "liste.h"
#include "param_names.h"
#include "run_dir_fixture.h"
#include "sdl_events.h"
#include "sdl_fixture.h"
#include "world_fixture.h"

namespace {

// The race sleeps 5 ms after every frame, the five-enemy edition 4 ms.
constexpr unsigned EDITION_SLEEP_MS = EDITION == 3 ? 5u : 4u;

// A presented frame as the window showed it.
struct picture {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb{nullptr, SDL_FreeSurface};

    SDL_Color pixel(int x, int y) const
    {
        const Uint32 p = static_cast<const Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x];
        SDL_Color c{0, 0, 0, 255};
        SDL_GetRGB(p, rgb->format, &c.r, &c.g, &c.b);
        return c;
    }
};

// What one frame left behind: the sleep it asked for and every picture it presented.
struct frame_result {
    unsigned sleep;
    std::vector<picture> presented;
};

class FrameLoop : public testing::Test {
protected:
    fixture_run_dir dir{false};
    SDL_Event event{};
    world_t world{};
    resources_t textures{};
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = nullptr;

    void SetUp() override
    {
        testing::internal::CaptureStderr();
        const int started = init_game(&window, &renderer, &textures, &world);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 0) << err;
        ASSERT_EQ(err.rfind("Erreur pendant chargement font: ", 0), 0u) << err;
        ASSERT_EQ(err.find("Erreur", 1), std::string::npos) << "only the font is missing: " << err;
        if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "dummy") != 0) {
            GTEST_SKIP() << "the presented pictures are the frames SDL's dummy video driver saves, not "
                         << SDL_GetCurrentVideoDriver() << "'s";
        }
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { clean(window, renderer, &textures, &world); }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // Runs one frame with the dummy driver saving each presented frame into the working directory.
    // SDL 2.26 reads the setting from the environment at each frame; SDL 3 (under SDL 2's names)
    // reads it as a hint: both are set for the frame.
    frame_result run_one_frame()
    {
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        SDL_SetHint("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1");
        const unsigned sleep = run_frame(&event, renderer, &world, &textures);
        SDL_SetHint("SDL_VIDEO_DUMMY_SAVE_FRAMES", "0");
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            if (entry.path().filename().string().rfind("SDL_window", 0) == 0) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        frame_result out{sleep, {}};
        for (const std::filesystem::path& f : files) {
            SDL_Surface* saved = SDL_LoadBMP(f.string().c_str());
            EXPECT_NE(saved, nullptr) << f << ": " << SDL_GetError();
            if (saved != nullptr) {
                picture p;
                p.rgb.reset(SDL_ConvertSurfaceFormat(saved, SDL_PIXELFORMAT_RGB888, 0));
                SDL_FreeSurface(saved);
                out.presented.push_back(std::move(p));
            }
            std::filesystem::remove(f);
        }
        return out;
    }

    static SDL_Color colour_of(const char* file) { return fixture_file(file).colour; }
};

struct menu_click {
    const char* name;  // the button
    int x, y;          // a point inside it
    bool plays;
    int gameover;
};

void PrintTo(const menu_click& c, std::ostream* os)
{
    *os << c.name;
}

class FrameLoopMenuClick : public FrameLoop, public testing::WithParamInterface<menu_click> {};

// A click is acted on in the frame that takes it, and the menu is still drawn and shown after it.
TEST_P(FrameLoopMenuClick, EventsComeFirstAndTheMenuIsStillPresented)
{
    const menu_click click = GetParam();
    ASSERT_FALSE(world.stop_menu);
    push(motion_event(click.x, click.y));
    push(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    const frame_result frame = run_one_frame();

    EXPECT_EQ(world.stop_menu, click.plays);
    EXPECT_EQ(world.gameover, click.gameover);
    EXPECT_EQ(frame.sleep, EDITION_SLEEP_MS);
    ASSERT_EQ(frame.presented.size(), 1u);
    const picture& shown = frame.presented[0];
    EXPECT_TRUE(same_colour(shown.pixel(10, 300), colour_of("menu.bmp")));
    EXPECT_TRUE(same_colour(shown.pixel(420, 487), colour_of("menu.bmp"))) << "no main car on the menu";
    EXPECT_TRUE(same_colour(shown.pixel(click.x, click.y), colour_of("boutton.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Buttons, FrameLoopMenuClick,
                         testing::Values(menu_click{"NewGame", 150, 100, true, 0},
                                         menu_click{"Exit", 650, 100, false, 1}),
                         named_case());

TEST_F(FrameLoop, NewGameStartsPlayWithTheNextFrame)
{
    push(motion_event(150, 100));
    push(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    ASSERT_EQ(run_one_frame().presented.size(), 1u);
    ASSERT_TRUE(world.stop_menu);
    const int road_y = world.Road->val.position.y;

    const frame_result frame = run_one_frame();
    ASSERT_EQ(frame.presented.size(), 1u);
    EXPECT_TRUE(same_colour(frame.presented[0].pixel(420, 487), colour_of("main_car.bmp")));
    EXPECT_NE(world.Road->val.position.y, road_y) << "the world stepped";
}

// Play: a roadblock beside the main car's lane, the car driving up at 3 pixels a frame.
class FrameLoopPlay : public FrameLoop {
protected:
    static constexpr int BLOCK_X = 150;
    static constexpr int BLOCK_Y = 200;  // the image's top row is 200 - 109 / 2 = 146

    void SetUp() override
    {
        FrameLoop::SetUp();
        clean_data(&world);
        world.stop_menu = true;
        world.Main_car.speed = 3;
        append(&world.Barrage, roadblock_at(BLOCK_X, BLOCK_Y));
    }
    // The first row of the roadblock's image in a picture, down the column of its centre.
    static int block_top(const picture& shown)
    {
        for (int y = 0; y < WINDOW_HEIGHT; ++y) {
            if (same_colour(shown.pixel(BLOCK_X, y), fixture_file("barrage.bmp").colour)) {
                return y;
            }
        }
        return -1;
    }
};

TEST_F(FrameLoopPlay, PictureShowsTheWorldBeforeTheStepAndInputActsOnTheNextStep)
{
    push(key_event(SDL_KEYDOWN, SDLK_UP));
    const frame_result first = run_one_frame();
    ASSERT_EQ(first.presented.size(), 1u);
    EXPECT_EQ(block_top(first.presented[0]), BLOCK_Y - 54) << "drawn before the step";
    EXPECT_EQ(world.Barrage->val.position.y, BLOCK_Y + 3) << "stepped at the speed before the Up key";
    EXPECT_EQ(world.Main_car.speed, 4) << "the Up key was handled in this frame";
    EXPECT_EQ(first.sleep, EDITION_SLEEP_MS);

    const frame_result second = run_one_frame();
    ASSERT_EQ(second.presented.size(), 1u);
    EXPECT_EQ(block_top(second.presented[0]), BLOCK_Y + 3 - 54);
    EXPECT_EQ(world.Barrage->val.position.y, BLOCK_Y + 3 + 4) << "stepped at the speed the Up key set";
    EXPECT_EQ(second.sleep, EDITION_SLEEP_MS);
}

TEST_F(FrameLoopPlay, EscapeStillShowsThatFrameAsPlayAndTheMenuNext)
{
    push(key_event(SDL_KEYDOWN, SDLK_ESCAPE));
    const frame_result escaped = run_one_frame();
    EXPECT_FALSE(world.stop_menu);
    ASSERT_EQ(escaped.presented.size(), 1u);
    EXPECT_TRUE(same_colour(escaped.presented[0].pixel(420, 487), colour_of("main_car.bmp")));
    EXPECT_EQ(world.Barrage->val.position.y, BLOCK_Y + 3) << "the step ran before the Escape key";

    const frame_result menu = run_one_frame();
    ASSERT_EQ(menu.presented.size(), 1u);
    EXPECT_TRUE(same_colour(menu.presented[0].pixel(420, 487), colour_of("menu.bmp")));
    EXPECT_EQ(world.Barrage->val.position.y, BLOCK_Y + 3) << "nothing moves in the menu";
    EXPECT_EQ(menu.sleep, EDITION_SLEEP_MS);
}

}  // namespace
