// Floods: ten thousand events queued in SDL before one drain, in the menu and in play; every one is
// taken, in order, and none is lost.
#include <gtest/gtest.h>

#include <SDL.h>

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

// The car as the described keys move it, one event at a time.
struct car_model {
    int x;
    int speed;
    int dir_texture;
};

struct shot {
    int x;
    int y;
    int direction;
};

TEST_F(Flood, PlayTakesTenThousandMixedKeysAndShotsInOrder)
{
    world.stop_menu = true;
    car_model car{world.Main_car.position.x, world.Main_car.speed, world.Main_car.dir_texture};
    std::vector<shot> shots;
    static constexpr SDL_Keycode OTHERS[] = {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_F1, SDLK_LSHIFT, SDLK_KP_8};
    while (pushed < FLOOD - 1) {
        const unsigned r = rng() % 100;
        if (r < 10) {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
            if (car.dir_texture == 3) {
                shots.push_back({car.x - 45, 494, 3});
            } else {
                shots.push_back({car.x, 387, 0});
            }
        } else if (r < 14) {
            button(SDL_MOUSEBUTTONDOWN, static_cast<Uint8>(2 + rng() % 4));
        } else if (r < 24) {
            key(SDL_KEYUP, SDLK_UP);
        } else if (r < 30) {
            key(SDL_KEYDOWN, OTHERS[rng() % 6]);
        } else {
            // No Up in the first fifth, so that the first shots leave from the car's left side.
            const unsigned k = pushed < FLOOD / 5 ? 1 + rng() % 3 : rng() % 4;
            if (k == 0) {
                key(SDL_KEYDOWN, SDLK_UP);
                car.dir_texture = 0;
                car.speed = car.speed <= 9 ? car.speed + 1 : car.speed;
            } else if (k == 1) {
                key(SDL_KEYDOWN, SDLK_DOWN);
                car.speed = car.speed > 0 ? car.speed - 1 : 0;
            } else if (k % 2 == 0) {
                key(SDL_KEYDOWN, SDLK_LEFT);
                car.x = car.x > 45 ? car.x - 15 : car.x;
            } else {
                key(SDL_KEYDOWN, SDLK_RIGHT);
                car.x = car.x < 795 ? car.x + 15 : car.x;
            }
        }
    }
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_EQ(pushed, FLOOD);
    ASSERT_TRUE(shots.front().direction == 3 && shots.back().direction == 0) << "the flood must shoot both ways";
    drain();
    EXPECT_FALSE(world.stop_menu) << "the closing Escape was not taken";
    EXPECT_EQ(world.Main_car.position.x, car.x);
    EXPECT_EQ(world.Main_car.position.y, 487);
    EXPECT_EQ(world.Main_car.speed, car.speed);
    EXPECT_EQ(world.Main_car.dir_texture, car.dir_texture);
    EXPECT_EQ(world.Main_car.direction, 0);
    ASSERT_EQ(world.nb_bullets, static_cast<int>(shots.size()));
    ASSERT_EQ(tailleListe(world.bullet), static_cast<int>(shots.size()));
    int i = 0;
    for (const element* e = world.bullet; e != nullptr; e = e->nxt, ++i) {
        const shot& s = shots[static_cast<size_t>(i)];
        ASSERT_EQ(e->val.position.x, s.x) << "shot " << i;
        ASSERT_EQ(e->val.position.y, s.y) << "shot " << i;
        ASSERT_EQ(e->val.direction, s.direction) << "shot " << i;
    }
}

}  // namespace
