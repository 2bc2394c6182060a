/*
 * Checks when RefPtr deletes its object, using the number of live Counted instances as evidence.
 * The fixture zeroes that number before each test and expects zero after it, so a leak or a double
 * deletion shows up even where a test has no check of its own. The cases cover sharing,
 * reassignment, giving up and taking back ownership, conversions, null pointers and a count word
 * that cannot be allocated.
 */
#include "core/refptr.h"
#include "strings/testing/allocationhooks.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// Counts its live instances.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    // Virtual, because a Derived object may be deleted through a RefPtr<Counted>.
    virtual ~Counted() { --alive; }
};

struct Derived : Counted {
    int extra = 5;
};

class RefPtrTest : public testing::Test {
protected:
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST_F(RefPtrTest, TheLastOfItsCopiesDeletesTheObject)
{
    // Held in a unique_ptr so that the first reference can be destroyed at a chosen point, before
    // the others.
    auto first = std::make_unique<RefPtr<Counted>>(new Counted);
    RefPtr<Counted> second(*first);
    RefPtr<Counted> third;
    third = second;
    EXPECT_EQ(first->get(), third.get());
    first.reset();
    second = RefPtr<Counted>();
    EXPECT_EQ(Counted::alive, 1);
    // Selects the raw pointer assignment; null differs from the held pointer, so the last
    // reference is dropped and the object deleted.
    third = nullptr;
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(third);
}

TEST_F(RefPtrTest, AssigningTheSameObjectKeepsIt)
{
    RefPtr<Counted> only(new Counted);
    Counted *object = only.get();
    const RefPtr<Counted> &self = only;
    // Copy assignment from itself: the count goes from 1 to 2 and back to 1, never reaching 0.
    only = self;
    EXPECT_EQ(only.get(), object);

    RefPtr<Counted> other(only);
    only = other;
    other = only;
    // An equal pointer is ignored. Wrapping it again would give the object a second count word and
    // so a second deletion.
    only = object; // its own raw pointer
    EXPECT_EQ(only.get(), object);
    other = RefPtr<Counted>();
    EXPECT_EQ(Counted::alive, 1);
    only = new Counted;
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_NE(only.get(), object);
}

TEST_F(RefPtrTest, ReleasedObjectsOutliveEveryReference)
{
    Counted *object;
    {
        RefPtr<Counted> first(new Counted);
        RefPtr<Counted> second(first);
        // Sets the flag in the shared count word, so it holds for second and the later third as
        // well. The count goes from 2 to 0x80000002, and the last drop leaves 0x80000000, which
        // frees only the count word.
        object = first.release();
        EXPECT_EQ(object, first.get());
        RefPtr<Counted> third(second);
    }
    EXPECT_EQ(Counted::alive, 1);
    // After release() the object belongs to the test, which has to delete it.
    delete object;

    // The form used for objects that live elsewhere.
    Counted outside;
    {
        RefPtr<Counted> reference(&outside);
        reference.release();
        RefPtr<Counted> copy(reference);
    }
    {
        RefPtr<Counted> reference = RefPtr<Counted>::unowned(&outside);
        // The conversion to const shares the count word, and with it the mark that the object is
        // not owned.
        RefPtr<const Counted> copy(reference);
        reference = RefPtr<Counted>();
        EXPECT_EQ(copy.get(), &outside);
    }
    // The one left is outside itself, which a deletion by either form would have destroyed.
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(RefPtrTest, ConvertsToBaseAndConstAndDeletesThroughTheBase)
{
    RefPtr<Derived> derived(new Derived);
    RefPtr<Counted> base(derived);
    RefPtr<const Derived> constant(derived);
    EXPECT_EQ(constant->extra, 5);
    EXPECT_EQ(base.get(), derived.get());
    // The count word is shared across the three pointer types, so base alone now keeps the object
    // alive.
    derived = RefPtr<Derived>();
    constant = RefPtr<const Derived>();
    EXPECT_EQ(Counted::alive, 1);
    // The old object goes as the new one arrives, which keeps the number at 1.
    base = RefPtr<Derived>(new Derived);
    EXPECT_EQ(Counted::alive, 1);
    RefPtr<Counted> moved(std::move(base));
    // Moving empties the source without touching the count.
    EXPECT_FALSE(base);
    EXPECT_TRUE(moved);
}

// Where its count cannot be allocated, a new reference leaves every object with the side that
// owned it: the object it was to own is deleted, one held before is kept, and one that is not
// owned is left alone.
TEST_F(RefPtrTest, ACountThatCannotBeMadeLeavesEachObjectWithItsOwner)
{
    using Testing::AllocationHooks;
    struct Held {
        RefPtr<Counted> ref{new Counted};
        // Has to be declared after ref, since members are initialized in order and this one reads
        // it.
        Counted *before = ref.get();
        Counted outside;
    };
    const std::vector<std::pair<const char *, std::function<void(Held &)>>> calls = {
        {
            "owning",
            [](Held &) { RefPtr<Counted> owning(new Counted); },
        },
        {
            "assigned",
            [](Held &h) { h.ref = new Counted; },
        },
        {
            "unowned",
            [](Held &h) { RefPtr<Counted>::unowned(&h.outside); },
        },
    };
    for (const auto &entry : calls) {
        const char *const name = entry.first;
        const std::function<void(Held &)> &call = entry.second;
        const std::size_t failures = AllocationHooks::fail_each_in_turn(
            [] {
                // Zeroed before Held is built, so that its two objects are the only ones counted.
                Counted::alive = 0;
                return std::make_unique<Held>();
            },
            [&](std::unique_ptr<Held> &held) { call(*held); },
            [&](std::unique_ptr<Held> &held, std::size_t allocations) {
                EXPECT_EQ(held->ref.get(), held->before) << name << " after " << allocations;
                // The two are the object in ref and outside. A new object left undeleted would
                // make it 3, and a wrongly deleted one would make it 1.
                EXPECT_EQ(Counted::alive, 2) << name << " after " << allocations;
            });
        // Without a single failed allocation the checks above would prove nothing.
        EXPECT_GT(failures, 0u) << name;
    }
}

// Shared unowned, an object is handed over without a step that can fail: its last reference
// then deletes it.
TEST_F(RefPtrTest, OwnershipTakenBackDeletesWithTheLastReference)
{
    auto *object = new Counted;
    RefPtr<Counted> first = RefPtr<Counted>::unowned(object);
    {
        RefPtr<Counted> second(first);
        // Clears the flag for first too: the count goes from 0x80000002 to 2, then falls to 1 and
        // 0 as the references go, and the object is deleted at 0.
        second.take_ownership();
        first = RefPtr<Counted>();
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
    // A null reference has no count word, so the call does nothing.
    RefPtr<Counted>().take_ownership();
}

TEST_F(RefPtrTest, NullPointersHaveNoCount)
{
    // The cast selects the constructor from a raw pointer rather than the one from nullptr_t.
    RefPtr<Counted> empty(static_cast<Counted *>(nullptr));
    RefPtr<Counted> copy(empty);
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.release(), nullptr);
}

} // namespace
} // namespace Qor
