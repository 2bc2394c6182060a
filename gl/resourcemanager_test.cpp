/*
 * Drives a resource manager through fake resources whose load steps, size, priority and failures
 * are chosen by each test. The fixture serves five small named files, and age is measured in
 * frames advanced by tick(), not in clock time. Tests that need exact frames mostly turn async
 * loads off, so a use loads at once on the calling thread. The others let the loading thread run,
 * hold it in a Gate where the moment matters, and tick until a condition is met. Resources local
 * to a fixture test die before its manager and detach themselves in their destructor.
 */
#include "gl/resourcemanager.h"

#include "core/key_error.h"
#include "core/time.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/resource.h"
#include "gl/resourceobserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Qor::GL {
namespace {

using State = ResourceManager::ResourceEntry::State;

// Lets a test hold a loader's step until it is opened; every wait gives up after 5 s.
class Gate {
public:
    // Opening is permanent, as nothing resets open_: steps that arrive later go straight through.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        cond_.notify_all();
    }
    // Meant as the action of a load step. It reports the arrival before it blocks, and ignores the
    // result of the wait, so after 5 s the step goes on as if the gate had been opened.
    void pass()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        // Both waits share one condition variable: notify_one() could wake another held step
        // instead of the test in wait_entered().
        cond_.notify_all();
        cond_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    }
    // Returns false if no step arrived in time. An arrival before the call is not missed, because
    // entered_ stays set.
    bool wait_entered()
    {
        std::unique_lock lock(mutex_);
        return cond_.wait_for(lock, std::chrono::seconds(5), [this] { return entered_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool open_ = false;
    bool entered_ = false;
};

// One call of Loader::process(), with sync as the answer of needs_sync() before it. The default is
// a background step that does nothing, so {{}} as a step list means a load of one successful step.
struct Step {
    bool sync = false;
    std::function<void()> action = [] {};
};

class FakeResource : public Resource {
public:
    explicit FakeResource(std::vector<Step> steps = {{}}, std::uint64_t size = 100, int priority = 0)
        : steps_(std::move(steps))
        , size_(size)
        , priority_(priority)
    {}
    // Detaches while steps_ and the unload() override still exist. Removal waits for a step that
    // is running and calls unload(), so leaving this to the base destructor would come too late
    // for both.
    ~FakeResource() override { set_manager(nullptr); }

    int get_load_priority() const override { return priority_; }
    // Counts attempts, also those that return null or fail later. The new loader is not kept here;
    // it passes to the caller.
    AsyncLoader *load(IO::Seekable &, const Resources *) override
    {
        ++loads;
        // Runs as a load starts, before any step, so it can record the order in which the manager
        // starts its loads.
        if (on_load)
            on_load(*this);
        return no_loader ? nullptr : new Loader(*this);
    }
    std::uint64_t get_data_size() const override { return size_; }
    // Also reached after failed and interrupted loads, which the tests below count on.
    void unload() override { ++unloads; }

    std::vector<Step> steps_;
    std::uint64_t size_;
    int priority_;
    bool no_loader = false;
    std::function<void(FakeResource &)> on_load;
    int loads = 0;
    int unloads = 0;
    // Atomic because steps run on the loading thread as well as on the thread that ticks.
    std::atomic<int> steps_done{0};
    std::vector<std::thread::id> step_threads;

private:
    class Loader : public AsyncLoader {
    public:
        explicit Loader(FakeResource &r)
            : r_(r)
        {}
        // Must not be asked once process() has returned true: next_ then equals the number of
        // steps and the index is out of range.
        bool needs_sync() const override { return r_.steps_[next_].sync; }
        bool process() override
        {
            r_.step_threads.push_back(std::this_thread::get_id());
            // next_ moves on before the action runs, while steps_done counts only after it
            // returns. A step that throws is therefore left out of steps_done, though its thread
            // has been noted.
            r_.steps_[next_++].action();
            ++r_.steps_done;
            return next_ == r_.steps_.size();
        }

    private:
        FakeResource &r_;
        std::size_t next_ = 0;
    };
};

// Keeps the order of events but not their resource, so a recorder should observe one resource
// only.
class Recorder : public ResourceObserver {
public:
    void resource_loaded(Resource &) override { events.push_back("loaded"); }
    void resource_unloaded(Resource &) override { events.push_back("unloaded"); }
    void resource_removed(Resource &) override { events.push_back("removed"); }
    std::vector<std::string> events;
};

class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest()
    {
        for (const char *name : {"a", "b", "c", "d", "e"})
            source.add_object(name, "data");
        files.add_source(source);
    }

    // set_manager() already enters the resource, so add_resource() must not follow. Under
    // LOAD_IMMEDIATELY giving the location starts the load, so set up the fake before calling
    // this.
    void manage(FakeResource &r, const std::string &name = "a")
    {
        r.set_manager(&manager);
        manager.set_resource_location(r, files, name);
    }

    // Throws key_error for a resource that the manager does not have.
    State state(const Resource &r) { return manager.get_managed_resource(r).state; }

    // Ticks until the condition holds, for at most 5 s; a longer pause gives the loading thread
    // time between frames where the frame count matters.
    bool tick_until(const std::function<bool()> &done, Time::TimeDelta pause = Time::msec)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first tick, so one that already holds costs no frame.
        // Exceptions from tick() pass through to the test.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            manager.tick();
            Time::sleep(pause);
        }
        return true;
    }

    // Frames start at 0 and each tick adds one. A frame already reached does nothing, so the
    // targets within a test must grow.
    void tick_to(std::uint32_t frame)
    {
        while (manager.get_frame() < frame)
            manager.tick();
    }

    // Members are destroyed in reverse order: the manager goes first, while the collection it has
    // locations in and the source behind that still exist.
    DataFile::BuiltinSource source;
    DataFile::Collection files;
    ResourceManager manager;
};

TEST_F(ResourceManagerTest, LoadedWithoutManagerOrOnceLoaded)
{
    FakeResource r;
    // Without a manager there is nothing to wait for, so the resource counts as loaded although
    // load() was never called.
    EXPECT_TRUE(r.is_loaded());
    manager.set_async_loads(false);
    manage(r);
    EXPECT_FALSE(r.is_loaded());
    manager.load_resource(r);
    EXPECT_TRUE(r.is_loaded());
    EXPECT_TRUE(manager.is_resource_loaded(r));
    EXPECT_EQ(manager.get_total_data_size(), 100u);
    r.set_manager(nullptr);
    EXPECT_TRUE(r.is_loaded());
}

TEST_F(ResourceManagerTest, PolicyDecidesWhenToLoad)
{
    struct Case {
        ResourceManager::LoadingPolicy policy;
        bool after_location;
        bool after_use;
    };
    for (Case c : {Case{ResourceManager::LOAD_IMMEDIATELY, true, true},
                   Case{ResourceManager::LOAD_ON_DEMAND, false, true},
                   Case{ResourceManager::LOAD_MANUALLY, false, false}}) {
        SCOPED_TRACE(c.policy);
        FakeResource r;
        manager.set_async_loads(false);
        manager.set_loading_policy(c.policy);
        manage(r);
        EXPECT_EQ(r.is_loaded(), c.after_location);
        manager.resource_used(r);
        EXPECT_EQ(r.is_loaded(), c.after_use);
        manager.load_resource(r);
        EXPECT_TRUE(r.is_loaded());
        // Under the first two policies load_resource() came after a finished load, so a count of 1
        // shows that it does not load again. Under LOAD_MANUALLY it is the only load.
        EXPECT_EQ(r.loads, 1);
    }
}

TEST_F(ResourceManagerTest, UseOfResourcesAddedByHandOrManagedElsewhere)
{
    manager.set_async_loads(false);
    FakeResource by_hand, moved;
    manager.add_resource(by_hand);
    manager.set_resource_location(by_hand, files, "a");
    manager.resource_used(by_hand);
    EXPECT_TRUE(manager.is_resource_loaded(by_hand));

    manage(moved);
    ResourceManager other;
    // The first manager must now ignore uses of the resource, even though it was once given a
    // location there.
    moved.set_manager(&other);
    manager.resource_used(moved);
    EXPECT_EQ(moved.loads, 0);
    // Entered with add_resource() rather than set_manager(), so it is taken out by hand before it
    // dies.
    manager.remove_resource(by_hand);
}

TEST_F(ResourceManagerTest, LookupErrors)
{
    FakeResource r, stranger;
    r.set_manager(&manager);
    EXPECT_THROW(manager.add_resource(r), key_error);
    EXPECT_THROW(manager.get_managed_resource(stranger), key_error);
    EXPECT_THROW(manager.load_resource(stranger), key_error);
    EXPECT_THROW(manager.remove_resource(stranger), key_error);
    // Reporting a use or asking whether it is loaded tolerates an unknown resource, unlike the
    // calls above.
    EXPECT_NO_THROW(manager.resource_used(stranger));
    EXPECT_FALSE(manager.is_resource_loaded(stranger));
    // A managed resource without a location gives null here, but an exception when it is to be
    // loaded.
    EXPECT_EQ(manager.get_resource_location(r), nullptr);
    try {
        manager.load_resource(r);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no location");
    }
}

TEST_F(ResourceManagerTest, FailedSynchronousLoadLeavesNothingBehind)
{
    manager.set_async_loads(false);
    // Three points of failure: the file does not open, load() returns null, and the second step
    // throws after the first has succeeded.
    FakeResource missing, no_loader, throwing({{}, {false, [] { throw std::runtime_error("x"); }}});
    no_loader.no_loader = true;
    manage(missing, "nothing");
    manage(no_loader);
    manage(throwing);
    try {
        manager.load_resource(missing);
        FAIL();
    } catch (const resource_load_error &e) {
        EXPECT_STREQ(e.what(), "nothing: open failed");
    }
    EXPECT_THROW(manager.load_resource(no_loader), std::logic_error);
    EXPECT_THROW(manager.load_resource(throwing), std::runtime_error);
    for (FakeResource *r : {&missing, &no_loader, &throwing}) {
        ResourceManager::ResourceEntry &e = manager.get_managed_resource(*r);
        EXPECT_EQ(e.state, State::NOT_LOADED);
        EXPECT_EQ(e.loader, nullptr);
        EXPECT_EQ(e.io, nullptr);
        // unload() is called once per failure, even where the file never opened, so it has to cope
        // with a resource that holds no data.
        EXPECT_EQ(r->unloads, 1);
    }
    EXPECT_EQ(manager.get_total_data_size(), 0u);
    // The retry gets a new loader, which starts again at step 0.
    throwing.steps_[1].action = [] {};
    manager.load_resource(throwing);
    EXPECT_TRUE(throwing.is_loaded());
}

TEST_F(ResourceManagerTest, SlowStepsRunInTheBackgroundAndGlStepsAtTick)
{
    // Observers are declared before their resources so that they outlive them: the resource's
    // destructor removes it from the manager, which tells its observers.
    Recorder observer;
    FakeResource r({{false}, {true}, {false}, {true}}, 250);
    manage(r);
    manager.observe_resource(r, observer);
    // Observing twice must not report twice: the single "loaded" below depends on it.
    manager.observe_resource(r, observer);
    manager.resource_used(r);
    // A use only queues the resource; the load starts in a later tick.
    EXPECT_EQ(state(r), State::QUEUED);
    ASSERT_TRUE(tick_until([&] { return r.is_loaded(); }));
    ASSERT_EQ(r.step_threads.size(), 4u);
    auto gl_thread = std::this_thread::get_id();
    EXPECT_NE(r.step_threads[0], gl_thread);
    EXPECT_EQ(r.step_threads[1], gl_thread);
    EXPECT_NE(r.step_threads[2], gl_thread);
    EXPECT_EQ(r.step_threads[3], gl_thread);
    EXPECT_EQ(manager.get_total_data_size(), 250u);
    EXPECT_EQ(observer.events, std::vector<std::string>{"loaded"});
}

TEST_F(ResourceManagerTest, QueueTakesPriorityThenMostRecentUse)
{
    // Two held loads take both slots, so the queue waits while it is used.
    Gate gate;
    FakeResource hold1({{false, [&] { gate.pass(); }}}), hold2({{false, [&] { gate.pass(); }}});
    manage(hold1, "a");
    manage(hold2, "b");
    manager.resource_used(hold1);
    manager.resource_used(hold2);
    // Starts both held loads and makes this frame 1, in which the four resources below are first
    // used.
    manager.tick();

    std::vector<std::string> order;
    auto record = [&](const char *name) {
        return [&order, name](FakeResource &) { order.push_back(name); };
    };
    FakeResource t1, t2, mesh({{}}, 100, 1), t3;
    t1.on_load = record("t1");
    t2.on_load = record("t2");
    mesh.on_load = record("mesh");
    t3.on_load = record("t3");
    manage(t1, "c");
    manage(t2, "d");
    manage(mesh, "e");
    manage(t3, "e");
    manager.resource_used(t1);
    manager.resource_used(t2);
    manager.resource_used(mesh);
    manager.resource_used(t3);
    manager.tick();
    // Now frame 2, so t3 is the only one of the four used this late.
    manager.resource_used(t3);
    gate.open();
    // The queue is dropped when unused for 10 frames.
    ASSERT_TRUE(tick_until([&] { return order.size() == 4; }, Time::msec * 20));
    // t3 leads despite priority 0 because its use is the latest. Of those last used in frame 1,
    // mesh goes first with priority 1, and t1 and t2 keep the order of their use.
    EXPECT_EQ(order, (std::vector<std::string>{"t3", "mesh", "t1", "t2"}));
}

TEST_F(ResourceManagerTest, QueueUnusedForTenFramesIsDropped)
{
    Gate gate;
    FakeResource hold1({{false, [&] { gate.pass(); }}}), hold2({{false, [&] { gate.pass(); }}});
    FakeResource waiting;
    manage(hold1, "a");
    manage(hold2, "b");
    manage(waiting, "c");
    manager.resource_used(hold1);
    manager.resource_used(hold2);
    manager.tick();
    manager.resource_used(waiting); // frame 1
    // Last used in frame 1, so at frame 11 the queue has gone 10 frames without use, with both
    // slots still held.
    tick_to(11);
    gate.open();
    ASSERT_TRUE(tick_until([&] { return hold1.is_loaded() && hold2.is_loaded(); }));
    manager.tick();
    EXPECT_EQ(state(waiting), State::NOT_LOADED);
    EXPECT_EQ(waiting.loads, 0);
    // Being dropped is not final: a new use queues the resource again.
    manager.resource_used(waiting);
    EXPECT_TRUE(tick_until([&] { return waiting.is_loaded(); }));
}

TEST_F(ResourceManagerTest, UnloadsByAgeAfterTheRetainSpan)
{
    manager.set_async_loads(false);
    manager.set_max_retain_frames(100);
    Recorder observer;
    FakeResource r;
    manage(r);
    manager.observe_resource(r, observer);
    tick_to(50);
    manager.resource_used(r);
    // Used in frame 50 with a span of 100, it is still kept at frame 150 and goes at 151.
    tick_to(150);
    EXPECT_TRUE(r.is_loaded());
    manager.tick();
    EXPECT_FALSE(r.is_loaded());
    EXPECT_EQ(r.unloads, 1);
    EXPECT_EQ(manager.get_total_data_size(), 0u);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"loaded", "unloaded"}));
}

TEST_F(ResourceManagerTest, ObserversMayCallTheManager)
{
    manager.set_async_loads(false);
    manager.set_max_retain_frames(1);
    struct Reloader : ResourceObserver {
        ResourceManager *manager;
        void resource_unloaded(Resource &res) override { manager->load_resource(res); }
    } reloader;
    FakeResource r;
    manage(r);
    reloader.manager = &manager;
    manager.observe_resource(r, reloader);
    manager.resource_used(r);
    // Used in frame 0 with a span of 1, the resource survives frame 1 and is unloaded in frame 2,
    // where the observer loads it again from inside the callback.
    tick_to(2);
    EXPECT_EQ(r.unloads, 1);
    EXPECT_TRUE(r.is_loaded());
}

TEST_F(ResourceManagerTest, ObserverMayRemoveAResourceUnloadedInTheSameTick)
{
    manager.set_async_loads(false);
    manager.set_max_retain_frames(1);
    struct Remover : ResourceObserver {
        Resource *victim = nullptr;
        int told = 0;
        void resource_unloaded(Resource &) override
        {
            ++told;
            if (victim)
                victim->set_manager(nullptr);
        }
    } remover_a, remover_b;
    FakeResource a, b;
    manage(a, "a");
    manage(b, "b");
    manager.observe_resource(a, remover_a);
    manager.observe_resource(b, remover_b);
    // Each observer removes the other's resource, so the result does not depend on which one is
    // told first.
    remover_a.victim = &b;
    remover_b.victim = &a;
    manager.resource_used(a);
    manager.resource_used(b);
    tick_to(2);
    EXPECT_EQ(remover_a.told + remover_b.told, 1);
    EXPECT_EQ(a.unloads + b.unloads, 2);
    // The first told removed the other, which is then not told.
    EXPECT_NE(a.get_manager() == nullptr, b.get_manager() == nullptr);
}

TEST_F(ResourceManagerTest, UnloadsTheHeaviestOldResourceBySize)
{
    manager.set_async_loads(false);
    FakeResource big({{}}, 600), old({{}}, 500);
    manage(big, "a");
    manage(old, "b");
    manager.resource_used(old);
    tick_to(60);
    // The weight is size times frames since the last use: at frame 100 that is 600 * 40 for big
    // and 500 * 100 for old.
    manager.resource_used(big);
    tick_to(99);
    // 1100 is loaded, so dropping old alone gets below the limit and big can stay.
    manager.set_size_limit(1000);
    manager.tick(); // frame 100: old weighs 50000 against 24000
    EXPECT_FALSE(old.is_loaded());
    EXPECT_TRUE(big.is_loaded());
    EXPECT_EQ(manager.get_total_data_size(), 600u);

    // Resources used within the minimum retain span stay, whatever their size.
    manager.resource_used(big);
    manager.set_size_limit(1);
    // big was last used in frame 100: after 30 frames it is still kept, and the next tick unloads
    // it.
    tick_to(130);
    EXPECT_TRUE(big.is_loaded());
    manager.tick();
    EXPECT_FALSE(big.is_loaded());
    EXPECT_EQ(manager.get_total_data_size(), 0u);
}

TEST_F(ResourceManagerTest, RemovingALoadedResourceTakesOffItsSize)
{
    manager.set_async_loads(false);
    Recorder observer;
    FakeResource a({{}}, 300), b({{}}, 200);
    manage(a, "a");
    manage(b, "b");
    manager.observe_resource(a, observer);
    manager.resource_used(a);
    manager.resource_used(b);
    a.set_manager(nullptr);
    EXPECT_EQ(manager.get_total_data_size(), 200u);
    // Removing a loaded resource reports "removed" only, with no "unloaded" before it.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"loaded", "removed"}));
    EXPECT_THROW(manager.get_managed_resource(a), key_error);
}

TEST_F(ResourceManagerTest, BackgroundErrorsComeOutOfTickOneAtATime)
{
    FakeResource a({{false, [] { throw std::runtime_error("bad data"); }}});
    FakeResource b({{false, [] { throw std::invalid_argument("short"); }}});
    manage(a, "a");
    manage(b, "b");
    manager.resource_used(a);
    manager.resource_used(b);
    std::vector<std::string> errors;
    // Ticks here rather than in tick_until(), which would let the first error escape. Each tick
    // throws at most one error, so two failures take two ticks.
    for (int i = 0; i < 5000 && errors.size() < 2; ++i) {
        try {
            manager.tick();
        } catch (const resource_load_error &e) {
            errors.push_back(e.what());
        }
        Time::sleep(Time::msec);
    }
    // The message is made of the file's name, the type of the exception and its text.
    EXPECT_EQ(errors, (std::vector<std::string>{"a: std::runtime_error: bad data",
                                                "b: std::invalid_argument: short"}));
    ASSERT_TRUE(tick_until([&] { return state(a) == State::NOT_LOADED; }));
    EXPECT_FALSE(a.is_loaded());
    // Changed only once the entry is NOT_LOADED again, when the loading thread no longer uses the
    // steps.
    a.steps_[0].action = [] {};
    manager.resource_used(a);
    EXPECT_TRUE(tick_until([&] { return a.is_loaded(); }));
}

TEST_F(ResourceManagerTest, ErrorNamesTheFileOfTheLoadAlsoWhenTheResourceMovedMeanwhile)
{
    FakeResource r({{false, [] { throw std::runtime_error("bad data"); }}});
    manage(r, "a");
    manager.resource_used(r);
    manager.tick();
    // While the loading thread runs the failing step.
    manager.set_resource_location(r, files, "b");
    std::string error;
    EXPECT_TRUE(tick_until([&] {
        try {
            manager.tick();
        } catch (const resource_load_error &e) {
            error = e.what();
        }
        return !error.empty();
    }));
    EXPECT_EQ(error, "a: std::runtime_error: bad data");
}

TEST_F(ResourceManagerTest, FailingStartInDispatchLeavesTheEntryNotLoaded)
{
    FakeResource r;
    manage(r, "nothing");
    manager.resource_used(r);
    // Even with async loads on, a file that does not open is reported by the very tick that starts
    // the load.
    EXPECT_THROW(manager.tick(), resource_load_error);
    EXPECT_EQ(state(r), State::NOT_LOADED);
    // Must not throw: the failed entry has left the queue and is not tried again without a new
    // use.
    manager.tick();
    EXPECT_EQ(state(r), State::NOT_LOADED);
}

TEST_F(ResourceManagerTest, RemovalWaitsForTheLoadingThread)
{
    Gate gate;
    FakeResource r({{false, [&] { gate.pass(); }}, {true}});
    manage(r);
    manager.resource_used(r);
    manager.tick();
    // Makes sure that the step is running; otherwise the removal could come before it starts and
    // have nothing to wait for.
    ASSERT_TRUE(gate.wait_entered());
    std::thread opener([&] {
        Time::sleep(Time::msec * 20);
        gate.open();
    });
    // Blocks until the running step returns, which is why another thread has to open the gate.
    r.set_manager(nullptr);
    opener.join();
    // The running step was finished, and the sync step after it never ran.
    EXPECT_EQ(r.steps_done, 1);
    EXPECT_EQ(r.unloads, 1);
    EXPECT_EQ(manager.get_total_data_size(), 0u);
}

TEST(ResourceManagerLifetime, DestructorJoinsTheThreadAndReleasesResources)
{
    DataFile::BuiltinSource source;
    source.add_object("a", "data");
    DataFile::Collection files;
    files.add_source(source);
    Gate gate;
    // Declared outside the block so that they outlive the manager, whose destructor has to let go
    // of them.
    FakeResource held({{false, [&] { gate.pass(); }}}), loaded, by_hand;
    std::thread opener;
    {
        ResourceManager manager;
        manager.add_resource(by_hand);
        held.set_manager(&manager);
        loaded.set_manager(&manager);
        manager.set_resource_location(held, files, "a");
        manager.set_resource_location(loaded, files, "a");
        // Off for one load, so that the manager ends with one resource loaded, one in the middle
        // of loading and one merely added.
        manager.set_async_loads(false);
        manager.load_resource(loaded);
        manager.set_async_loads(true);
        manager.resource_used(held);
        manager.tick();
        ASSERT_TRUE(gate.wait_entered());
        // Opens the gate while the block's end is already destroying the manager; the thread is
        // declared outside so that it can be joined afterwards.
        opener = std::thread([&] {
            Time::sleep(Time::msec * 20);
            gate.open();
        });
    }
    opener.join();
    EXPECT_EQ(held.steps_done, 1);
    EXPECT_EQ(held.get_manager(), nullptr);
    EXPECT_EQ(loaded.get_manager(), nullptr);
    // True because no manager is left, not because the load was completed.
    EXPECT_TRUE(held.is_loaded());
}

} // namespace
} // namespace Qor::GL
