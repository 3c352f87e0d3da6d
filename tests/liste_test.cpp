// The sprite list: appending at the tail, removing at either end, counting, running out of memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "data.h"
#include "liste.h"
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
