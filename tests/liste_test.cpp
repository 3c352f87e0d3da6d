// The sprite list: appending at the tail, removing at either end, counting, running out of memory,
// which operations make a record and release one, and the blocks of storage the records live in.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
#include <valgrind/memcheck.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// What list operations did to the records, read from the books of the blocks of storage that hold a
// list's elements: records made and records released, as a count of every new and delete would give
// them. A block given back meanwhile had released every record made in it.
struct records_change {
    long made;
    long released;
};

struct block_seen {
    const void* block;
    block_books_t books;
};

static std::vector<block_seen> blocks_of(list_t l)
{
    std::vector<block_seen> blocks;
    for (const element* e = l; e != nullptr; e = e->nxt) {
        const void* b = element_block(e);
        if (std::none_of(blocks.begin(), blocks.end(), [b](const block_seen& s) { return s.block == b; })) {
            blocks.push_back({b, block_books(b)});
        }
    }
    return blocks;
}

// The books of the list's blocks when it is made; change(after) is what came since, after being the
// list the operations left.
struct records_mark {
    std::vector<block_seen> before;

    explicit records_mark(list_t l) : before(blocks_of(l)) {}

    records_change change(list_t after) const
    {
        records_change c{0, 0};
        for (const block_seen& b : before) {
            const block_books_t now =
                block_held(b.block) ? block_books(b.block) : block_books_t{b.books.made, b.books.made};
            c.made += now.made - b.books.made;
            c.released += now.released - b.books.released;
        }
        for (const block_seen& b : blocks_of(after)) {
            if (std::none_of(before.begin(), before.end(),
                             [&b](const block_seen& s) { return s.block == b.block; })) {
                c.made += b.books.made;
                c.released += b.books.released;
            }
        }
        return c;
    }
};

enum class list_operation { append, remove_first, remove_last };

struct records_case {
    const char* name;
    list_operation operation;
    int size;  // elements in the list before the operation
    records_change expected;
};

void PrintTo(const records_case& c, std::ostream* os)
{
    *os << c.name;
}

class ListeRecords : public testing::TestWithParam<records_case> {};

// Appending makes one record; removing releases exactly the element it unlinks, so that a game that
// fires and drops bullets by the thousand holds only the ones on its lists.
TEST_P(ListeRecords, EachOperationMakesOrReleasesOneRecord)
{
    const records_case c = GetParam();
    list_t l = l_vide();
    for (int i = 1; i <= c.size; ++i) {
        l = ajouter(l, sprite_at(i));
    }
    const records_mark mark(l);
    switch (c.operation) {
    case list_operation::append: l = ajouter(l, sprite_at(99)); break;
    case list_operation::remove_first: l = supprimerElementEnTete(l); break;
    case list_operation::remove_last: l = supprimerElementEnFin(l); break;
    }
    const records_change change = mark.change(l);
    EXPECT_EQ(change.made, c.expected.made);
    EXPECT_EQ(change.released, c.expected.released);
    EXPECT_EQ(tailleListe(l), c.size + static_cast<int>(c.expected.made - c.expected.released));
    release(&l);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ListeRecords,
    testing::Values(records_case{"AppendToEmpty", list_operation::append, 0, {1, 0}},
                    records_case{"AppendToThree", list_operation::append, 3, {1, 0}},
                    records_case{"RemoveFirstOfOne", list_operation::remove_first, 1, {0, 1}},
                    records_case{"RemoveFirstOfThree", list_operation::remove_first, 3, {0, 1}},
                    records_case{"RemoveFirstOfEmpty", list_operation::remove_first, 0, {0, 0}},
                    records_case{"RemoveLastOfOne", list_operation::remove_last, 1, {0, 1}},
                    records_case{"RemoveLastOfThree", list_operation::remove_last, 3, {0, 1}},
                    records_case{"RemoveLastOfEmpty", list_operation::remove_last, 0, {0, 0}}),
    named_case());

// Each list's records live in blocks of its own, in as few as its length needs: appending at the tail
// fills the tail's block before a new one is taken, and a block goes back as soon as it holds no
// record, so that the bullets of a long game take what they need and an emptied list holds no
// storage at all.
// A block holds far more records than this: the bullets of a long game do not take a block each.
constexpr int RECORDS_A_BLOCK_AT_LEAST = 100;

struct churn_case {
    const char* name;
    int kept;    // elements on the list while it churns
    int rounds;  // each appends one element and removes one
    list_operation removal;
};

void PrintTo(const churn_case& c, std::ostream* os)
{
    *os << c.name;
}

class ListeBlocks : public testing::TestWithParam<churn_case> {};

TEST_P(ListeBlocks, ChurnHoldsOnlyTheBlocksItsElementsNeed)
{
    const churn_case c = GetParam();
    list_t l = l_vide();
    element* tail = nullptr;
    std::vector<const void*> seen;
    const auto note_blocks = [&seen](list_t list) {
        for (const block_seen& b : blocks_of(list)) {
            if (std::find(seen.begin(), seen.end(), b.block) == seen.end()) {
                seen.push_back(b.block);
            }
        }
    };
    for (int i = 1; i <= c.kept; ++i) {
        l = ajouter(l, sprite_at(i));
    }
    note_blocks(l);
    const size_t blocks_to_start = blocks_of(l).size();
    EXPECT_LE(blocks_to_start, static_cast<size_t>(c.kept / RECORDS_A_BLOCK_AT_LEAST + 1));
    size_t most_blocks = blocks_to_start;
    for (int r = 0; r < c.rounds; ++r) {
        // Appending after the tail element walks nothing; the list is the same.
        for (tail = l; tail->nxt != nullptr; tail = tail->nxt) {
        }
        ajouter(tail, sprite_at(c.kept + 1 + r));
        l = c.removal == list_operation::remove_first ? supprimerElementEnTete(l) : supprimerElementEnFin(l);
        if (r % 97 == 0) {
            note_blocks(l);
            most_blocks = std::max(most_blocks, blocks_of(l).size());
        }
    }
    EXPECT_EQ(tailleListe(l), c.kept);
    const std::vector<block_seen> blocks = blocks_of(l);
    long live = 0;
    for (const block_seen& b : blocks) {
        live += b.books.made - b.books.released;
    }
    EXPECT_EQ(live, c.kept) << "records held in the list's blocks";
    EXPECT_LE(most_blocks, blocks_to_start + 1) << "blocks the list spread over while it churned";
    release(&l);
    for (const void* b : seen) {
        EXPECT_FALSE(block_held(b)) << "a block of the emptied list is still held";
    }
}

INSTANTIATE_TEST_SUITE_P(Churn, ListeBlocks,
                         testing::Values(churn_case{"QueueOfFive", 5, 5000, list_operation::remove_first},
                                         churn_case{"QueueOfTwoThousand", 2000, 5000,
                                                    list_operation::remove_first},
                                         churn_case{"StackOfFive", 5, 5000, list_operation::remove_last},
                                         churn_case{"StackOfTwoThousand", 2000, 300, list_operation::remove_last}),
                         named_case());

// A list of thousands, as a long game's bullets, spans blocks and keeps the order of the calls; two
// lists filled in turn never share a block.
TEST(Liste, ThousandsOfElementsKeepTheirOrderAndTheirOwnBlocks)
{
    constexpr int N = 5000;
    list_t a = l_vide();
    list_t b = l_vide();
    element* a_tail = nullptr;
    element* b_tail = nullptr;
    for (int i = 1; i <= N; ++i) {
        if (a_tail == nullptr) {
            a = a_tail = ajouter(a, sprite_at(i));
            b = b_tail = ajouter(b, sprite_at(-i));
        } else {
            ajouter(a_tail, sprite_at(i));
            a_tail = a_tail->nxt;
            ajouter(b_tail, sprite_at(-i));
            b_tail = b_tail->nxt;
        }
    }
    int expected = 1;
    for (const element* e = a; e != nullptr; e = e->nxt, ++expected) {
        ASSERT_TRUE(same_sprite(e->val, sprite_at(expected))) << "element " << expected;
    }
    EXPECT_EQ(expected, N + 1);
    const std::vector<block_seen> blocks_a = blocks_of(a);
    const std::vector<block_seen> blocks_b = blocks_of(b);
    EXPECT_GT(blocks_a.size(), 1u);
    EXPECT_LE(blocks_a.size(), static_cast<size_t>(N / RECORDS_A_BLOCK_AT_LEAST));
    long made = 0;
    for (const block_seen& s : blocks_a) {
        made += s.books.made;
        for (const block_seen& t : blocks_b) {
            EXPECT_NE(s.block, t.block) << "the two lists share a block";
        }
    }
    EXPECT_EQ(made, N);
    release(&a);
    release(&b);
    for (const block_seen& s : blocks_a) {
        EXPECT_FALSE(block_held(s.block));
    }
}

// The analysis tools see each record as the block it is: AddressSanitizer (the sanitizer build) and
// valgrind's memcheck (ctest -L valgrind runs these cases under it) report a record used after its
// release, released twice or never released as they would a block of the C library's. Elsewhere the
// cases skip.
enum class record_fault { used_after_release, released_twice, never_released };

struct fault_case {
    const char* name;
    record_fault fault;
    const char* sanitizer_report;  // what AddressSanitizer writes, as a regular expression
    unsigned memcheck_errors;      // the errors memcheck counts
    unsigned long memcheck_lost;   // the bytes memcheck then finds lost
};

void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

// Commits the fault on a list of its own.
[[gnu::noinline]] static void commit(record_fault fault)
{
    list_t l = ajouter(ajouter(ajouter(l_vide(), sprite_at(1)), sprite_at(2)), sprite_at(3));
    element* first = l;
    switch (fault) {
    case record_fault::used_after_release: {
        l = supprimerElementEnTete(l);
        const volatile int x = first->val.position.x;
        (void)x;
        release(&l);
        break;
    }
    case record_fault::released_twice:
        // The books of the block are one record out then: the list's other records are left as
        // they are, as releasing them would give the block back under the last.
        supprimerElementEnTete(first);
        supprimerElementEnTete(first);
        break;
    case record_fault::never_released: break;
    }
}

class ListeSanitizerDeathTest : public testing::TestWithParam<fault_case> {};

TEST_P(ListeSanitizerDeathTest, ReportsTheFault)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(
        {
            commit(GetParam().fault);
            __lsan_do_leak_check();
        },
        GetParam().sanitizer_report);
#else
    GTEST_SKIP() << "a case of the sanitizer build (CAR_GAME_SANITIZE)";
#endif
}

#if defined(CAR_GAME_HAVE_MEMCHECK_H)
// Clears the registers a call may leave anything in. memcheck's leak check takes the registers for
// roots, and the last record made may still be in one after commit returns (the head ajouter gave
// back, say), which would make a record never released look reachable.
[[gnu::noinline]] static void scrub_registers()
{
#if defined(__x86_64__)
    asm volatile("xor %%eax, %%eax\n\txor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%esi, %%esi\n\t"
                 "xor %%edi, %%edi\n\txor %%r8d, %%r8d\n\txor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\t"
                 "xor %%r11d, %%r11d" ::
                     : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11");
#endif
}

// The bytes memcheck finds lost now.
static unsigned long lost_bytes()
{
    unsigned long lost = 0;
    [[maybe_unused]] unsigned long dubious = 0;
    [[maybe_unused]] unsigned long reachable = 0;
    [[maybe_unused]] unsigned long suppressed = 0;
    VALGRIND_DO_QUICK_LEAK_CHECK;
    VALGRIND_COUNT_LEAKS(lost, dubious, reachable, suppressed);
    return lost;
}
#endif

class ListeUnderMemcheck : public testing::TestWithParam<fault_case> {};

TEST_P(ListeUnderMemcheck, ReportsTheFault)
{
#if defined(CAR_GAME_HAVE_MEMCHECK_H)
    if (RUNNING_ON_VALGRIND == 0) {
        GTEST_SKIP() << "a case for valgrind's memcheck (ctest -L valgrind)";
    }
    const unsigned errors_before = VALGRIND_COUNT_ERRORS;
    const unsigned long lost_before = lost_bytes();
    commit(GetParam().fault);
    scrub_registers();
    const unsigned errors = VALGRIND_COUNT_ERRORS - errors_before;
    const unsigned long lost = lost_bytes() - lost_before;
    EXPECT_EQ(errors, GetParam().memcheck_errors) << "errors memcheck counted";
    EXPECT_EQ(lost, GetParam().memcheck_lost) << "bytes memcheck found lost";
#else
    GTEST_SKIP() << "built without valgrind/memcheck.h";
#endif
}

// A record released twice is read by the removal (its nxt) before it is released again: memcheck
// counts the read and the release, and finds the first of the records left behind lost. A list
// never released shows as its head lost: memcheck reads the list's own blocks as memory the program
// holds, so the records a forgotten head links to count as still reachable.
const fault_case FAULT_CASES[] = {
    {"UsedAfterRelease", record_fault::used_after_release, "use-after-poison.*READ of size 4", 1, 0},
    {"ReleasedTwice", record_fault::released_twice, "use-after-poison.*READ of size 8.*supprimerElementEnTete", 2,
     sizeof(element)},
    {"NeverReleased", record_fault::never_released, "Direct leak of 65536 byte.*ajouter", 0, sizeof(element)},
};
INSTANTIATE_TEST_SUITE_P(Faults, ListeSanitizerDeathTest, testing::ValuesIn(FAULT_CASES), named_case());
INSTANTIATE_TEST_SUITE_P(Faults, ListeUnderMemcheck, testing::ValuesIn(FAULT_CASES), named_case());
