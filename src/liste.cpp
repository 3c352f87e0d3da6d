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
#include <unistd.h>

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

// Bytes of one block, and its alignment: 64 KiB hold about 1,100 records.
constexpr std::uintptr_t BLOCK_BYTES = 64 * 1024;
// Room kept for the block's books in front of the stack of its free places.
constexpr std::size_t BOOKS_BYTES = 64;
constexpr int BLOCK_RECORDS =
    static_cast<int>((BLOCK_BYTES - BOOKS_BYTES) / (sizeof(element) + sizeof(std::uint16_t)));

// One block: its books, the places given back (a stack of their indices) and the records' places.
typedef struct {
    void* mapping;  // where the block's mapping starts, and its length
    std::size_t mapping_bytes;
    long made;  // records made here, and released, since the block was made
    long released;
    int used;        // places [0, used) have held a record
    int free_count;  // places given back, on top of free_places
    std::uint16_t free_places[BLOCK_RECORDS];
    alignas(element) unsigned char places[BLOCK_RECORDS][sizeof(element)];
} block_t;
static_assert(sizeof(block_t) <= BLOCK_BYTES, "a block's books and records fit in the block");
static_assert(BLOCK_RECORDS <= 65536, "a place's index fits in the stack of free places");

// The analysis tools see each record as a block of its own: under AddressSanitizer a place is
// poisoned while it holds no record, under valgrind's memcheck it is announced as allocated and
// freed, so that both report a record used after its release, released twice or never released.
static void mark_places_unused(block_t* b)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(b->places, sizeof b->places);
#endif
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
    VALGRIND_MAKE_MEM_NOACCESS(b->places, sizeof b->places);
#endif
    (void)b;
}

static void mark_record_made(element* e)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(e, sizeof *e);
#endif
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
    VALGRIND_MALLOCLIKE_BLOCK(e, sizeof *e, 0, 0);
#endif
    (void)e;
}

// Under AddressSanitizer a record released twice is read here while poisoned, which it reports.
static void mark_record_released(element* e)
{
#if defined(__SANITIZE_ADDRESS__)
    *static_cast<volatile unsigned char*>(static_cast<void*>(e));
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
    void* start = std::aligned_alloc(BLOCK_BYTES, BLOCK_BYTES);
    if (start == nullptr) {
        return nullptr;
    }
    void* mapping = start;
    std::size_t mapping_bytes = BLOCK_BYTES;
#else
    // Twice the size is mapped and trimmed to the aligned block inside it; where a page is larger
    // than a block the whole mapping stays.
    std::size_t mapping_bytes = 2 * BLOCK_BYTES;
    void* mapping = mmap(nullptr, mapping_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (at + BLOCK_BYTES - 1) & ~(BLOCK_BYTES - 1);
    void* start = reinterpret_cast<void*>(aligned);
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0 && BLOCK_BYTES % static_cast<std::uintptr_t>(page) == 0) {
        if (aligned > at) {
            munmap(mapping, aligned - at);
        }
        const std::uintptr_t after = aligned + BLOCK_BYTES;
        if (after < at + mapping_bytes) {
            munmap(reinterpret_cast<void*>(after), at + mapping_bytes - after);
        }
        mapping = start;
        mapping_bytes = BLOCK_BYTES;
    }
#endif
    block_t* b = new (start) block_t;
    b->mapping = mapping;
    b->mapping_bytes = mapping_bytes;
    b->made = 0;
    b->released = 0;
    b->used = 0;
    b->free_count = 0;
    mark_places_unused(b);
    return b;
}

static void give_back_block(block_t* b)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(b->places, sizeof b->places);
    std::free(b->mapping);
#else
    munmap(b->mapping, b->mapping_bytes);
#endif
}

// A record holding valeur in a free place of b, or null if b is full.
static element* take_place(block_t* b, sprite_t valeur)
{
    int place;
    if (b->free_count > 0) {
        place = b->free_places[--b->free_count];
    } else if (b->used < BLOCK_RECORDS) {
        place = b->used++;
    } else {
        return nullptr;
    }
    element* e = static_cast<element*>(static_cast<void*>(b->places[place]));
    mark_record_made(e);
    ++b->made;
    return new (e) element{valeur, nullptr};
}

// Releases the record e; its block goes back once it holds no record.
static void release_element(element* e)
{
    block_t* b = block_of(e);
    mark_record_released(e);
    const long place = (static_cast<unsigned char*>(static_cast<void*>(e)) - &b->places[0][0]) /
                       static_cast<long>(sizeof(element));
    b->free_places[b->free_count++] = static_cast<std::uint16_t>(place);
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
