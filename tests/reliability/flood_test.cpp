// Floods: ten thousand events queued in SDL before one drain, in the menu and in play; every one is
// taken, in order, and none is lost.
#include <gtest/gtest.h>

#include <SDL.h>

#include <ostream>
#include <random>
#include <vector>

#include "constants.h"
#include "data.h"
#include "events.h"
#include "liste.h"
#include "sdl_events.h"

namespace {

constexpr int FLOOD = 10000;

class Flood : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        init_data(&world);
    }
    void TearDown() override
    {
        clean_data(&world);
        SDL_Quit();
    }

    // The whole queue taken in one call, as one frame of the game does.
    void drain()
    {
        ASSERT_EQ(queued(), pushed) << "SDL did not keep every pushed event";
        handle_events(&event, nullptr, &world, nullptr);
        EXPECT_EQ(queued(), 0);
    }

    static int queued() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); }

    void push(SDL_Event e)
    {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ++pushed;
    }
    void motion(int x, int y) { push(motion_event(x, y)); }
    void button(Uint32 type, Uint8 which) { push(button_event(type, which)); }
    void key(Uint32 type, SDL_Keycode sym) { push(key_event(type, sym)); }

    SDL_Event event{};
    world_t world{};
    int pushed = 0;
    std::mt19937 rng{20240601};
};

// A point of the window on neither New Game (50 < x < 250, 50 < y < 150) nor Exit (550 < x < 750).
bool on_a_button(int x, int y)
{
    return y > 50 && y < 150 && ((x > 50 && x < 250) || (x > 550 && x < 750));
}

TEST_F(Flood, MenuTakesTenThousandMotionsAndClicksAndStillSeesTheLastClick)
{
    int last_x = 0;
    int last_y = 0;
    while (pushed < FLOOD - 2) {
        do {
            last_x = static_cast<int>(rng() % 1000) - 80;
            last_y = static_cast<int>(rng() % 800) - 80;
        } while (on_a_button(last_x, last_y));
        if (rng() % 3 == 0) {
            button(rng() % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, static_cast<Uint8>(1 + rng() % 5));
        } else {
            motion(last_x, last_y);
        }
    }
    // Behind all of them, a click on Settings would do nothing; the flood ends on New Game.
    motion(151, 99);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    ASSERT_EQ(pushed, FLOOD);
    drain();
    EXPECT_TRUE(world.stop_menu);
    EXPECT_EQ(world.gameover, 0);
    EXPECT_EQ(world.mouse.position.x, 151);
    EXPECT_EQ(world.mouse.position.y, 99);
    EXPECT_EQ(world.nb_bullets, 0) << "the New Game click must not also fire";
}

TEST_F(Flood, MenuMotionFloodLeavesThePointerAtTheLastMotion)
{
    int x = 0;
    int y = 0;
    for (int i = 0; i < FLOOD; ++i) {
        x = static_cast<int>(rng() % 840);
        y = static_cast<int>(rng() % 650);
        motion(x, y);
    }
    drain();
    EXPECT_EQ(world.mouse.position.x, x);
    EXPECT_EQ(world.mouse.position.y, y);
    EXPECT_FALSE(world.stop_menu);
    EXPECT_EQ(world.gameover, 0);
}

TEST_F(Flood, PlayTurnsTenThousandLeftClicksIntoTenThousandShots)
{
    world.stop_menu = true;
    for (int i = 0; i < FLOOD; ++i) {
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    }
    drain();
    EXPECT_EQ(world.nb_bullets, FLOOD);
    ASSERT_EQ(tailleListe(world.bullet), FLOOD);
    // Before any Up the car faces left: every shot starts at (420 - 45, 487 + 7) and flies left.
    int wrong = 0;
    for (const element* e = world.bullet; e != nullptr; e = e->nxt) {
        wrong += e->val.position.x != 375 || e->val.position.y != 494 || e->val.direction != 3 ||
                 e->val.speed != BULLET_SPEED || e->val.w != BULLET_SIZE || e->val.h != BULLET_SIZE;
    }
    EXPECT_EQ(wrong, 0);
}

struct shot {
    int x;
    int y;
    int direction;
};

bool operator==(const shot& a, const shot& b)
{
    return a.x == b.x && a.y == b.y && a.direction == b.direction;
}

void PrintTo(const shot& s, std::ostream* os)
{
    *os << "(" << s.x << ", " << s.y << ") direction " << s.direction;
}

// The player's part of the flood is a fixed run of arrows and left clicks whose outcome is worked out
// below; between its events, at random, come events that do nothing in play (releases, other buttons,
// other keys, motion), and an Escape closes the flood.
TEST_F(Flood, PlayTakesTenThousandMixedKeysAndShotsInOrder)
{
    world.stop_menu = true;
    const SDL_Event click = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    const SDL_Event up = key_event(SDL_KEYDOWN, SDLK_UP);
    const SDL_Event down = key_event(SDL_KEYDOWN, SDLK_DOWN);
    const SDL_Event left = key_event(SDL_KEYDOWN, SDLK_LEFT);
    const SDL_Event right = key_event(SDL_KEYDOWN, SDLK_RIGHT);
    std::vector<SDL_Event> script;
    const auto times = [&](int n, const SDL_Event& e) { script.insert(script.end(), static_cast<size_t>(n), e); };
    std::vector<shot> shots;
    // Facing left as set up, 500 times: Right, a shot from 435 - 45, Left, a shot from 420 - 45.
    for (int i = 0; i < 500; ++i) {
        script.insert(script.end(), {right, click, left, click});
        shots.insert(shots.end(), {{390, 494, 3}, {375, 494, 3}});
    }
    // To the right edge, 795 after 25 of the 30 steps, and a shot; to the left edge, 45 after 50 of
    // the 60 steps, and a shot.
    times(30, right);
    times(1, click);
    times(60, left);
    times(1, click);
    shots.insert(shots.end(), {{750, 494, 3}, {0, 494, 3}});
    // Down to standing from 6 (edition 2: 10), then Up: speed 1, facing ahead; a shot from 100 above.
    times(12, down);
    times(1, up);
    times(1, click);
    shots.push_back({45, 387, 0});
    // 600 times Up, a shot, Down: the speed goes 2 and back to 1.
    for (int i = 0; i < 600; ++i) {
        script.insert(script.end(), {up, click, down});
        shots.push_back({45, 387, 0});
    }
    // Up 15 times from 1: the top speed 10 after 9 of them.
    times(15, up);

    static constexpr SDL_Keycode ARROWS[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_ESCAPE};
    static constexpr SDL_Keycode OTHERS[] = {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_F1, SDLK_LSHIFT, SDLK_KP_8};
    const auto no_effect = [&]() {
        switch (rng() % 5) {
        case 0: return key_event(SDL_KEYUP, ARROWS[rng() % 5]);
        case 1: return key_event(SDL_KEYDOWN, OTHERS[rng() % 6]);
        case 2: return button_event(SDL_MOUSEBUTTONDOWN, static_cast<Uint8>(2 + rng() % 4));
        case 3: return button_event(SDL_MOUSEBUTTONUP, static_cast<Uint8>(1 + rng() % 5));
        default: return motion_event(static_cast<int>(rng() % 840), static_cast<int>(rng() % 650));
        }
    };
    int noise = FLOOD - 1 - static_cast<int>(script.size());
    ASSERT_GT(noise, FLOOD / 2);
    for (const SDL_Event& e : script) {
        for (unsigned n = rng() % 4; n > 0 && noise > 0; --n, --noise) {
            push(no_effect());
        }
        push(e);
    }
    for (; noise > 0; --noise) {
        push(no_effect());
    }
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_EQ(pushed, FLOOD);
    drain();
    EXPECT_FALSE(world.stop_menu) << "the closing Escape was not taken";
    EXPECT_EQ(world.Main_car.position.x, 45);
    EXPECT_EQ(world.Main_car.position.y, 487);
    EXPECT_EQ(world.Main_car.speed, 10);
    EXPECT_EQ(world.Main_car.dir_texture, 0);
    EXPECT_EQ(world.Main_car.direction, 0);
    EXPECT_EQ(world.mouse.position.x, 420) << "motion in play does not move the mouse sprite";
    EXPECT_EQ(world.mouse.position.y, 325);
    ASSERT_EQ(shots.size(), 1603u);
    ASSERT_EQ(world.nb_bullets, 1603);
    std::vector<shot> fired;
    for (const element* e = world.bullet; e != nullptr; e = e->nxt) {
        fired.push_back({e->val.position.x, e->val.position.y, e->val.direction});
    }
    EXPECT_EQ(fired, shots);
}

}  // namespace
