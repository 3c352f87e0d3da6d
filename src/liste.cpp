// The sprite list: elements on the heap, appended at the tail, released one by one.
#include "liste.h"

#include <cstdio>
#include <cstdlib>
#include <new>

// A fresh unlinked element holding valeur. Out of memory, the game cannot go on sensibly:
// it says so and ends rather than link a list to an element that does not exist.
static element* nouvelElement(sprite_t valeur)
{
    element* e = new (std::nothrow) element{valeur, nullptr};
    if (e == nullptr) {
        std::fputs("Memoire epuisee : impossible d'ajouter un element a une liste\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    return e;
}

list_t ajouter(list_t liste, sprite_t valeur)
{
    element* nouveau = nouvelElement(valeur);
    if (estVide(liste)) {
        return nouveau;
    }
    element* tmp = liste;
    while (tmp->nxt != nullptr) {
        tmp = tmp->nxt;
    }
    tmp->nxt = nouveau;
    return liste;
}

bool estVide(list_t liste)
{
    return liste == nullptr;
}

list_t supprimerElementEnTete(list_t liste)
{
    if (estVide(liste)) {
        return l_vide();
    }
    element* aRenvoyer = liste->nxt;
    delete liste;
    return aRenvoyer;
}

list_t supprimerElementEnFin(list_t liste)
{
    if (estVide(liste)) {
        return l_vide();
    }
    if (liste->nxt == nullptr) {
        delete liste;
        return l_vide();
    }
    element* tmp = liste;
    element* ptmp = nullptr;
    while (tmp->nxt != nullptr) {
        ptmp = tmp;
        tmp = tmp->nxt;
    }
    ptmp->nxt = nullptr;
    delete tmp;
    return liste;
}

list_t l_vide()
{
    return nullptr;
}

int tailleListe(list_t liste)
{
    int n = 0;
    for (element* e = liste; e != nullptr; e = e->nxt) {
        ++n;
    }
    return n;
}
