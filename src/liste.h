// The singly linked sprite list in which the world keeps its road, roadblocks, enemy cars and bullets.
#pragma once

#include "data.h"

// Appends a copy of valeur at the tail and returns the head (the new element if the list was empty).
// Ends the program with a message if no memory can be had for the element.
list_t ajouter(list_t liste, sprite_t valeur);
// True exactly when the list is empty.
bool estVide(list_t liste);
// Releases the first element and returns the rest.
list_t supprimerElementEnTete(list_t liste);
// Releases the last element and returns the head, or the empty list if it was the only one.
list_t supprimerElementEnFin(list_t liste);
// The empty list.
list_t l_vide();
// The number of elements.
int tailleListe(list_t liste);
