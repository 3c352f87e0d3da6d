// Geometry of sprites: centre distance and box overlap, both pure.
#include "logic.h"

#include <cmath>

double distance(sprite_t s1, sprite_t s2)
{
    const double s1x = s1.position.x;
    const double s1y = s1.position.y;
    const double s2x = s2.position.x;
    const double s2y = s2.position.y;
    return std::sqrt(std::pow(s1x - s2x, 2.0) + std::pow(s1y - s2y, 2.0));
}

// Half sizes truncate, so a sprite of odd size has a box one pixel smaller than its size.
int sprites_collide(const sprite_t* sp1, const sprite_t* sp2)
{
    const int haut1 = sp1->position.y - sp1->h / 2;
    const int bas1 = sp1->position.y + sp1->h / 2;
    const int haut2 = sp2->position.y - sp2->h / 2;
    const int bas2 = sp2->position.y + sp2->h / 2;
    const int gauche1 = sp1->position.x - sp1->w / 2;
    const int droite1 = sp1->position.x + sp1->w / 2;
    const int gauche2 = sp2->position.x - sp2->w / 2;
    const int droite2 = sp2->position.x + sp2->w / 2;
    return bas1 > haut2 && haut1 < bas2 && droite1 > gauche2 && gauche1 < droite2 ? 1 : 0;
}
