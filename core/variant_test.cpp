/*
 * Checks that a Variant yields its value only as the stored type, that copies share nothing, and
 * that a failed assignment changes nothing. The mismatch helper turns a refused read into its
 * message for comparison, and Fragile supplies a copy that fails on demand.
 */
#include "core/type_mismatch.h"
#include "core/variant.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// Gives a text for a read that succeeds too, so a missing exception shows up as a failed
// comparison.
template <typename T>
std::string mismatch(const Variant &variant)
{
    try {
        variant.value<T>();
    } catch (const type_mismatch &e) {
        return e.what();
    }
    return "no error";
}

TEST(Variant, GivesTheValueBackOnlyAsItsExactType)
{
    Variant number(1.5);
    EXPECT_EQ(number.value<double>(), 1.5);
    EXPECT_TRUE(number.check_type<double>());
    EXPECT_FALSE(number.check_type<float>());
    EXPECT_EQ(mismatch<long>(number), "expected: long\nactual: double");
    EXPECT_EQ(number.value<double>(), 1.5);

    Variant whole(7L);
    EXPECT_EQ(mismatch<int>(whole), "expected: int\nactual: long");
    // An empty Variant has no stored type and reports void.
    EXPECT_EQ(mismatch<long>(Variant()), "expected: long\nactual: void");
    EXPECT_FALSE(Variant().check_type<long>());
}

TEST(Variant, CopiesAreIndependent)
{
    Variant original(std::string("first"));
    Variant copy(original);
    copy.value<std::string>() += " changed";
    Variant assigned;
    assigned = original;
    assigned.value<std::string>() = "other";
    EXPECT_EQ(original.value<std::string>(), "first");
    EXPECT_EQ(copy.value<std::string>(), "first changed");
    EXPECT_EQ(assigned.value<std::string>(), "other");

    Variant moved(std::move(copy));
    EXPECT_EQ(moved.value<std::string>(), "first changed");
    // The move left copy empty; it can still be assigned, here with a value of another type.
    copy = Variant(3);
    EXPECT_EQ(copy.value<int>(), 3);
}

// Copying throws while armed.
struct Fragile {
    // Set only around the assignment under test, because putting a Fragile into a Variant copies
    // it as well.
    static inline bool armed = false;
    int id;
    explicit Fragile(int id)
        : id(id)
    {}
    Fragile(const Fragile &other)
        : id(other.id)
    {
        if (armed)
            throw std::runtime_error("copy failed");
    }
};

TEST(Variant, AssignmentKeepsTheOldValueOnSelfAssignmentAndFailedCopies)
{
    Variant variant(std::string("kept"));
    const Variant &self = variant;
    // The clone is taken from the variant's own store before that store is deleted.
    variant = self;
    EXPECT_EQ(variant.value<std::string>(), "kept");

    Variant fragile(Fragile(1));
    Variant target(Fragile(2));
    Fragile::armed = true;
    // The exception leaves clone() before the swap, so target still holds the Fragile with id 2.
    EXPECT_THROW(target = fragile, std::runtime_error);
    Fragile::armed = false;
    EXPECT_EQ(target.value<Fragile>().id, 2);
}

} // namespace
} // namespace Qor
