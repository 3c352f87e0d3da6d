// Geometry: the distance between centres and the overlap of boxes with truncated half sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "logic.h"
#include "world_fixture.h"

// One row of the overlap table. The expected value is compared for equality with what
// sprites_collide returns, so an overlap has to give exactly 1, not just some non-zero value.
struct overlap_case {
    // Printed when a check fails; all rows run inside one test, so this text tells which row it
    // was.
    const char* what;
    sprite_t a;
    sprite_t b;
    int expected;
};

TEST(Geometry, BoxesOverlapOnlyWhenTheyShareMoreThanAnEdge)
{
    // Boxes overlap when the centres are closer than the sum of the half sizes on both axes.
    // Halves truncate: width 45 reaches 22, so two of them touch at 44 apart and overlap at 43.
    // Size 1 has half size 0, so two such points at one spot do not overlap (0 < 0 fails), while a
    // point and a 2x2 box do (0 < 0 + 1).
    const overlap_case cases[] = {
        {"10x10 sharing the edge x=5", make_sprite(0, 0, 10, 10), make_sprite(10, 0, 10, 10), 0},
        {"10x10 one pixel closer", make_sprite(0, 0, 10, 10), make_sprite(9, 0, 10, 10), 1},
        {"10x10 sharing the edge y=5", make_sprite(0, 0, 10, 10), make_sprite(0, 10, 10, 10), 0},
        {"10x10 sharing only a corner", make_sprite(0, 0, 10, 10), make_sprite(10, 10, 10, 10), 0},
        {"10x10 overlapping diagonally", make_sprite(0, 0, 10, 10), make_sprite(9, 9, 10, 10), 1},
        {"odd width 45 reaches only 22", make_sprite(0, 0, 45, 10), make_sprite(44, 0, 45, 10), 0},
        {"odd width 45 one closer", make_sprite(0, 0, 45, 10), make_sprite(43, 0, 45, 10), 1},
        {"point on the left edge", make_sprite(50, 100, 1, 1), make_sprite(150, 100, 200, 100), 0},
        {"point just inside", make_sprite(51, 100, 1, 1), make_sprite(150, 100, 200, 100), 1},
        {"point on the top edge", make_sprite(51, 50, 1, 1), make_sprite(150, 100, 200, 100), 0},
        {"two points at one spot", make_sprite(7, 7, 1, 1), make_sprite(7, 7, 1, 1), 0},
        {"point and 2x2 at one spot", make_sprite(7, 7, 1, 1), make_sprite(7, 7, 2, 2), 1},
        {"same centre, both 1 high", make_sprite(0, 0, 50, 1), make_sprite(0, 0, 50, 1), 0},
        {"far apart", make_sprite(0, 0, 45, 100), make_sprite(1000, 0, 45, 100), 0},
        {"negative coordinates", make_sprite(-1000, -63700, 210, 109), make_sprite(-900, -63650, 45, 100), 1},
        {"negative, touching", make_sprite(-1000, -63700, 10, 10), make_sprite(-1010, -63700, 10, 10), 0},
        {"zero sizes", make_sprite(0, 0, 0, 0), make_sprite(0, 0, 10, 10), 1},
    };
    for (const overlap_case& c : cases) {
        EXPECT_EQ(sprites_collide(&c.a, &c.b), c.expected) << c.what;
        // Swapping the sprites flips the sign of both differences, which catches a comparison that
        // holds in one direction only.
        EXPECT_EQ(sprites_collide(&c.b, &c.a), c.expected) << c.what << " (swapped)";
    }
}

// The overlap is a matter of the boxes alone: a wreck, a hidden roadblock, a parked or turned sprite of
// any kind, speed or step count overlaps exactly where a plain sprite of its box does.
TEST(Geometry, OverlapLooksAtTheBoxesAlone)
{
    struct {
        sprite_t a;
        sprite_t b;
        int expected;
    } const pairs[] = {
        {make_sprite(0, 0, 10, 10), make_sprite(9, 0, 10, 10), 1},
        {make_sprite(0, 0, 10, 10), make_sprite(10, 0, 10, 10), 0},
    };
    // Takes the sprite by value, so the plain pair stays unchanged, and leaves position, width and
    // height alone. With k = 0 it gives a Barrage with life 0 and speed -3; with k = 1 an
    // Enemy_car with life -1 and speed -2.
    const auto odd = [](sprite_t s, int k) {
        s.disappear = 1 + k;
        s.direction = 2 + k;
        s.dir_texture = 1 - k;
        s.count = 77 * k;
        s.speed = -3 + k;
        s.life = -k;
        s.nature = k == 0 ? Barrage : Enemy_car;
        return s;
    };
    for (const auto& p : pairs) {
        for (int k = 0; k < 2; ++k) {
            const sprite_t a = odd(p.a, k);
            // 1 - k gives b the other variant, so the two altered sprites differ in nature too.
            const sprite_t b = odd(p.b, 1 - k);
            EXPECT_EQ(sprites_collide(&a, &b), p.expected) << "variant " << k;
            EXPECT_EQ(sprites_collide(&a, &p.b), p.expected) << "variant " << k;
            EXPECT_EQ(sprites_collide(&p.a, &b), p.expected) << "variant " << k;
        }
    }
}

TEST(Geometry, DistanceBetweenCentres)
{
    // The sizes vary to show that they play no part. The fourth row is a 3-4-5 triangle scaled by
    // 390: 1170, 1560, 1950.
    struct {
        sprite_t a;
        sprite_t b;
        double expected;
    } const cases[] = {
        {make_sprite(0, 0, 1, 1), make_sprite(3, 4, 500, 7), 5.0},
        {make_sprite(-3, -4, 1, 1), make_sprite(0, 0, 1, 1), 5.0},
        {make_sprite(10, 20, 45, 100), make_sprite(10, 20, 840, 650), 0.0},
        {make_sprite(420, 487, 45, 100), make_sprite(420 + 1170, 487 + 1560, 16, 16), 1950.0},
        {make_sprite(0, -63700, 1, 1), make_sprite(0, 650, 1, 1), 64350.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(distance(c.a, c.b), c.expected);
        EXPECT_DOUBLE_EQ(distance(c.b, c.a), c.expected);
    }
}

TEST(Geometry, DistanceOfHugeCoordinatesDoesNotOverflow)
{
    // A parked bullet against the main car: about 141 thousand pixels.
    const double parked = distance(make_sprite(100000, 100000, 16, 16), make_sprite(420, 487, 45, 100));
    // The differences are 99580 and 99513; their squares sum to about 19.8 billion, beyond a
    // 32-bit int.
    EXPECT_NEAR(parked, 140780.02, 0.01);
    EXPECT_GT(parked, 140000.0);

    // Differences beyond the int range are formed in double precision.
    const double extreme = distance(make_sprite(INT_MAX, INT_MAX, 1, 1), make_sprite(INT_MIN, INT_MIN, 1, 1));
    // Both differences are 2^32 - 1, which a double holds exactly, so the distance is the diagonal
    // of a square with that side.
    EXPECT_DOUBLE_EQ(extreme, 4294967295.0 * std::sqrt(2.0));
}
