/*
 * Checks that a scoped bind puts back what was current before it: an earlier object, none at all,
 * after a null argument and when an exception ends the scope. Thing goes through set_current() and
 * counts the changes instead of calling GL, so no context is needed.
 */
#include "gl/bindrestore.h"

#include "gl/bindable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

// Counts the GL calls that binding would make.
struct Thing : Bindable<Thing> {
    static inline int binds = 0;

    void bind() const
    {
        if (set_current(this))
            ++binds;
    }
    static void unbind()
    {
        if (set_current(nullptr))
            ++binds;
    }
};

class BindRestoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The current object is static and outlasts a test. Unbinding may itself count, so the
        // counter is zeroed after it.
        Thing::unbind();
        Thing::binds = 0;
    }
};

TEST_F(BindRestoreTest, BindSkipsWhatChangesNothing)
{
    Thing a;
    a.bind();
    a.bind();
    EXPECT_EQ(Thing::binds, 1);
    EXPECT_EQ(Thing::current(), &a);
    Thing::unbind();
    Thing::unbind();
    EXPECT_EQ(Thing::binds, 2);
    EXPECT_EQ(Thing::current(), nullptr);
}

TEST_F(BindRestoreTest, RestoresThePreviousObject)
{
    Thing a, b;
    a.bind();
    {
        BindRestore<Thing> restore(b);
        EXPECT_EQ(Thing::current(), &b);
    }
    EXPECT_EQ(Thing::current(), &a);
}

TEST_F(BindRestoreTest, UnbindsWhenNothingWasBound)
{
    Thing a;
    {
        BindRestore<Thing> restore(a);
        EXPECT_EQ(Thing::current(), &a);
    }
    EXPECT_EQ(Thing::current(), nullptr);
}

TEST_F(BindRestoreTest, NullUnbindsForTheScope)
{
    Thing a;
    a.bind();
    {
        BindRestore<Thing> restore(static_cast<const Thing *>(nullptr));
        EXPECT_EQ(Thing::current(), nullptr);
    }
    EXPECT_EQ(Thing::current(), &a);
}

TEST_F(BindRestoreTest, RestoresWhenAnExceptionPasses)
{
    Thing a, b;
    a.bind();
    try {
        BindRestore<Thing> restore(b);
        // Unwinding destroys restore before the handler runs, so a is current again by the time of
        // the check.
        throw std::runtime_error("draw failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(Thing::current(), &a);
}

} // namespace
} // namespace Qor::GL
