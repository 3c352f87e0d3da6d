// The singly linked sprite list in which the world keeps its road, roadblocks, enemy cars and bullets.
// Its elements live in blocks of storage of the list's own, outside the C library's heap.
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

// What a block of storage has done since it was made: the records made in it and released from it.
typedef struct {
    long made;
    long released;
} block_books_t;
// The block of storage that holds the element e.
const void* element_block(const element* e);
// True while block is held; a block is given back once it holds no record.
bool block_held(const void* block);
// The books of a held block.
block_books_t block_books(const void* block);
