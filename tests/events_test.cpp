// Input through SDL's own event queue: the menu's buttons under the last mouse motion, and in play
// the arrows, Escape and the left button, each event handled in the state in force when it is taken.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "events.h"
#include "param_names.h"
#include "sdl_events.h"
#include "sdl_fixture.h"
#include "world_fixture.h"

namespace {

// Tests build SDL events, put them on the real queue with the push helpers, then let drain hand
// the whole queue to handle_events and compare the world with what is expected. Because nothing is
// handled until drain runs, one test can queue a state change and the input behind it and see both
// handled in a single call. The world starts in the menu, so tests of play input call play before
// drain. Parameterised suites cover the button borders, the shot positions and the states of a
// dead car; the snapshot helpers check input that must change nothing.
void push(SDL_Event e)
{
    // SDL_PushEvent gives 1 when the event is queued, 0 when a filter drops it and a negative
    // value on error. A failed ASSERT here leaves only this helper, so the calling test still runs
    // on.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_motion(int x, int y)
{
    push(motion_event(x, y));
}

// The click's own coordinates are where the pointer is not, to show they are not used.
void push_button(Uint8 button, Uint32 type = SDL_MOUSEBUTTONDOWN)
{
    SDL_Event e = button_event(type, button);
    e.button.clicks = 1;
    // This point is the centre of the Exit button, so a handler that read the click's coordinates
    // would end the game in tests that expect New Game or nothing.
    e.button.x = 650;
    e.button.y = 100;
    push(e);
}

void push_key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN)
{
    push(key_event(type, key));
}

void push_quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
}

// The world as set up, its lists left empty, in menu state.
class Events : public sdl_test {
protected:
    test_world tw;
    // An alias of the world inside tw: drain passes its address on, so checks made through w see
    // what the handler changed.
    world_t& w = tw.w;
    SDL_Event event{};

    void drain()
    {
        handle_events(&event, nullptr, &w, nullptr);
        // With a null buffer, a peek counts the matching events without removing them, so 0 means
        // that one call to handle_events took everything.
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
            << "the queue is drained";
    }
    void play() { w.stop_menu = true; }
};

// Everything input may change, to compare before and after.
struct snapshot {
    // The sprites are held by value, so later changes to the world do not reach them. The bullet
    // member is only the list's head pointer; comparing it finds a shot added to the empty list,
    // not a change inside a node.
    sprite_t car, mouse;
    bool stop_menu;
    int gameover, nb_bullets;
    list_t bullet;
};

snapshot take(const world_t& w)
{
    return {w.Main_car, w.mouse, w.stop_menu, w.gameover, w.nb_bullets, w.bullet};
}

void expect_unchanged(const snapshot& before, const world_t& w)
{
    EXPECT_TRUE(same_sprite(before.car, w.Main_car));
    EXPECT_TRUE(same_sprite(before.mouse, w.mouse));
    EXPECT_EQ(before.stop_menu, w.stop_menu);
    EXPECT_EQ(before.gameover, w.gameover);
    EXPECT_EQ(before.nb_bullets, w.nb_bullets);
    EXPECT_EQ(before.bullet, w.bullet);
}

struct menu_click {
    const char* name;
    int x, y;
    bool starts_play, ends_game;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// menu_click.
void PrintTo(const menu_click& p, std::ostream* os)
{
    *os << "click at (" << p.x << ", " << p.y << ")";
}

// Events already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class EventsMenuClick : public Events, public testing::WithParamInterface<menu_click> {};

// The boxes are 50 < x < 250 for New Game and 550 < x < 750 for Exit, both with 50 < y < 150. So x
// = 51 starts play and x = 50 does nothing.
TEST_P(EventsMenuClick, ButtonsCountStrictlyInsideTheirBox)
{
    const menu_click p = GetParam();
    push_motion(p.x, p.y);
    push_button(SDL_BUTTON_LEFT);
    drain();
    // The sprite follows the motion even where the click then hits no button.
    EXPECT_EQ(w.mouse.position, (position_t{p.x, p.y}));
    EXPECT_EQ(w.stop_menu, p.starts_play);
    EXPECT_EQ(w.gameover, p.ends_game ? 1 : 0);
    EXPECT_EQ(w.nb_bullets, 0) << "a New Game click fires no shot";
}

INSTANTIATE_TEST_SUITE_P(Borders, EventsMenuClick,
                         testing::Values(menu_click{"NewGameCentre", 150, 100, true, false},
                                         menu_click{"NewGameLeftEdge", 50, 100, false, false},
                                         menu_click{"NewGameJustInsideLeft", 51, 100, true, false},
                                         menu_click{"NewGameJustInsideRight", 249, 100, true, false},
                                         menu_click{"NewGameRightEdge", 250, 100, false, false},
                                         menu_click{"NewGameTopEdge", 150, 50, false, false},
                                         menu_click{"NewGameJustInsideTop", 150, 51, true, false},
                                         menu_click{"NewGameJustInsideBottom", 150, 149, true, false},
                                         menu_click{"NewGameBottomEdge", 150, 150, false, false},
                                         menu_click{"ExitCentre", 650, 100, false, true},
                                         menu_click{"ExitLeftEdge", 550, 100, false, false},
                                         menu_click{"ExitJustInsideLeft", 551, 100, false, true},
                                         menu_click{"ExitJustInsideRight", 749, 100, false, true},
                                         menu_click{"ExitRightEdge", 750, 100, false, false},
                                         menu_click{"ExitTopEdge", 650, 50, false, false},
                                         menu_click{"ExitJustInsideTop", 650, 51, false, true},
                                         menu_click{"ExitJustInsideBottom", 650, 149, false, true},
                                         menu_click{"ExitBottomEdge", 650, 150, false, false},
                                         menu_click{"Settings", 400, 100, false, false},  // Settings does nothing
                                         menu_click{"WindowCentre", 420, 325, false, false}),
                         named_case());

TEST_F(Events, ClickBeforeAnyMotionTestsTheMouseSpriteWhereItWasSetUp)
{
    // This point misses both boxes: 420 lies between 250 and 550, and 325 is below 150.
    ASSERT_EQ(w.mouse.position, (position_t{420, 325}));
    push_button(SDL_BUTTON_LEFT);  // carries (650, 100), on Exit
    drain();
    EXPECT_FALSE(w.stop_menu);
    EXPECT_EQ(w.gameover, 0);
}

TEST_F(Events, ClickTestsTheLastMotionNotItsOwnPosition)
{
    // The earlier motion is on Exit as well, so using either it or the click's own position would
    // set gameover.
    push_motion(650, 100);
    push_motion(150, 100);
    push_button(SDL_BUTTON_LEFT);  // carries (650, 100), on Exit
    drain();
    EXPECT_TRUE(w.stop_menu);
    EXPECT_EQ(w.gameover, 0);
}

TEST_F(Events, MiddleAndRightButtonsStartPlayToo)
{
    for (const Uint8 button : {SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT}) {
        // The previous round left the world in play, where the check below would pass without the
        // button doing anything.
        w.stop_menu = false;
        push_motion(150, 100);
        push_button(button);
        drain();
        EXPECT_TRUE(w.stop_menu) << "button " << int(button);
    }
}

TEST_F(Events, ReleasesKeysAndQuitDoNothingInTheMenu)
{
    push_motion(150, 100);
    // The motion is handled before the snapshot, so the pointer already rests on New Game and a
    // release mistaken for a press would start play.
    drain();
    const snapshot before = take(w);
    push_button(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    for (const SDL_Keycode key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_ESCAPE}) {
        push_key(key);
    }
    push_quit();
    drain();
    expect_unchanged(before, w);
}

TEST_F(Events, ExitEndsTheGameAndTheRestOfTheQueueIsStillHandled)
{
    push_motion(650, 100);
    push_button(SDL_BUTTON_LEFT);
    // Exit leaves the world in menu state, so this motion still moves the sprite.
    push_motion(300, 400);
    drain();
    EXPECT_EQ(w.gameover, 1);
    EXPECT_EQ(w.mouse.position, (position_t{300, 400}));
}

TEST_F(Events, LeftClickQueuedBehindNewGameFiresExactlyOneShot)
{
    push_motion(150, 100);
    push_button(SDL_BUTTON_LEFT);
    // The first click has already switched to play when this one is taken, so it fires instead of
    // testing the buttons.
    push_button(SDL_BUTTON_LEFT);
    drain();
    EXPECT_TRUE(w.stop_menu);
    EXPECT_EQ(w.nb_bullets, 1);
    EXPECT_EQ(tailleListe(w.bullet), 1);
}

TEST_F(Events, MotionQueuedBehindEscapeMovesTheMouseSprite)
{
    play();
    push_motion(10, 20);
    push_key(SDLK_ESCAPE);
    // Escape has put the menu back by now, and motion counts there; in play it leaves the sprite
    // alone.
    push_motion(30, 40);
    drain();
    EXPECT_FALSE(w.stop_menu);
    EXPECT_EQ(w.mouse.position, (position_t{30, 40}));
}

TEST_F(Events, UpPointsTheCarAheadAndSpeedsUpToTen)
{
    play();
    w.Main_car.direction = 2;
    w.Main_car.speed = 6;
    push_key(SDLK_UP);
    drain();
    EXPECT_EQ(w.Main_car.direction, 0);
    EXPECT_EQ(w.Main_car.dir_texture, 0);
    EXPECT_EQ(w.Main_car.speed, 7);

    // At the top speed the key still has to turn the car, so direction and texture are set away
    // from 0 again.
    w.Main_car.direction = 2;
    w.Main_car.dir_texture = 3;
    w.Main_car.speed = 10;
    push_key(SDLK_UP);
    drain();
    EXPECT_EQ(w.Main_car.direction, 0);
    EXPECT_EQ(w.Main_car.dir_texture, 0);
    EXPECT_EQ(w.Main_car.speed, 10);
}

TEST_F(Events, DownSlowsDownToStandingAndKeepsTheDirection)
{
    play();
    w.Main_car.direction = 2;
    w.Main_car.speed = 1;
    push_key(SDLK_DOWN);
    // The first press takes the speed from 1 to 0; the second must leave it at 0, not at -1.
    push_key(SDLK_DOWN);
    drain();
    EXPECT_EQ(w.Main_car.speed, 0);
    EXPECT_EQ(w.Main_car.direction, 2);
    EXPECT_EQ(w.Main_car.dir_texture, 3);
}

TEST_F(Events, SideStepsOf15StopAt795AndAt45)
{
    play();
    const int speed = w.Main_car.speed;
    w.Main_car.direction = 2;
    push_key(SDLK_RIGHT);
    drain();
    EXPECT_EQ(w.Main_car.position.x, 435);
    EXPECT_EQ(w.Main_car.direction, 0);
    // The step to the right has set the direction to 0, so it is turned away again to show that
    // the left step resets it too.
    w.Main_car.direction = 2;
    push_key(SDLK_LEFT);
    drain();
    EXPECT_EQ(w.Main_car.position.x, 420);
    EXPECT_EQ(w.Main_car.direction, 0);

    // From 420, 25 steps of 15 reach 795 and the other 15 presses do nothing. On the way back, 50
    // of the 80 presses cover the 750 down to 45.
    for (int i = 0; i < 40; ++i) {
        push_key(SDLK_RIGHT);
    }
    drain();
    EXPECT_EQ(w.Main_car.position.x, 795);
    for (int i = 0; i < 80; ++i) {
        push_key(SDLK_LEFT);
    }
    drain();
    EXPECT_EQ(w.Main_car.position.x, 45);
    EXPECT_EQ(w.Main_car.position.y, 487);
    EXPECT_EQ(w.Main_car.dir_texture, 3);
    EXPECT_EQ(w.Main_car.speed, speed);
}

// The first six numbers set up the car; the last three are the position and direction expected of
// the shot.
struct shot_case {
    const char* name;
    int car_x, car_y, car_w, car_h, dir_texture;
    int x, y, direction;
};

void PrintTo(const shot_case& p, std::ostream* os)
{
    *os << "car (" << p.car_x << ", " << p.car_y << ") " << p.car_w << "x" << p.car_h << " facing "
        << p.dir_texture;
}

class EventsShot : public Events, public testing::WithParamInterface<shot_case> {};

TEST_P(EventsShot, LeftClickFiresFromTheSideTheCarFaces)
{
    const shot_case p = GetParam();
    play();
    w.Main_car.position = {p.car_x, p.car_y};
    w.Main_car.w = p.car_w;
    w.Main_car.h = p.car_h;
    // Only the texture's side is set, not direction, because the shot goes by dir_texture.
    w.Main_car.dir_texture = p.dir_texture;
    push_button(SDL_BUTTON_LEFT);
    drain();
    ASSERT_EQ(w.nb_bullets, 1);
    ASSERT_NE(w.bullet, nullptr);
    ASSERT_EQ(w.bullet->nxt, nullptr);
    // The whole sprite is compared, so a change to the shot's size or other starting values has to
    // be made here too.
    sprite_t expected = make_sprite(p.x, p.y, 16, 16, 50, 1, Bullet);
    expected.direction = p.direction;
    EXPECT_TRUE(same_sprite(w.bullet->val, expected))
        << "at (" << w.bullet->val.position.x << ", " << w.bullet->val.position.y << ") direction "
        << w.bullet->val.direction;
}

// For the car at (420, 487), 45 by 100, a shot to the left starts at 420 - 45 = 375 and one to the
// right at 420 + 45 = 465, both at 487 + 0.07 x 100 = 494. Ahead it starts one car height up, at
// 487 - 100 = 387. Rounding down would give -48 in the last case.
INSTANTIATE_TEST_SUITE_P(Sides, EventsShot,
                         testing::Values(shot_case{"FacingLeft", 420, 487, 45, 100, 3, 375, 494, 3},
                                         shot_case{"FacingAhead", 420, 487, 45, 100, 0, 420, 387, 0},
                                         shot_case{"FacingRight", 420, 487, 45, 100, 1, 465, 494, 1},
                                         shot_case{"FacingDown", 420, 487, 45, 100, 2, 440, 517, 2},
                                         // -50 + 0.07 x 30 = -47.9, cut toward zero
                                         shot_case{"FacingLeftStartCutTowardZero", 420, -50, 45, 30, 3, 375, -47,
                                                   3}),
                         named_case());

TEST_F(Events, ShotAfterAnUpLeavesAheadOfTheCar)
{
    play();
    // Up sets dir_texture to 0 before the click is taken, so the shot leaves from above the car
    // and not from its left side at (375, 494).
    push_key(SDLK_UP);
    push_button(SDL_BUTTON_LEFT);
    drain();
    ASSERT_EQ(w.nb_bullets, 1);
    EXPECT_EQ(w.bullet->val.position, (position_t{420, 387}));
    EXPECT_EQ(w.bullet->val.direction, 0);
}

TEST_F(Events, ThreeClicksInOneDrainFireThreeShotsOldestFirst)
{
    play();
    push_button(SDL_BUTTON_LEFT);
    push_key(SDLK_RIGHT);
    push_button(SDL_BUTTON_LEFT);
    push_key(SDLK_RIGHT);
    push_button(SDL_BUTTON_LEFT);
    drain();
    EXPECT_EQ(w.nb_bullets, 3);
    // The car stands at 420, 435 and 450 for the three clicks, and each shot starts 45 to its
    // left. Side steps leave dir_texture alone, so all three go left.
    EXPECT_EQ(positions(w.bullet), (std::vector<position_t>{{375, 494}, {390, 494}, {405, 494}}));
}

TEST_F(Events, OtherButtonsReleasesMotionOtherKeysAndQuitDoNothingInPlay)
{
    play();
    const snapshot before = take(w);
    // These two buttons start play from the menu but must not fire here.
    push_button(SDL_BUTTON_RIGHT);
    push_button(SDL_BUTTON_MIDDLE);
    push_button(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    push_key(SDLK_UP, SDL_KEYUP);
    push_key(SDLK_RIGHT, SDL_KEYUP);
    push_key(SDLK_ESCAPE, SDL_KEYUP);
    push_key(SDLK_a);
    push_key(SDLK_SPACE);
    push_motion(150, 100);
    push_quit();
    drain();
    expect_unchanged(before, w);
}

struct death_case {
    const char* name;
    int life, dead;
};

void PrintTo(const death_case& p, std::ostream* os)
{
    *os << "life " << p.life << ", dead " << p.dead;
}

class EventsAfterDeath : public Events, public testing::WithParamInterface<death_case> {};

// Either condition is enough: no life left with dead still 0, or dead set with lives left. Since
// Escape is ignored too, stop_menu stays true.
TEST_P(EventsAfterDeath, PlayInputIsIgnoredEscapeIncluded)
{
    play();
    w.Main_car.life = GetParam().life;
    w.dead = GetParam().dead;
    // A speed between the limits 0 and 10 lets both Up and Down show if they were handled; at a
    // limit one of them would change nothing.
    w.Main_car.speed = 5;
    const snapshot before = take(w);
    for (const SDL_Keycode key : {SDLK_ESCAPE, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) {
        push_key(key);
    }
    push_button(SDL_BUTTON_LEFT);
    drain();
    expect_unchanged(before, w);
}

INSTANTIATE_TEST_SUITE_P(Deaths, EventsAfterDeath,
                         testing::Values(death_case{"NoLifeDead", 0, 1}, death_case{"NoLifeNotYetDead", 0, 0},
                                         death_case{"LifeBelowZeroDead", -1, 1},
                                         death_case{"LivesLeftDead", 3, 1}),
                         named_case());

}  // namespace
