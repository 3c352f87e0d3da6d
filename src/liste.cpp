// The sprite list: elements appended at the tail and released one by one. Each element is a record
// of its own, kept in blocks of storage that hold the records of one list alone and nothing else of
// the program. A bullet lives for the whole game while every frame makes and frees text blocks of up
// to a few megabytes; kept among those in the C library's heap, bullets split its free space until
// the next frame's blocks no longer fit and the heap grows by about a megabyte a shot. A block is
// mapped for the list when its tail's block is full (or the list is empty) and given back when its
// last record is released. A block keeps its own books at its start and its records after them; a
// record finds its block from its own address, as blocks are aligned to their size, so the lists
// need no state besides their elements.
#include "liste.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Whether the sanitizer's allocator holds p, a block it returned (its allocator interface, whose
// header not every compiler ships).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
#include <valgrind/memcheck.h>
#endif

// Bytes of one block, and its alignment: 64 KiB hold about 1,170 records.
constexpr std::uintptr_t BLOCK_BYTES = 64 * 1024;
// Room kept for the block's books in front of its records.
constexpr std::size_t BOOKS_BYTES = 64;
constexpr int BLOCK_RECORDS = static_cast<int>((BLOCK_BYTES - BOOKS_BYTES) / sizeof(element));
// What is mapped for one block: twice its size, which holds a block aligned to its size wherever the
// mapping starts. Only the block's own pages are ever touched; the rest of the mapping is address
// space alone, which takes no memory.
constexpr std::size_t MAPPING_BYTES = 2 * BLOCK_BYTES;

// One block: its books and the places of its records, taken in order. A released place is not taken
// again: nothing removes a record during a game, and shut-down releases them all, so that a block
// simply goes back with the last of its records.
typedef struct {
    void* mapping;  // where the block's mapping starts
    long made;      // records made here, in places [0, made)
    long released;  // those of them released
    alignas(element) unsigned char places[BLOCK_RECORDS][sizeof(element)];
} block_t;
static_assert(offsetof(block_t, places) <= BOOKS_BYTES, "the block's books fit in the room kept for them");
static_assert(sizeof(block_t) <= BLOCK_BYTES, "a block's books and records fit in the block");

// The analysis tools see each record as a block of its own, so that both report a record used after
// its release, released twice or never released. valgrind's memcheck is told of each record made and
// released. Under AddressSanitizer a released record is poisoned: the removals read a record's nxt
// before they release it, so a record released twice is read while poisoned, which the sanitizer
// reports as it does any other use; a record never released keeps its block, which the sanitizer's
// leak check then finds unreachable.
static void mark_record_made(element* e)
{
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
    VALGRIND_MALLOCLIKE_BLOCK(e, sizeof *e, 0, 0);
#endif
    (void)e;
}

static void mark_record_released(element* e)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(e, sizeof *e);
#endif
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
    VALGRIND_FREELIKE_BLOCK(e, 0);
#endif
    (void)e;
}

static block_t* block_of(const element* e)
{
    return reinterpret_cast<block_t*>(reinterpret_cast<std::uintptr_t>(e) & ~(BLOCK_BYTES - 1));
}

// A fresh, empty block aligned to its size, or null when no memory can be had. The ordinary build maps
// it for the block alone, outside the C library's heap; under AddressSanitizer it comes from the
// sanitizer's allocator, so that LeakSanitizer sees a block whose records were never released.
static block_t* new_block()
{
#if defined(__SANITIZE_ADDRESS__)
    void* mapping = std::aligned_alloc(BLOCK_BYTES, BLOCK_BYTES);
    if (mapping == nullptr) {
        return nullptr;
    }
    void* start = mapping;
#else
    void* mapping = mmap(nullptr, MAPPING_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    void* start = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(mapping) + BLOCK_BYTES - 1) &
                                          ~(BLOCK_BYTES - 1));
#endif
    block_t* b = new (start) block_t;
    b->mapping = mapping;
    b->made = 0;
    b->released = 0;
    return b;
}

static void give_back_block(block_t* b)
{
#if defined(__SANITIZE_ADDRESS__)
    std::free(b->mapping);
#else
    munmap(b->mapping, MAPPING_BYTES);
#endif
}

// A record holding valeur in the next place of b, or null if b is full.
static element* take_place(block_t* b, sprite_t valeur)
{
    if (b->made == BLOCK_RECORDS) {
        return nullptr;
    }
    element* e = static_cast<element*>(static_cast<void*>(b->places[b->made++]));
    mark_record_made(e);
    return new (e) element{valeur, nullptr};
}

// Releases the record e; its block goes back once it holds no record.
static void release_element(element* e)
{
    block_t* b = block_of(e);
    mark_record_released(e);
    ++b->released;
    if (b->released == b->made) {
        give_back_block(b);
    }
}

// A fresh unlinked element holding valeur, in the block of the list's tail when that has room, else
// in a new block. Out of memory, the game cannot go on sensibly: it says so and ends rather than
// link a list to an element that does not exist.
static element* nouvelElement(element* tail, sprite_t valeur)
{
    element* e = tail != nullptr ? take_place(block_of(tail), valeur) : nullptr;
    if (e == nullptr) {
        block_t* b = new_block();
        e = b != nullptr ? take_place(b, valeur) : nullptr;
    }
    if (e == nullptr) {
        std::fputs("Memoire epuisee : impossible d'ajouter un element a une liste\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    return e;
}

list_t ajouter(list_t liste, sprite_t valeur)
{
    if (estVide(liste)) {
        return nouvelElement(nullptr, valeur);
    }
    element* tmp = liste;
    while (tmp->nxt != nullptr) {
        tmp = tmp->nxt;
    }
    tmp->nxt = nouvelElement(tmp, valeur);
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
    release_element(liste);
    return aRenvoyer;
}

list_t supprimerElementEnFin(list_t liste)
{
    if (estVide(liste)) {
        return l_vide();
    }
    if (liste->nxt == nullptr) {
        release_element(liste);
        return l_vide();
    }
    element* tmp = liste;
    element* ptmp = nullptr;
    while (tmp->nxt != nullptr) {
        ptmp = tmp;
        tmp = tmp->nxt;
    }
    ptmp->nxt = nullptr;
    release_element(tmp);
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

const void* element_block(const element* e)
{
    return block_of(e);
}

block_books_t block_books(const void* block)
{
    const block_t* b = static_cast<const block_t*>(block);
    return block_books_t{b->made, b->released};
}

bool block_held(const void* block)
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_ownership(block) != 0;
#else
    unsigned char resident = 0;
    return mincore(const_cast<void*>(block), 1, &resident) == 0;
#endif
}
