// Collision responses: the roadblock push-back, the ram of an enemy car, a bullet hitting an enemy car.
// The throws and recoils are worked out by hand from known draws of the C library's generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "colision.h"
#include "world_fixture.h"

// ---- The draws the worked examples start from ----

TEST(KnownDraws, TheGeneratorGivesTheNumbersTheExamplesAreWorkedOutFrom)
{
    struct {
        unsigned seed;
        int first, second;
    } const known[] = {
        {1, 1804289383, 846930886},     {37, 514134199, 1634540105},  {94, 369560737, 673571308},
        {95, 1127757600, 472960973},    {121, 1819267000, 998017537}, {777, 947371799, 2013380011},
        {1669, 1329976999, 1948113756},
    };
    for (const auto& k : known) {
        EXPECT_EQ(draws(k.seed, 2), (std::vector<int>{k.first, k.second})) << "seed " << k.seed;
    }
}

// ---- The roadblock ----

// A world that the frame step scrolls: a road tile, a wrecked enemy car and a bullet that never
// flies (direction 9), all far from the car, the race's finish line, and the table's roadblocks.
// Whatever the push-back does, every one of them ends shifted alike, the roadblocks untouched otherwise.
TEST(RoadblockPushBack, StopsTheCarWhereItWasBeforeTheFramesStep)
{
    struct {
        const char* what;
        int life, speed, direction;
        std::vector<position_t> blocks;
        int frames;
        bool up_every_frame;  // the player presses Up before every frame
        position_t shift;     // where the world ends against where it started
        int speed_after, direction_after;
    } const cases[] = {
        // 380 + 54 ends above the car's top at 437; six pixels on, it overlaps.
        {"driving into it at speed 6", 10, 6, 0, {{420, 380}}, 1, false, {0, 0}, 0, 0},
        // Scrolled to 383, its bottom edge lies on the car's top edge: touching is no overlap.
        {"edges touching after the step", 10, 6, 0, {{420, 377}}, 1, false, {0, 6}, 6, 0},
        // Scrolled to 547, its left edge (547 - 105) lies on the car's right edge (420 + 22).
        {"edges touching after a step facing right", 10, 6, 1, {{553, 487}}, 1, false, {-6, 0}, 6, 1},
        {"overlapping with no life left", 0, 6, 0, {{420, 400}}, 1, false, {0, 0}, 0, 0},
        {"overlapping with life below 0", -1, 6, 0, {{420, 400}}, 1, false, {0, 0}, 0, 0},
        // Only the first pushes back: the second and third overlap too, but find the speed at 0 already.
        {"three at once", 10, 6, 0, {{420, 380}, {400, 390}, {440, 385}}, 1, false, {0, 0}, 0, 0},
        // Moved sideways into it, the car makes no headway however often Up is pressed.
        {"standing beside one, Up every frame", 10, 0, 0, {{500, 470}}, 30, true, {0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_world t;
        world_t& w = t.w;
        w.Main_car.life = c.life;
        w.Main_car.speed = c.speed;
        w.Main_car.direction = c.direction;
        sprite_t* road = append(&w.Road, make_sprite(420, -5000, 840, 650));
        sprite_t* wreck = append(&w.Enemy_car, enemy_at(1420, 487, 0));
        sprite_t* bullet = append(&w.bullet, bullet_at(300, 100, 9));
        for (const position_t& b : c.blocks) {
            append(&w.Barrage, roadblock_at(b.x, b.y));
        }
        for (int frame = 0; frame < c.frames; ++frame) {
            if (c.up_every_frame) {
                w.Main_car.speed += 1;
            }
            update_data(&w, nullptr, nullptr);
        }
        const position_t s = c.shift;
        EXPECT_EQ(road->position, (position_t{420 + s.x, -5000 + s.y}));
        EXPECT_EQ(wreck->position, (position_t{1420 + s.x, 487 + s.y}));
        EXPECT_EQ(bullet->position, (position_t{300 + s.x, 100 + s.y}));
#if EDITION == 3
        EXPECT_EQ(w.ligne_arivee.position, (position_t{0 + s.x, -32500 + s.y}));
#endif
        int i = 0;
        for (const element* e = w.Barrage; e != nullptr; e = e->nxt, ++i) {
            const position_t b = c.blocks[static_cast<size_t>(i)];
            EXPECT_TRUE(same_sprite(e->val, roadblock_at(b.x + s.x, b.y + s.y))) << "roadblock " << i;
        }
        EXPECT_EQ(w.Main_car.speed, c.speed_after);
        EXPECT_EQ(w.Main_car.direction, c.direction_after);
        EXPECT_EQ(w.Main_car.position, (position_t{420, 487}));
        EXPECT_EQ(w.gameover, 0);
    }
}

// ---- The ram ----

// An enemy car on the main car's centre is thrown right and down by the push, which is 200 plus the
// draw within 100 per unit of the main car's speed.
TEST(Ram, PushIsTwoHundredPlusTheDrawWithinAHundredPerUnitOfSpeed)
{
    struct {
        unsigned seed;
        int speed;
        int push;
        const char* how;
    } const cases[] = {
        {1, 1, 283, "1804289383 mod 100 = 83"},
        {1, 3, 483, "1804289383 mod 300 = 283"},
        {1, 6, 783, "1804289383 mod 600 = 583"},
        {1, 10, 583, "1804289383 mod 1000 = 383"},
        {1, 0, 283, "standing: taken as at speed 1, 1804289383 mod 100 = 83"},
        {95, 6, 200, "1127757600 mod 600 = 0: the least push"},
        {777, 6, 799, "947371799 mod 600 = 599: the most at speed 6"},
        {121, 10, 200, "1819267000 mod 1000 = 0"},
        {1669, 10, 1199, "1329976999 mod 1000 = 999: the most of all"},
    };
    for (const auto& c : cases) {
        test_world t;
        t.w.Main_car.speed = c.speed;
        sprite_t enemy = enemy_at(420, 487);
        const int second = draws(c.seed, 2)[1];
        handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
        EXPECT_EQ(enemy.position, (position_t{420 + c.push, 487 + c.push}))
            << "speed " << c.speed << ": " << c.how;
        EXPECT_EQ(std::rand(), second) << "one number drawn";
    }
}

// Seed 1 at speed 6 gives the push 783.
TEST(Ram, ThrowFollowsWhereTheEnemyCarStands)
{
    struct {
        int x, y;  // the enemy car's centre; the main car's is (420, 487)
        position_t thrown;
    } const cases[] = {
        {430, 497, {430 + 783, 497 + 783}}, {430, 477, {430 + 783, 477 - 783}}, {410, 497, {410 - 783, 497 + 783}},
        {410, 477, {410 + 783, 477 - 783}},  // above and to the left: thrown to the right all the same
        {420, 487, {420 + 783, 487 + 783}}, {420, 477, {420 + 783, 477 - 783}}, {410, 487, {410 - 783, 487 + 783}},
    };
    for (const auto& c : cases) {
        test_world t;
        sprite_t* car = &t.w.Main_car;
        car->speed = 6;
        sprite_t enemy = enemy_at(c.x, c.y);
        enemy.direction = 3;
        draws(1, 0);
        handle_Main_Enemy_collision(&t.w, car, &enemy);
        EXPECT_EQ(enemy.position, c.thrown) << "enemy at (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(car->life, 9);
        EXPECT_EQ(t.w.dead, 0);
        EXPECT_EQ(enemy.life, 4);
        EXPECT_EQ(enemy.direction, 3);
        EXPECT_EQ(enemy.w, 45);
        EXPECT_EQ(enemy.h, 100);
        EXPECT_EQ(car->position, (position_t{420, 487}));
    }
}

TEST(Ram, NoOverlapDrawsNothing)
{
    test_world t;
    // The enemy's left edge (464 - 22) lies on the car's right edge (420 + 22).
    sprite_t enemy = enemy_at(464, 487);
    const int first = draws(5, 1)[0];
    handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
    EXPECT_EQ(enemy.position, (position_t{464, 487}));
    EXPECT_EQ(t.w.Main_car.life, 10);
    EXPECT_EQ(std::rand(), first);
}

// Every ram draws one number; only a car with a life left loses one and throws the enemy car (by 783
// from seed 1 at speed 6). The last life starts the death timer, once.
TEST(Ram, CostsALifeWhileThereIsOneAndTheLastStartsTheDeathTimer)
{
    struct {
        int life, dead;
        int life_after, dead_after;
        bool timer_started, thrown;
    } const cases[] = {
        {10, 0, 9, 0, false, true}, {2, 0, 1, 0, false, true},    {1, 0, 0, 1, true, true},
        {0, 1, 0, 1, false, false}, {-1, 1, -1, 1, false, false}, {0, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "life " << c.life << ", dead " << c.dead);
        test_world t;
        sprite_t* car = &t.w.Main_car;
        car->speed = 6;
        car->life = c.life;
        t.w.dead = c.dead;
        t.w.time_mort = 1234;
        sprite_t car_after = *car;
        car_after.life = c.life_after;
        sprite_t enemy = enemy_at(430, 497);
        const sprite_t enemy_before = enemy;
        const int second = draws(1, 2)[1];
        const std::time_t before = std::time(nullptr);
        handle_Main_Enemy_collision(&t.w, car, &enemy);
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(std::rand(), second) << "one number drawn";
        EXPECT_EQ(car->life, c.life_after);
        EXPECT_EQ(t.w.dead, c.dead_after);
        if (c.timer_started) {
            EXPECT_GE(t.w.time_mort, static_cast<int>(before));
            EXPECT_LE(t.w.time_mort, static_cast<int>(after));
        } else {
            EXPECT_EQ(t.w.time_mort, 1234);
        }
        if (c.thrown) {
            EXPECT_EQ(enemy.position, (position_t{430 + 783, 497 + 783}));
        } else {
            EXPECT_TRUE(same_sprite(enemy, enemy_before));
        }
        EXPECT_TRUE(same_sprite(*car, car_after)) << "the main car loses a life at most";
    }
}

// ---- The bullet hit ----

// The recoil is 100 plus the draw mod 100: seed 94 gives 137, seed 95 100, seed 37 199, seed 1 183.
// A car with a hit left loses it, is turned a quarter (45 x 100 becomes 100 x 45), takes the bullet's
// direction and, unless that is 1 (right), moves left by its new width; a wreck only recoils.
TEST(BulletHit, RecoilTurnAndParkedBullet)
{
    struct {
        const char* what;
        int bullet_x, bullet_y, bullet_direction;
        int enemy_x, enemy_y, enemy_life;
        unsigned seed;
        int x_after, life_after, w_after, h_after, direction_after;
    } const cases[] = {
        {"upwards", 200, 300, 0, 210, 280, 4, 94, 210 + 137 - 100, 3, 100, 45, 0},
        {"to the right: no shift by the width", 200, 300, 1, 210, 280, 4, 94, 210 + 137, 3, 100, 45, 1},
        {"downwards", 200, 300, 2, 210, 280, 4, 94, 210 + 137 - 100, 3, 100, 45, 2},
        {"to the left", 200, 300, 3, 210, 280, 4, 94, 210 + 137 - 100, 3, 100, 45, 3},
        {"the least recoil", 200, 300, 0, 210, 280, 4, 95, 210 + 100 - 100, 3, 100, 45, 0},
        {"the most recoil", 200, 300, 1, 210, 280, 4, 37, 210 + 199, 3, 100, 45, 1},
        {"last hit left", 200, 300, 0, 210, 280, 1, 94, 210 + 137 - 100, 0, 100, 45, 0},
        {"left of and below: recoils left", 200, 300, 1, 190, 320, 4, 1, 190 - 183, 3, 100, 45, 1},
        // Wrecks show the recoil alone: no turn, no shift by the width, the heading kept.
        {"wreck right of and above", 200, 300, 2, 210, 280, 0, 1, 210 + 183, 0, 45, 100, 3},
        {"wreck right of and below", 200, 300, 2, 210, 320, 0, 1, 210 + 183, 0, 45, 100, 3},
        {"wreck on the bullet's centre", 200, 300, 2, 200, 300, 0, 1, 200 + 183, 0, 45, 100, 3},
        {"wreck left of and below", 200, 300, 2, 190, 320, 0, 1, 190 - 183, 0, 45, 100, 3},
        {"wreck left of and level", 200, 300, 2, 190, 300, 0, 1, 190 - 183, 0, 45, 100, 3},
        // Left of and above the bullet: recoils to the right all the same.
        {"wreck left of and above", 200, 300, 2, 190, 280, 0, 1, 190 + 183, 0, 45, 100, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_world t;
        sprite_t bullet = bullet_at(c.bullet_x, c.bullet_y, c.bullet_direction);
        sprite_t enemy = enemy_at(c.enemy_x, c.enemy_y, c.enemy_life);
        enemy.direction = 3;
        enemy.count = 17;
        const int second = draws(c.seed, 2)[1];
        handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
        EXPECT_EQ(std::rand(), second) << "one number drawn";
        EXPECT_EQ(enemy.position, (position_t{c.x_after, c.enemy_y}));
        EXPECT_EQ(enemy.life, c.life_after);
        EXPECT_EQ(enemy.w, c.w_after);
        EXPECT_EQ(enemy.h, c.h_after);
        EXPECT_EQ(enemy.direction, c.direction_after);
        EXPECT_EQ(enemy.count, 0);
        EXPECT_EQ(bullet.position, (position_t{100000, 100000}));
    }
}

TEST(BulletHit, SecondHitTurnsTheCarBack)
{
    test_world t;
    sprite_t enemy = enemy_at(210, 280);
    sprite_t first = bullet_at(200, 300, 0);
    handle_Bullet_Enemy_collision(&t.w, &first, &enemy);
    ASSERT_EQ(enemy.w, 100);
    sprite_t second = bullet_at(enemy.position.x, enemy.position.y, 1);
    handle_Bullet_Enemy_collision(&t.w, &second, &enemy);
    EXPECT_EQ(enemy.life, 2);
    EXPECT_EQ(enemy.w, 45);
    EXPECT_EQ(enemy.h, 100);
    EXPECT_EQ(enemy.direction, 1);
    EXPECT_EQ(second.position, (position_t{100000, 100000}));
}

TEST(BulletHit, NoOverlapDrawsNothing)
{
    test_world t;
    // Bullet right edge 208, enemy left edge 230 - 22 = 208: touching only.
    sprite_t bullet = bullet_at(200, 300, 0);
    sprite_t enemy = enemy_at(230, 300);
    enemy.count = 5;
    const int first = draws(9, 1)[0];
    handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(bullet.position, (position_t{200, 300}));
    EXPECT_EQ(enemy.position, (position_t{230, 300}));
    EXPECT_EQ(enemy.count, 5);
    EXPECT_EQ(enemy.life, 4);
}
