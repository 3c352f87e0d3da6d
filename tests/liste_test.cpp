// The sprite list: appending at the tail, removing at either end, counting, running out of memory,
// and which operations take an element from the heap and give one back.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "data.h"
#include "liste.h"
#include "param_names.h"
#include "world_fixture.h"

static sprite_t sprite_at(int x)
{
    return make_sprite(x, -x, 45, 100, 7, 4, Enemy_car);
}

static void release(list_t* l)
{
    while (!estVide(*l)) {
        *l = supprimerElementEnTete(*l);
    }
}

TEST(Liste, EmptyListOperations)
{
    EXPECT_EQ(l_vide(), nullptr);
    EXPECT_TRUE(estVide(l_vide()));
    EXPECT_EQ(supprimerElementEnFin(l_vide()), nullptr);
    EXPECT_EQ(supprimerElementEnTete(l_vide()), nullptr);
    EXPECT_EQ(tailleListe(l_vide()), 0);
}

TEST(Liste, AppendToEmptyReturnsTheNewElementHoldingACopy)
{
    sprite_t a = sprite_at(1);
    a.count = 12;
    a.direction = 3;
    list_t l = ajouter(l_vide(), a);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(estVide(l));
    EXPECT_EQ(l->nxt, nullptr);
    EXPECT_TRUE(same_sprite(l->val, a));
    EXPECT_EQ(tailleListe(l), 1);

    // The list keeps its own copy: changing the caller's sprite afterwards changes nothing.
    const sprite_t before = a;
    a.position.x = 999;
    a.life = 0;
    EXPECT_TRUE(same_sprite(l->val, before));
    release(&l);
}

TEST(Liste, AppendKeepsTheHeadAndWalksInCreationOrder)
{
    list_t l = ajouter(l_vide(), sprite_at(1));
    element* head = l;
    EXPECT_EQ(ajouter(l, sprite_at(2)), head);
    l = ajouter(l, sprite_at(3));
    EXPECT_EQ(l, head);
    EXPECT_EQ(tailleListe(l), 3);
    int expected = 1;
    for (element* e = l; e != nullptr; e = e->nxt) {
        EXPECT_TRUE(same_sprite(e->val, sprite_at(expected))) << "element " << expected;
        ++expected;
    }
    EXPECT_EQ(expected, 4);
    release(&l);
}

TEST(Liste, RemoveLastElement)
{
    list_t one = ajouter(l_vide(), sprite_at(1));
    EXPECT_EQ(supprimerElementEnFin(one), nullptr);

    list_t l = l_vide();
    for (int i = 1; i <= 3; ++i) {
        l = ajouter(l, sprite_at(i));
    }
    element* head = l;
    l = supprimerElementEnFin(l);
    EXPECT_EQ(l, head);
    ASSERT_EQ(tailleListe(l), 2);
    EXPECT_EQ(l->val.position.x, 1);
    EXPECT_EQ(l->nxt->val.position.x, 2);
    EXPECT_EQ(l->nxt->nxt, nullptr);
    l = supprimerElementEnFin(l);
    EXPECT_EQ(l, head);
    EXPECT_EQ(tailleListe(l), 1);
    EXPECT_EQ(l->nxt, nullptr);
    l = supprimerElementEnFin(l);
    EXPECT_TRUE(estVide(l));
}

TEST(Liste, RemoveFirstElement)
{
    list_t one = ajouter(l_vide(), sprite_at(1));
    EXPECT_EQ(supprimerElementEnTete(one), nullptr);

    list_t l = l_vide();
    for (int i = 1; i <= 3; ++i) {
        l = ajouter(l, sprite_at(i));
    }
    element* second = l->nxt;
    l = supprimerElementEnTete(l);
    EXPECT_EQ(l, second);
    ASSERT_EQ(tailleListe(l), 2);
    EXPECT_EQ(l->val.position.x, 2);
    EXPECT_EQ(l->nxt->val.position.x, 3);
    release(&l);
    EXPECT_EQ(tailleListe(l), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// Lowers the address-space limit a little above what the process uses now, then appends until
// no element can be had. Appending at the tail element keeps every call short. Where the limit is
// not enforced (under qemu-user, say) the loop would grow until the kernel kills something: once the
// elements alone come to twice the limit, it gives up with exit status 0, which fails the check, and
// says why.
[[noreturn]] static void append_until_memory_runs_out()
{
    long vm_pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &vm_pages) != 1) {
            vm_pages = 0;
        }
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(vm_pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    const rlimit lim{limit, limit};
    if (vm_pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) {
        std::fputs("no address-space limit could be set\n", stderr);
        std::_Exit(0);  // exit 0 so that the check below fails loudly
    }
    const sprite_t s = sprite_at(1);
    element* tail = ajouter(l_vide(), s);
    const rlim_t give_up = 2 * limit;
    for (rlim_t allocated = sizeof(element); allocated <= give_up; allocated += sizeof(element)) {
        ajouter(tail, s);
        tail = tail->nxt;
    }
    std::fprintf(stderr,
                 "the address-space limit of %llu MiB is not enforced here: the list holds %llu MiB of elements "
                 "and every allocation still succeeds\n",
                 static_cast<unsigned long long>(limit >> 20), static_cast<unsigned long long>(give_up >> 20));
    std::_Exit(0);
}
#endif

TEST(ListeDeathTest, OutOfMemoryEndsTheProgramWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit would leave";
#else
    EXPECT_EXIT(
        append_until_memory_runs_out(), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
        "moire|memory");
#endif
}

// Every operator new and delete of this test program is counted, so that a test sees what a list
// operation takes from the heap and gives back. They forward to malloc and free; a nothrow new that
// finds no memory still returns null, as the list expects. They are kept out of line: inlined, the
// compiler would take a free of what a new returned for a mismatch.
static std::atomic<long> heap_news{0};
static std::atomic<long> heap_deletes{0};

[[gnu::noinline]] void* operator new(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++heap_news;
    return p;
}

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        ++heap_news;
    }
    return p;
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        ++heap_deletes;
        std::free(p);
    }
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

// What one list operation did to the heap: elements made and elements released.
struct heap_change {
    long made;
    long released;
};

// The counts when it is made; change() is what came since.
struct heap_mark {
    long news = heap_news;
    long deletes = heap_deletes;

    heap_change change() const { return {heap_news - news, heap_deletes - deletes}; }
};

enum class list_operation { append, remove_first, remove_last };

struct heap_case {
    const char* name;
    list_operation operation;
    int size;  // elements in the list before the operation
    heap_change expected;
};

void PrintTo(const heap_case& c, std::ostream* os)
{
    *os << c.name;
}

class ListeHeap : public testing::TestWithParam<heap_case> {};

// Appending takes one element from the heap; removing gives back exactly the element it unlinks,
// so that a game that fires and drops bullets by the thousand holds only the ones on its lists.
TEST_P(ListeHeap, EachOperationTakesOrGivesBackOneElement)
{
    const heap_case c = GetParam();
    list_t l = l_vide();
    for (int i = 1; i <= c.size; ++i) {
        l = ajouter(l, sprite_at(i));
    }
    const heap_mark mark;
    switch (c.operation) {
    case list_operation::append: l = ajouter(l, sprite_at(99)); break;
    case list_operation::remove_first: l = supprimerElementEnTete(l); break;
    case list_operation::remove_last: l = supprimerElementEnFin(l); break;
    }
    const heap_change change = mark.change();
    EXPECT_EQ(change.made, c.expected.made);
    EXPECT_EQ(change.released, c.expected.released);
    EXPECT_EQ(tailleListe(l), c.size + static_cast<int>(c.expected.made - c.expected.released));
    release(&l);
}

INSTANTIATE_TEST_SUITE_P(Operations, ListeHeap,
                         testing::Values(heap_case{"AppendToEmpty", list_operation::append, 0, {1, 0}},
                                         heap_case{"AppendToThree", list_operation::append, 3, {1, 0}},
                                         heap_case{"RemoveFirstOfOne", list_operation::remove_first, 1, {0, 1}},
                                         heap_case{"RemoveFirstOfThree", list_operation::remove_first, 3, {0, 1}},
                                         heap_case{"RemoveFirstOfEmpty", list_operation::remove_first, 0, {0, 0}},
                                         heap_case{"RemoveLastOfOne", list_operation::remove_last, 1, {0, 1}},
                                         heap_case{"RemoveLastOfThree", list_operation::remove_last, 3, {0, 1}},
                                         heap_case{"RemoveLastOfEmpty", list_operation::remove_last, 0, {0, 0}}),
                         named_case());
