// The sprite list: appending at the tail, removing at either end, counting.
#include <gtest/gtest.h>

#include "data.h"
#include "liste.h"

static sprite_t sprite_at(int x)
{
    sprite_t s{};
    return init_sprite(s, x, 0, 1, 1, 1, 1, Road);
}

TEST(Liste, AppendKeepsHeadAndOrder)
{
    list_t l = ajouter(l_vide(), sprite_at(1));
    ASSERT_NE(l, nullptr);
    element* head = l;
    l = ajouter(l, sprite_at(2));
    l = ajouter(l, sprite_at(3));
    EXPECT_EQ(l, head);
    int expected = 1;
    for (element* e = l; e != nullptr; e = e->nxt) {
        EXPECT_EQ(e->val.position.x, expected++);
    }
    EXPECT_EQ(expected, 4);
    EXPECT_EQ(tailleListe(l), 3);
    while (!estVide(l)) {
        l = supprimerElementEnFin(l);
    }
}
