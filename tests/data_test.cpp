// The world: sprite constructors, set-up and release, the frame step and the scroll, the roadblocks'
// push-back in play, the enemy chase and the flight of bullets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "logic.h"
#include "world_fixture.h"

// Besides the seven values passed in, this pins the four fields a caller cannot choose: disappear,
// direction and count start at 0, dir_texture at 3. A constructor that gives one of them another
// starting value fails wherever this helper is used.
static void expect_fields(const sprite_t& s, int x, int y, int w, int h, int speed, int life, nature_t nat)
{
    EXPECT_EQ(s.position.x, x);
    EXPECT_EQ(s.position.y, y);
    EXPECT_EQ(s.w, w);
    EXPECT_EQ(s.h, h);
    EXPECT_EQ(s.speed, speed);
    EXPECT_EQ(s.life, life);
    EXPECT_EQ(s.nature, nat);
    EXPECT_EQ(s.disappear, 0);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.dir_texture, 3);
    EXPECT_EQ(s.count, 0);
}

// ---- Constructors ----

TEST(Sprite, BothConstructorsReplaceEveryField)
{
    sprite_t garbage;
    // Filling the sprite with non-zero bytes first means a field the constructor forgets to write
    // keeps junk and fails the comparison, instead of passing because memory happened to be zero.
    std::memset(&garbage, 0x5A, sizeof garbage);

    sprite_t in_place = garbage;
    init_sprite_ptr(&in_place, 12, -34, 45, 100, 7, 4, Enemy_car);
    expect_fields(in_place, 12, -34, 45, 100, 7, 4, Enemy_car);

    const sprite_t returned = init_sprite(garbage, 12, -34, 45, 100, 7, 4, Enemy_car);
    expect_fields(returned, 12, -34, 45, 100, 7, 4, Enemy_car);

    // Nothing is checked: odd values are stored as given.
    const sprite_t odd = init_sprite(garbage, -1, -2, -3, 0, -5, -6, Barre);
    expect_fields(odd, -1, -2, -3, 0, -5, -6, Barre);
}

// ---- Set-up and release ----

TEST(WorldSetup, ListsFlagsAndFixedSprites)
{
    world_t w;
    init_data(&w);
    EXPECT_EQ(tailleListe(w.Road), 100);
    EXPECT_EQ(tailleListe(w.Barrage), 50);
    EXPECT_EQ(tailleListe(w.bullet), 0);
#if EDITION == 3
    EXPECT_EQ(tailleListe(w.Enemy_car), 0);
    // In this edition the race starts with no enemy cars, and the finish line lies 32500 pixels up
    // the road, which is 50 road tiles of 650.
    expect_fields(w.ligne_arivee, 0, -32500, 840, 247, 1, 1, Finish_line);
#else
    ASSERT_EQ(tailleListe(w.Enemy_car), 5);
    int i = 0;
    for (element* e = w.Enemy_car; e != nullptr; e = e->nxt, ++i) {
        // The cars differ only in x, 20 pixels apart, so the fifth one stands at x = 80.
        expect_fields(e->val, 20 * i, 1500, 45, 100, 7, 4, Enemy_car);
    }
#endif
    EXPECT_FALSE(w.stop_menu);
    EXPECT_EQ(w.gameover, 0);
    EXPECT_EQ(w.nb_bullets, 0);
    EXPECT_EQ(w.dead, 0);
    expect_fields(w.Main_car, 420, 487, 45, 100, EDITION == 3 ? 6 : 10, 10, Main_car);
    expect_fields(w.mouse, 420, 325, 1, 1, 1, 1, Menu);
    expect_fields(w.Menu, 420, 325, 840, 650, 1, 1, Menu);
    expect_fields(w.new_game_menu, 150, 100, 200, 100, 1, 1, Menu);
    expect_fields(w.settings_menu, 400, 100, 200, 100, 1, 1, Menu);
    expect_fields(w.exit_menu, 650, 100, 200, 100, 1, 1, Menu);

    int tile = 0;
    for (element* e = w.Road; e != nullptr; e = e->nxt, ++tile) {
        // The list runs from the farthest tile to the nearest, one tile height apart, so the road
        // has no gaps. Tile 0 is at -63700, tile 98 at 0 and tile 99 at 650, below the car's start
        // at 487.
        expect_fields(e->val, 420, 650 * tile - 63700, 840, 650, 1, 1, Road);
    }
    EXPECT_EQ(w.Road->val.position.y, -63700);
    EXPECT_EQ(nth(w.Road, 99)->val.position.y, 650);

    for (element* e = w.Barrage; e != nullptr; e = e->nxt) {
        const sprite_t& b = e->val;
        EXPECT_GE(b.position.x, 0);
        EXPECT_LE(b.position.x, 729);
        // Integer division finds the row, and multiplying back proves that y lies exactly on the
        // 650 grid. With y = -1150, k is 1 and the product gives -1150 again; y = -1200 would also
        // give k = 1 but fail the comparison. The limits on k keep y between -64850 and -500.
        const int k = (-500 - b.position.y) / 650;
        EXPECT_EQ(b.position.y, -500 - 650 * k);
        EXPECT_GE(k, 0);
        EXPECT_LE(k, 99);
        // The position was checked above, so it is passed back in unchanged and only the size and
        // the fixed fields are really tested here.
        expect_fields(b, b.position.x, b.position.y, 210, 109, 1, 1, Barrage);
    }
    clean_data(&w);
}

// init_data seeds the generator from the clock itself; a run that straddles a second is retried.
TEST(WorldSetup, RoadblocksFollowTheClockSeed)
{
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt) {
        world_t w;
        const std::time_t before = std::time(nullptr);
        init_data(&w);
        world_t again;
        init_data(&again);
        const std::time_t after = std::time(nullptr);
        // Equal readings around both calls mean that both worlds were seeded with this same
        // second, so the seed is known and the draws can be replayed.
        if (before == after) {
            checked = true;
            std::srand(static_cast<unsigned>(before));
            element* twin = again.Barrage;
            for (element* e = w.Barrage; e != nullptr; e = e->nxt, twin = twin->nxt) {
                // Two separate statements fix the order of the draws, x first and then y. The
                // replay also relies on set-up drawing nothing between seeding and the first
                // roadblock, and on the list keeping the order of creation.
                const int r1 = std::rand();
                const int r2 = std::rand();
                // The remainders bound the result: x runs from 0 to 729, and y from -500 (r2 % 100
                // = 0) to -99 * 650 - 500 = -64850.
                EXPECT_EQ(e->val.position, (position_t{r1 % 730, -(r2 % 100) * 650 - 500}));
                // The second list must be as long as the first; stopping here avoids reading
                // through a null twin.
                ASSERT_NE(twin, nullptr);
                EXPECT_EQ(twin->val.position, e->val.position);
            }
        }
        clean_data(&w);
        clean_data(&again);
    }
    EXPECT_TRUE(checked) << "the clock ticked over during every attempt";
}

// init_data has to treat the world as raw storage. The filler leaves the list heads as junk
// pointers, so walking or releasing them would go wrong. It follows that a world with live lists
// needs clean_data before it is set up again.
TEST(WorldSetup, DoesNotReadTheListsItReplaces)
{
    world_t w;
    std::memset(static_cast<void*>(&w), 0xAB, sizeof w);
    init_data(&w);
    EXPECT_EQ(tailleListe(w.bullet), 0);
    EXPECT_EQ(tailleListe(w.Road), 100);
    clean_data(&w);
}

// Shut-down releases everything, the bullets fired during play included.
TEST(WorldRelease, EmptiesEveryList)
{
    world_t w;
    init_data(&w);
    for (int i = 0; i < 3; ++i) {
        // The result is stored back because adding an element can change the head of the list, and
        // clean_data starts from the head held in the world.
        w.bullet = ajouter(w.bullet, bullet_at(420, 400 - i, 0));
        w.nb_bullets += 1;
    }
    clean_data(&w);
    // The heads themselves must end up empty, not just the elements be released, or the second
    // clean_data below would walk freed memory.
    EXPECT_TRUE(estVide(w.Road));
    EXPECT_TRUE(estVide(w.Barrage));
    EXPECT_TRUE(estVide(w.Enemy_car));
    EXPECT_TRUE(estVide(w.bullet));
    clean_data(&w);  // releasing empty lists does nothing
    EXPECT_TRUE(estVide(w.Road));
}

// ---- The scroll ----

struct scrolled_world {
    // The four pointers below refer to sprites inside this world's lists, so they can be used only
    // while it lives and its elements are not released.
    test_world t;
    sprite_t* enemy;
    sprite_t* block;
    sprite_t* road;
    sprite_t* bullet;

    scrolled_world()
    {
        // Far enough from the car that no ram can happen.
        enemy = append(&t.w.Enemy_car, enemy_at(1420, 487));
        block = append(&t.w.Barrage, roadblock_at(100, -2000));
        road = append(&t.w.Road, make_sprite(420, -5000, 840, 650));
        bullet = append(&t.w.bullet, bullet_at(300, 100, 0));
    }
};

// The car keeps its place on the screen and everything else slides the other way by its speed.
// Driving up (0) at speed 7 adds 7 to every y; driving right (1) takes 7 from every x. Directions
// outside 0 to 3 move nothing.
TEST(Scroll, MovesTheWorldAgainstTheCarsDirection)
{
    struct {
        int direction;
        int dx, dy;
    } const rows[] = {{0, 0, 7}, {1, -7, 0}, {2, 0, -7}, {3, 7, 0}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& row : rows) {
        scrolled_world s;
        world_t& w = s.t.w;
        w.Main_car.direction = row.direction;
        w.Main_car.speed = 7;
        // These are copies taken before the step, so the later comparison can show that neither
        // the car nor the menus and the mouse scroll with the world.
        const sprite_t car = w.Main_car;
        const sprite_t menu[] = {w.Menu, w.new_game_menu, w.settings_menu, w.exit_menu, w.mouse};
        tout_deplacer(&w, nullptr, nullptr);
        SCOPED_TRACE(row.direction);
        EXPECT_EQ(s.enemy->position, (position_t{1420 + row.dx, 487 + row.dy}));
        EXPECT_EQ(s.block->position, (position_t{100 + row.dx, -2000 + row.dy}));
        EXPECT_EQ(s.road->position, (position_t{420 + row.dx, -5000 + row.dy}));
        EXPECT_EQ(s.bullet->position, (position_t{300 + row.dx, 100 + row.dy}));
#if EDITION == 3
        // The finish line moves with the world in every direction.
        EXPECT_EQ(w.ligne_arivee.position, (position_t{0 + row.dx, -32500 + row.dy}));
#endif
        EXPECT_TRUE(same_sprite(w.Main_car, car));
        const sprite_t after[] = {w.Menu, w.new_game_menu, w.settings_menu, w.exit_menu, w.mouse};
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(same_sprite(after[i], menu[i]));
        }
    }
}

TEST(Scroll, CarWithoutLivesStopsEverything)
{
    // A negative count has to behave like zero, so the code cannot simply compare the lives with
    // 0.
    for (int life : {0, -1}) {
        scrolled_world s;
        world_t& w = s.t.w;
        w.Main_car.life = life;
        w.Main_car.speed = 7;
        sprite_t* touching = append(&w.Enemy_car, enemy_at(420, 480));
        // draws seeds the generator and leaves it at the start of its sequence. A ram draws a
        // random push, so if the next number is still the first one, no ram took place.
        const int first = draws(4, 1)[0];
        tout_deplacer(&w, nullptr, nullptr);
        EXPECT_EQ(s.road->position, (position_t{420, -5000}));
        EXPECT_EQ(s.bullet->position, (position_t{300, 100}));
        EXPECT_EQ(touching->position, (position_t{420, 480}));
        EXPECT_EQ(std::rand(), first) << "no ram was tested";
    }
}

// The enemy overlaps the car, yet nothing happens: the ram test belongs to the four valid
// directions and is skipped together with the scroll. A speed of 0 is different, as the next test
// shows.
TEST(Scroll, InvalidDirectionTestsNoEnemy)
{
    test_world t;
    t.w.Main_car.direction = 5;
    sprite_t* touching = append(&t.w.Enemy_car, enemy_at(420, 480));
    tout_deplacer(&t.w, nullptr, nullptr);
    EXPECT_EQ(touching->position, (position_t{420, 480}));
    EXPECT_EQ(t.w.Main_car.life, 10);
}

TEST(Scroll, StandingCarStillTestsCloseEnemiesForRams)
{
    test_world t;
    t.w.Main_car.speed = 0;
    sprite_t* touching = append(&t.w.Enemy_car, enemy_at(420, 480));
    sprite_t* wrecked = append(&t.w.Enemy_car, enemy_at(420, 490, 0));
    draws(1, 0);  // standing, the push is 200 + 1804289383 mod 100 = 283
    tout_deplacer(&t.w, nullptr, nullptr);
    EXPECT_EQ(t.w.Main_car.life, 9) << "one ram only: the wrecked car is not tested";
    // The push acts on both axes by the same amount, away from the car. This enemy is slightly
    // above, so it goes up; with equal x it goes right.
    EXPECT_EQ(touching->position, (position_t{420 + 283, 480 - 283}));
    EXPECT_EQ(wrecked->position, (position_t{420, 490}));
}

// A very wide enemy car overlaps the main car at any of these gaps, so only the 400 pixel test decides.
TEST(Scroll, RamTestUsesTheShiftedPositionAndIsStrict)
{
    struct {
        int start_dx;
        int direction;
        bool ram;
    } const cases[] = {
        {404, 1, true},   // shifted to 399
        {405, 1, false},  // shifted to exactly 400
        {396, 3, false},  // 396 before the shift, 401 after
        {395, 3, false},  // exactly 400 after
        {394, 3, true},   // 399 after
    };
    for (const auto& c : cases) {
        test_world t;
        t.w.Main_car.speed = 5;
        t.w.Main_car.direction = c.direction;
        // Both centres share the same y, so the distance between the cars is exactly the
        // horizontal gap listed in the table.
        append(&t.w.Enemy_car, make_sprite(420 + c.start_dx, 487, 2000, 100, 7, 4, Enemy_car));
        tout_deplacer(&t.w, nullptr, nullptr);
        EXPECT_EQ(t.w.Main_car.life, c.ram ? 9 : 10) << "start " << c.start_dx << " direction " << c.direction;
    }
}

// ---- The frame step ----

// What a roadblock does to a car without lives is in RoadblockPushBack (colision_test.cpp).
TEST(FrameStep, CarWithoutLivesStandsButBulletsFly)
{
    test_world t;
    world_t& w = t.w;
    w.Main_car.life = 0;
    w.Main_car.speed = 6;
    w.dead = 1;
    // The last life was lost just now, so the death timer cannot end the game during this frame.
    w.time_mort = static_cast<int>(std::time(nullptr));
    sprite_t* road = append(&w.Road, make_sprite(420, -5000, 840, 650));
    sprite_t* chaser = append(&w.Enemy_car, enemy_at(100, 1000));
    // The chaser already faces the car, so a working chase would step at once instead of spending
    // the frame on a turn. Its unchanged position therefore proves that the chase is off.
    chaser->direction = 1;
    sprite_t* bullet = append(&w.bullet, bullet_at(420, 300, 0));
    update_data(&w, nullptr, nullptr);
    EXPECT_EQ(road->position, (position_t{420, -5000}));
    EXPECT_EQ(chaser->position, (position_t{100, 1000}));
    EXPECT_EQ(bullet->position, (position_t{420, 250}));
    // The speed is kept: it is the lack of lives that holds the world still, not a speed reset to
    // 0.
    EXPECT_EQ(w.Main_car.speed, 6);
    EXPECT_EQ(w.gameover, 0);
}

TEST(FrameStep, ChaseComesBeforeTheBulletsHitTest)
{
    test_world t;
    world_t& w = t.w;
    // With no scroll, only the chase and the flight move anything, and the numbers stay simple:
    // the bullet ends at (332, 150) and the enemy at (307, 107), 25 pixels apart in x instead of
    // 32.
    w.Main_car.speed = 0;
    // The enemy steps 7 right and 7 down, into the bullet's path; where it stood the bullet misses.
    sprite_t* enemy = append(&w.Enemy_car, enemy_at(300, 100));
    enemy->direction = 1;
    sprite_t* bullet = append(&w.bullet, bullet_at(332, 200, 0));
    update_data(&w, nullptr, nullptr);
    EXPECT_EQ(enemy->life, 3);
    // A spent bullet stays in the list but is parked far outside the 1950 pixel flight range, so
    // it neither moves nor hits from there.
    EXPECT_EQ(bullet->position, (position_t{100000, 100000}));
}

TEST(DeathTimer, EndsTheGameMoreThanFiveSecondsAfterTheLastLife)
{
    {
        test_world t;
        t.w.dead = 1;
        // Six whole seconds is the smallest difference that counts, because the comparison with
        // five is strict.
        t.w.time_mort = static_cast<int>(std::time(nullptr)) - 6;
        update_data(&t.w, nullptr, nullptr);
        EXPECT_EQ(t.w.gameover, 1);
    }
    {
        test_world t;
        t.w.dead = 0;
        t.w.time_mort = static_cast<int>(std::time(nullptr)) - 100;
        update_data(&t.w, nullptr, nullptr);
        EXPECT_EQ(t.w.gameover, 0) << "only a dead car's timer counts";
    }
    // Exactly five seconds: checked only when the clock did not tick over during the frame.
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt) {
        test_world t;
        t.w.dead = 1;
        const std::time_t now = std::time(nullptr);
        t.w.time_mort = static_cast<int>(now) - 5;
        update_data(&t.w, nullptr, nullptr);
        // Had the second changed, the timer might have read six and rightly ended the game, so
        // such an attempt proves nothing and is repeated.
        if (std::time(nullptr) == now) {
            checked = true;
            EXPECT_EQ(t.w.gameover, 0);
        }
    }
    EXPECT_TRUE(checked);
}

#if EDITION == 3
// The centres decide, not the overlap of the sprites. The line is 247 pixels high, so at a gap of
// -1 it already covers the car's centre, yet the race goes on until the gap is 0 or more.
TEST(FinishLine, ReachingTheCarsCentreEndsTheRace)
{
    struct {
        int gap_after_scroll;  // line centre y minus car centre y after the frame's scroll
        int gameover;
    } const cases[] = {{-1, 0}, {0, 1}, {1, 1}, {-500, 0}};
    for (const auto& c : cases) {
        test_world t;
        t.w.Main_car.speed = 6;
        // The frame scrolls the line down 6 pixels before it is judged, so that amount is taken
        // off first. For a gap of 0 it starts at 481 and is judged at 487.
        t.w.ligne_arivee.position.y = 487 + c.gap_after_scroll - 6;
        update_data(&t.w, nullptr, nullptr);
        EXPECT_EQ(t.w.gameover, c.gameover) << "gap " << c.gap_after_scroll;
    }
}

// The scroll takes the line from 481 to 487, level with the car, and the roadblock from 380 to
// 386, into the car. The push-back then returns the line to 481 and stops the car. The win stands
// because the line was judged at 487, before the push-back.
TEST(FinishLine, RaceIsWonEvenIfARoadblockPushesTheLineBack)
{
    test_world t;
    t.w.Main_car.speed = 6;
    t.w.ligne_arivee.position.y = 481;
    append(&t.w.Barrage, roadblock_at(420, 380));
    update_data(&t.w, nullptr, nullptr);
    EXPECT_EQ(t.w.ligne_arivee.position.y, 481);
    EXPECT_EQ(t.w.Main_car.speed, 0);
    EXPECT_EQ(t.w.gameover, 1);
}

TEST(FinishLine, DrivingUpAtTopSpeedReachesTheLine)
{
    test_world t;
    t.w.Main_car.speed = 10;
    // From -32500 to 487 is 32987 pixels: the 3299th frame of 10 pixels gets there.
    EXPECT_EQ(step_until(&t.w, 5000, [](const world_t& w) { return w.gameover != 0; }), 3299);
    // The line stops at 490, three pixels past the car; one frame earlier it was at 480, still 7
    // short.
    EXPECT_EQ(t.w.ligne_arivee.position.y, -32500 + 32990);
}
#endif

// ---- The chase ----

TEST(Chase, TurnsTowardsTheCarFirstThenSteps)
{
    struct {
        int dx, dy;  // enemy centre against the main car's
        // Only dx decides the heading: 1 (right) when the enemy is left of the car, 3 (left) when
        // it is right of it. dy never causes a turn, it only adds 7 pixels up or down to a step.
        int wanted;  // -1: same column, no wanted heading
        int step_x, step_y;
    } const rows[] = {
        {-100, -200, 1, 7, 7}, {-100, 200, 1, 7, -7}, {-100, 0, 1, 7, 0},
        {100, -200, 3, -7, 7}, {100, 200, 3, -7, -7}, {100, 0, 3, -7, 0},
        {0, -200, -1, 0, 7},   {0, 200, -1, 0, -7},   {0, 0, -1, 0, 0},
    };
    for (const auto& row : rows) {
        for (int heading : {0, 1, 2, 3}) {
            test_world t;
            append(&t.w.Enemy_car, enemy_at(420 + row.dx, 487 + row.dy));
            element* e = t.w.Enemy_car;
            e->val.direction = heading;
            const position_t start = e->val.position;
            SCOPED_TRACE(testing::Message() << "offset " << row.dx << ", " << row.dy << " heading " << heading);
            // An enemy that faces the wrong way uses its first call to turn without moving. One
            // that already faces the car, or shares its column, skips this and steps in the call
            // below.
            if (row.wanted >= 0 && heading != row.wanted) {
                move_enemy_to_main(e, &t.w, nullptr, nullptr);
                EXPECT_EQ(e->val.direction, row.wanted);
                EXPECT_EQ(e->val.position, start) << "a turn costs the frame";
            }
            const position_t before = e->val.position;
            move_enemy_to_main(e, &t.w, nullptr, nullptr);
            // In the row with no offset the enemy lies right on the car and still stays put, so
            // move_enemy_to_main itself tests no ram; that test comes with move_enemy_car.
            EXPECT_EQ(e->val.position, (position_t{before.x + row.step_x, before.y + row.step_y}));
            EXPECT_EQ(e->val.direction, row.wanted >= 0 ? row.wanted : heading);
            EXPECT_EQ(t.w.Main_car.position, (position_t{420, 487}));
        }
    }
}

// The step is a full 7 pixels even when the gap is only 3, so x goes from 417 to 424, past the car
// at 420. The enemy then has to turn, steps back to 417, turns again, and so on. It comes 7 pixels
// closer in y only every second frame.
TEST(Chase, SmallGapOvershootsThenAlternatesTurnAndStep)
{
    test_world t;
    append(&t.w.Enemy_car, enemy_at(417, 100));
    element* e = t.w.Enemy_car;
    e->val.direction = 1;
    const position_t expected[] = {{424, 107}, {424, 107}, {417, 114}, {417, 114}, {424, 121}};
    const int headings[] = {1, 3, 3, 1, 1};
    for (int frame = 0; frame < 5; ++frame) {
        move_enemy_car(&t.w, nullptr, nullptr);
        EXPECT_EQ(e->val.position, expected[frame]) << "frame " << frame;
        EXPECT_EQ(e->val.direction, headings[frame]) << "frame " << frame;
    }
}

TEST(Chase, WreckedCarsAndADeadMainCarStayPut)
{
    {
        test_world t;
        sprite_t* wreck = append(&t.w.Enemy_car, enemy_at(430, 490, 0));
        sprite_t* chaser = append(&t.w.Enemy_car, enemy_at(100, 100));
        move_enemy_car(&t.w, nullptr, nullptr);
        EXPECT_EQ(wreck->position, (position_t{430, 490}));
        EXPECT_EQ(wreck->direction, 0);
        EXPECT_EQ(t.w.Main_car.life, 10) << "a wreck is not tested for a ram";
        // The chaser comes after the wreck in the list, so its turn shows that a wreck is skipped
        // and does not end the loop.
        EXPECT_EQ(chaser->direction, 1);
    }
    for (int life : {0, -1}) {
        test_world t;
        t.w.Main_car.life = life;
        sprite_t* chaser = append(&t.w.Enemy_car, enemy_at(100, 100));
        sprite_t* ready = append(&t.w.Enemy_car, enemy_at(100, 100));
        // One enemy would have to turn and the other could step at once, so both halves of the
        // chase are shown to be off.
        ready->direction = 1;
        move_enemy_car(&t.w, nullptr, nullptr);
        EXPECT_EQ(chaser->direction, 0);
        EXPECT_EQ(ready->position, (position_t{100, 100}));
    }
}

// The enemy starts with heading 0 to the left of the car, so this frame only turns it. It already
// overlaps the car, and the ram is tested all the same.
TEST(Chase, RamFollowsEveryChaseStepEvenATurn)
{
    test_world t;
    t.w.Main_car.speed = 6;
    sprite_t* enemy = append(&t.w.Enemy_car, enemy_at(410, 497));
    draws(1, 0);  // at speed 6 the push is 200 + 1804289383 mod 600 = 783
    move_enemy_car(&t.w, nullptr, nullptr);
    EXPECT_EQ(enemy->direction, 1);
    EXPECT_EQ(t.w.Main_car.life, 9);
    // The enemy was to the left of the car and below it, so it is thrown left and down.
    EXPECT_EQ(enemy->position, (position_t{410 - 783, 497 + 783}));
}

TEST(Chase, RamTakingTheLastLifeHaltsTheRestOfTheChase)
{
    test_world t;
    t.w.Main_car.life = 1;
    // Having no offset, it neither turns nor steps, and the ram comes in the first call.
    sprite_t* rammer = append(&t.w.Enemy_car, enemy_at(420, 487));
    sprite_t* later = append(&t.w.Enemy_car, enemy_at(100, 100));
    // It already faces the car and would step in this same pass if the lives were checked only
    // once, before the loop.
    later->direction = 1;
    move_enemy_car(&t.w, nullptr, nullptr);
    EXPECT_EQ(t.w.Main_car.life, 0);
    EXPECT_EQ(t.w.dead, 1);
    EXPECT_EQ(later->position, (position_t{100, 100}));
    const position_t thrown = rammer->position;
    move_enemy_car(&t.w, nullptr, nullptr);
    EXPECT_EQ(rammer->position, thrown);
    EXPECT_EQ(later->position, (position_t{100, 100}));
}

// ---- The wandering step ----

// After srand(1) the first draw 1804289383 makes the limit 50 + 1804289383 mod 50 = 83, and a new
// course takes the second, 846930886 mod 4 = 2 (down). Below 50 the course is always kept, from 99
// on always redrawn, whatever the draw.
TEST(Wander, KeepsItsCourseBelowTheDrawnLimitAndRedrawsItFromThere)
{
    struct {
        int direction, count;
        position_t step;
        int direction_after, count_after;
        // A kept course costs one number, for the limit; a redrawn one costs two. A redraw also
        // restarts the count, and the step made in the same call brings it to 1. A direction
        // outside 0 to 3 does not count up, so below 50 it would stay as it is for good.
        int numbers_drawn;
    } const cases[] = {
        {0, 0, {0, -5}, 0, 1, 1},  {1, 0, {5, 0}, 1, 1, 1},     {2, 0, {0, 5}, 2, 1, 1},
        {3, 0, {-5, 0}, 3, 1, 1},  {1, 82, {5, 0}, 1, 83, 1},  // just below the limit
        {0, 83, {0, 5}, 2, 1, 2},  {3, 84, {0, 5}, 2, 1, 2},    {1, 1000, {0, 5}, 2, 1, 2},
        {4, 10, {0, 0}, 4, 10, 1}, {-1, 10, {0, 0}, -1, 10, 1},  // no such direction: no step, no count
        {4, 83, {0, 5}, 2, 1, 2},                                // a new course is a real one
    };
    for (const auto& c : cases) {
        // The numbers are known in advance and the generator is back at its start, so the next
        // number drawn after the call tells how many the call used.
        const std::vector<int> r = draws(1, 3);
        element e{make_sprite(100, 200, 10, 10, 5), nullptr};
        e.val.direction = c.direction;
        e.val.count = c.count;
        move_sprite_randomly(&e, nullptr, nullptr);
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", count " << c.count);
        EXPECT_EQ(e.val.position, (position_t{100 + c.step.x, 200 + c.step.y}));
        EXPECT_EQ(e.val.direction, c.direction_after);
        EXPECT_EQ(e.val.count, c.count_after);
        EXPECT_EQ(std::rand(), r[static_cast<size_t>(c.numbers_drawn)]) << "numbers drawn";
    }
}

TEST(Wander, LimitRunsFrom50To99)
{
    // Seeds 95 and 37 draw 1127757600 and 514134199: the limits 50 and 99.
    struct {
        unsigned seed;
        // The count must be strictly below the limit to keep the course. With a limit of 50, a
        // count of 49 is kept and becomes 50, while 50 is redrawn and becomes 1.
        int kept_at, redrawn_at;
    } const cases[] = {{95, 49, 50}, {37, 98, 99}};
    for (const auto& c : cases) {
        for (int count : {c.kept_at, c.redrawn_at}) {
            // Seeding again before each run gives both counts the same limit, since every call
            // uses up numbers.
            draws(c.seed, 0);
            element e{make_sprite(100, 200, 10, 10, 5), nullptr};
            e.val.direction = 1;
            e.val.count = count;
            move_sprite_randomly(&e, nullptr, nullptr);
            EXPECT_EQ(e.val.count, count == c.kept_at ? count + 1 : 1) << "seed " << c.seed << ", count " << count;
        }
    }
}

// ---- Bullets ----

TEST(Bullets, FlyOnlyWithinRangeMeasuredBeforeTheStep)
{
    // The range is the straight distance and must be below 1950. The offset (1170, 1560) is 390
    // times (3, 4), so it lies at exactly 5 * 390 = 1950 and hangs; one pixel less in y lets it
    // fly. From 1949 straight above, the bullet still makes its whole step and ends at 1999.
    struct {
        int dx, dy;  // bullet centre against the main car's
        bool flies;
    } const cases[] = {
        {0, -1950, false},  {0, -1949, true},  {1170, 1560, false},
        {1170, 1559, true}, {-1950, 0, false}, {1949, 0, true},
    };
    for (const auto& c : cases) {
        test_world t;
        sprite_t* b = append(&t.w.bullet, bullet_at(420 + c.dx, 487 + c.dy, 0));
        move_bullets(&t.w, nullptr, nullptr);
        EXPECT_EQ(b->position, (position_t{420 + c.dx, 487 + c.dy - (c.flies ? 50 : 0)}))
            << "offset " << c.dx << ", " << c.dy;
    }
}

TEST(Bullets, StepByDirectionAndNoHitTestWithoutAStep)
{
    struct {
        int direction;
        int dx, dy;
    } const rows[] = {{0, 0, -50}, {1, 50, 0}, {2, 0, 50}, {3, -50, 0}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& row : rows) {
        test_world t;
        sprite_t* b = append(&t.w.bullet, bullet_at(200, 200, row.direction));
        // The enemy car sits on the bullet but nowhere it can step to.
        sprite_t* enemy = append(&t.w.Enemy_car, make_sprite(200, 200, 40, 40, 7, 4, Enemy_car));
        move_bullets(&t.w, nullptr, nullptr);
        EXPECT_EQ(b->position, (position_t{200 + row.dx, 200 + row.dy})) << "direction " << row.direction;
        // For directions 4 and -1 the bullet stays on top of the enemy, so the untouched life
        // shows that no hit was tested. For the others it shows that the starting place does not
        // count.
        EXPECT_EQ(enemy->life, 4) << "direction " << row.direction;
    }
}

TEST(Bullets, HitIsTestedAfterTheStep)
{
    {
        test_world t;
        sprite_t* b = append(&t.w.bullet, bullet_at(420, 0, 0));
        // This car reaches from -10 to 90 in y, so it covers the bullet at 0 but not at -50, where
        // it is tested.
        sprite_t* behind = append(&t.w.Enemy_car, enemy_at(420, 40));
        move_bullets(&t.w, nullptr, nullptr);
        EXPECT_EQ(b->position, (position_t{420, -50}));
        EXPECT_EQ(behind->life, 4);
    }
    {
        test_world t;
        sprite_t* b = append(&t.w.bullet, bullet_at(420, 0, 0));
        // This one reaches from -110 to -10, so it is hit only because the bullet has moved to -50
        // first.
        sprite_t* ahead = append(&t.w.Enemy_car, enemy_at(420, -60));
        move_bullets(&t.w, nullptr, nullptr);
        EXPECT_EQ(b->position, (position_t{100000, 100000}));
        EXPECT_EQ(ahead->life, 3);
    }
}

TEST(Bullets, PassOverWrecks)
{
    test_world t;
    sprite_t* b = append(&t.w.bullet, bullet_at(420, 0, 0));
    sprite_t* wreck = append(&t.w.Enemy_car, enemy_at(420, -60, 0));
    wreck->count = 3;
    // A hit draws a random recoil, so an unused first number confirms that the wreck was not even
    // thrown about.
    const int first = draws(2, 1)[0];
    move_bullets(&t.w, nullptr, nullptr);
    EXPECT_EQ(b->position, (position_t{420, -50}));
    EXPECT_EQ(wreck->position, (position_t{420, -60}));
    EXPECT_EQ(wreck->count, 3);
    EXPECT_EQ(std::rand(), first);
}

// Both cars stand in the same place, and the one earlier in the list takes the hit. The bullet is
// parked far away at once, so the second car keeps its lives and its position.
TEST(Bullets, OneBulletHitsOneCar)
{
    test_world t;
    sprite_t* b = append(&t.w.bullet, bullet_at(420, 0, 0));
    sprite_t* hit = append(&t.w.Enemy_car, enemy_at(420, -60));
    sprite_t* spared = append(&t.w.Enemy_car, enemy_at(420, -60));
    const std::vector<int> r = draws(6, 2);
    move_bullets(&t.w, nullptr, nullptr);
    EXPECT_EQ(hit->life, 3);
    EXPECT_EQ(spared->life, 4);
    EXPECT_EQ(spared->position, (position_t{420, -60}));
    EXPECT_EQ(b->position, (position_t{100000, 100000}));
    EXPECT_EQ(std::rand(), r[1]) << "one recoil drawn";
}

TEST(Bullets, FrozenBulletHitsNothing)
{
    test_world t;
    sprite_t* b = append(&t.w.bullet, bullet_at(420, 487 - 1950, 0));
    // The enemy is 40 pixels from the waiting bullet and would be 10 from it after a step, within
    // its half height of 50 both times. Keeping all its lives therefore means that the bullet was
    // not tested in either place.
    sprite_t* enemy = append(&t.w.Enemy_car, enemy_at(420, 487 - 1990));
    move_bullets(&t.w, nullptr, nullptr);
    EXPECT_EQ(b->position, (position_t{420, 487 - 1950}));
    EXPECT_EQ(enemy->life, 4);
}

// Bullets move before the scroll. In the first frame the gap is exactly 1950, so the bullet hangs
// and the scroll brings it to 1944. In the second it flies to 1994 and is scrolled to 1988. With
// the scroll first, it would already fly in the first frame.
TEST(Bullets, FrozenBulletThawsWhenTheScrollBringsItBack)
{
    test_world t;
    t.w.Main_car.speed = 6;
    sprite_t* b = append(&t.w.bullet, bullet_at(420, 487 - 1950, 0));
    update_data(&t.w, nullptr, nullptr);
    EXPECT_EQ(b->position.y, 487 - 1950 + 6) << "frozen in the frame, then scrolled";
    update_data(&t.w, nullptr, nullptr);
    EXPECT_EQ(b->position.y, 487 - 1950 + 6 - 50 + 6);
}

TEST(Bullets, ShotAheadOfADrivingCarHoversNearTheRangeLimit)
{
    test_world t;
    t.w.Main_car.speed = 6;
    sprite_t* b = append(&t.w.bullet, bullet_at(420, 400, 0));
    const auto gap = [&](const world_t& w) { return distance(*b, w.Main_car); };
    // The gap grows by 50 - 6 = 44 a frame from 87, so it passes 1944 after 43 frames, at 1979.
    // The limits below hold only once the bullet has got this far.
    ASSERT_GT(step_until(&t.w, 100, [&](const world_t& w) { return gap(w) >= 1944.0; }), 0);
    // Each frame it either hangs and comes 6 pixels closer, or steps 50 away and comes 6 closer.
    EXPECT_EQ(step_until(&t.w, 300, [&](const world_t& w) { return gap(w) < 1944.0 || gap(w) >= 1994.0; }), -1);
    EXPECT_EQ(b->position.x, 420);
}
