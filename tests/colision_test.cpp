// Collision responses: the roadblock push-back, the ram of an enemy car, a bullet hitting an enemy car.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "colision.h"
#include "world_fixture.h"

// ---- The roadblock ----

TEST(RoadblockResponse, OverlapStepsTheWorldBackAndStopsTheCar)
{
    test_world t;
    t.w.Main_car.speed = 6;
    sprite_t* road = append(&t.w.Road, make_sprite(420, -1000, 840, 650));
    sprite_t block = make_sprite(420, 400, 210, 109, 1, 1, Barrage);
    const sprite_t block_before = block;
    handle_Main_Barrage_collision(&t.w.Main_car, &block, &t.w, nullptr, nullptr);
    EXPECT_EQ(road->position, (position_t{420, -1006}));
    EXPECT_TRUE(same_sprite(block, block_before));
    EXPECT_EQ(t.w.Main_car.direction, 0);
    EXPECT_EQ(t.w.Main_car.speed, 0);
}

TEST(RoadblockResponse, NoOverlapChangesNothing)
{
    test_world t;
    t.w.Main_car.speed = 6;
    t.w.Main_car.direction = 1;
    sprite_t* road = append(&t.w.Road, make_sprite(420, -1000, 840, 650));
    // The block's bottom edge (383 + 54) lies on the car's top edge (487 - 50).
    sprite_t block = make_sprite(420, 383, 210, 109, 1, 1, Barrage);
    handle_Main_Barrage_collision(&t.w.Main_car, &block, &t.w, nullptr, nullptr);
    EXPECT_EQ(road->position, (position_t{420, -1000}));
    EXPECT_EQ(t.w.Main_car.direction, 1);
    EXPECT_EQ(t.w.Main_car.speed, 6);
}

TEST(RoadblockResponse, WithoutLivesNothingMovesButTheCarStillStops)
{
    for (int life : {0, -1}) {
        test_world t;
        t.w.Main_car.life = life;
        t.w.Main_car.speed = 6;
        sprite_t* road = append(&t.w.Road, make_sprite(420, -1000, 840, 650));
        sprite_t block = make_sprite(420, 400, 210, 109, 1, 1, Barrage);
        handle_Main_Barrage_collision(&t.w.Main_car, &block, &t.w, nullptr, nullptr);
        EXPECT_EQ(road->position, (position_t{420, -1000})) << "life " << life;
        EXPECT_EQ(t.w.Main_car.direction, 0);
        EXPECT_EQ(t.w.Main_car.speed, 0);
    }
}

// ---- The ram ----

TEST(Ram, ThrowFollowsWhereTheEnemyCarStands)
{
    struct {
        int dx, dy;  // enemy centre against the main car's
        int sx, sy;  // throw direction along x and y
    } const cases[] = {
        {10, 10, +1, +1},   {10, -10, +1, -1}, {-10, 10, -1, +1},
        {-10, -10, +1, -1},  // above and to the left: thrown to the right all the same
        {0, 0, +1, +1},     {0, -10, +1, -1},  {-10, 0, -1, +1},
    };
    unsigned seed = 11;
    for (const auto& c : cases) {
        test_world t;
        sprite_t* car = &t.w.Main_car;
        car->speed = 6;
        sprite_t enemy = enemy_at(420 + c.dx, 487 + c.dy);
        enemy.direction = 3;
        const int push = draws(++seed, 1)[0] % 600 + 200;
        handle_Main_Enemy_collision(&t.w, car, &enemy);
        EXPECT_EQ(enemy.position, (position_t{420 + c.dx + c.sx * push, 487 + c.dy + c.sy * push}))
            << "offset " << c.dx << ", " << c.dy;
        EXPECT_EQ(car->life, 9);
        EXPECT_EQ(t.w.dead, 0);
        EXPECT_EQ(enemy.life, 4);
        EXPECT_EQ(enemy.direction, 3);
        EXPECT_EQ(enemy.w, 45);
        EXPECT_EQ(enemy.h, 100);
        EXPECT_EQ(car->position, (position_t{420, 487}));
    }
}

TEST(Ram, PushGrowsWithTheMainCarSpeed)
{
    for (int speed = 0; speed <= 10; ++speed) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            test_world t;
            t.w.Main_car.speed = speed;
            sprite_t enemy = enemy_at(420, 487);
            const int r = draws(seed, 1)[0];
            // Standing still, the random part has no range of its own: it stays below 100.
            const int expected = r % (speed > 0 ? 100 * speed : 100) + 200;
            handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
            const int push = enemy.position.x - 420;
            EXPECT_EQ(push, expected) << "speed " << speed << " seed " << seed;
            EXPECT_GE(push, 200);
            EXPECT_LT(push, 200 + 100 * (speed > 0 ? speed : 1));
            EXPECT_EQ(enemy.position.y - 487, push);
        }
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

TEST(Ram, LastLifeStartsTheDeathTimer)
{
    test_world t;
    t.w.Main_car.life = 1;
    t.w.Main_car.speed = 6;
    sprite_t enemy = enemy_at(430, 497);
    const int push = draws(3, 1)[0] % 600 + 200;
    const std::time_t before = std::time(nullptr);
    handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(t.w.Main_car.life, 0);
    EXPECT_EQ(t.w.dead, 1);
    EXPECT_GE(t.w.time_mort, static_cast<int>(before));
    EXPECT_LE(t.w.time_mort, static_cast<int>(after));
    EXPECT_EQ(enemy.position, (position_t{430 + push, 497 + push}));
}

TEST(Ram, LifeAboveOneKeepsTheCarAlive)
{
    test_world t;
    t.w.Main_car.life = 2;
    t.w.time_mort = 1234;
    sprite_t enemy = enemy_at(420, 487);
    handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
    EXPECT_EQ(t.w.Main_car.life, 1);
    EXPECT_EQ(t.w.dead, 0);
    EXPECT_EQ(t.w.time_mort, 1234);
}

TEST(Ram, WithoutLivesDrawsOneNumberAndChangesNothingElse)
{
    for (int life : {0, -1}) {
        test_world t;
        t.w.Main_car.life = life;
        t.w.dead = 1;
        t.w.time_mort = 1234;
        const sprite_t car_before = t.w.Main_car;
        sprite_t enemy = enemy_at(430, 497);
        const sprite_t enemy_before = enemy;
        const std::vector<int> r = draws(8, 2);
        handle_Main_Enemy_collision(&t.w, &t.w.Main_car, &enemy);
        EXPECT_EQ(std::rand(), r[1]) << "life " << life;
        EXPECT_TRUE(same_sprite(enemy, enemy_before));
        EXPECT_TRUE(same_sprite(t.w.Main_car, car_before));
        EXPECT_EQ(t.w.dead, 1);
        EXPECT_EQ(t.w.time_mort, 1234);
    }
}

// ---- The bullet hit ----

// A seed whose first draw gives the recoil 137.
static unsigned seed_for_recoil_137()
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        std::srand(seed);
        if (std::rand() % 100 == 37) {
            std::srand(seed);
            return seed;
        }
    }
    return 0;
}

TEST(BulletHit, WorkedExampleUpwards)
{
    test_world t;
    sprite_t bullet = bullet_at(200, 300, 0);
    sprite_t enemy = enemy_at(210, 280);
    enemy.count = 17;
    ASSERT_NE(seed_for_recoil_137(), 0u);
    handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
    EXPECT_EQ(enemy.position, (position_t{247, 280}));
    EXPECT_EQ(enemy.life, 3);
    EXPECT_EQ(enemy.h, 45);
    EXPECT_EQ(enemy.w, 100);
    EXPECT_EQ(enemy.direction, 0);
    EXPECT_EQ(enemy.count, 0);
    EXPECT_EQ(bullet.position, (position_t{100000, 100000}));
}

TEST(BulletHit, WorkedExampleToTheRightHasNoWidthShift)
{
    test_world t;
    sprite_t bullet = bullet_at(200, 300, 1);
    sprite_t enemy = enemy_at(210, 280);
    ASSERT_NE(seed_for_recoil_137(), 0u);
    handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
    EXPECT_EQ(enemy.position, (position_t{347, 280}));
    EXPECT_EQ(enemy.direction, 1);
    EXPECT_EQ(enemy.life, 3);
}

TEST(BulletHit, TurnedCarTakesTheBulletDirectionAndMovesByItsNewWidth)
{
    for (int direction = 0; direction < 4; ++direction) {
        test_world t;
        sprite_t bullet = bullet_at(200, 300, direction);
        sprite_t enemy = enemy_at(210, 280);
        const int recul = draws(40 + static_cast<unsigned>(direction), 1)[0] % 100 + 100;
        handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
        EXPECT_EQ(enemy.position.x, 210 + recul - (direction == 1 ? 0 : 100)) << "direction " << direction;
        EXPECT_EQ(enemy.position.y, 280);
        EXPECT_EQ(enemy.direction, direction);
        EXPECT_GE(recul, 100);
        EXPECT_LE(recul, 199);
    }
}

TEST(BulletHit, RecoilFollowsWhereTheEnemyCarStands)
{
    struct {
        int dx, dy;  // enemy centre against the bullet's
        int sx;      // recoil direction along x
    } const cases[] = {
        {10, -20, +1}, {10, 20, +1}, {0, 0, +1}, {-10, 20, -1}, {-10, 0, -1},
        {-10, -20, +1},  // above and to the left: recoils to the right all the same
    };
    unsigned seed = 60;
    for (const auto& c : cases) {
        test_world t;
        sprite_t bullet = bullet_at(200, 300, 2);
        // A car with no hits left shows the recoil alone: no turn, no shift by its width.
        sprite_t enemy = enemy_at(200 + c.dx, 300 + c.dy, 0);
        enemy.count = 9;
        enemy.direction = 3;
        const int recul = draws(++seed, 1)[0] % 100 + 100;
        handle_Bullet_Enemy_collision(&t.w, &bullet, &enemy);
        EXPECT_EQ(enemy.position, (position_t{200 + c.dx + c.sx * recul, 300 + c.dy}))
            << "offset " << c.dx << ", " << c.dy;
        EXPECT_EQ(enemy.life, 0);
        EXPECT_EQ(enemy.w, 45);
        EXPECT_EQ(enemy.h, 100);
        EXPECT_EQ(enemy.direction, 3);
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
