/*
 * Exercises the device base class through a subclass that makes its protected setters public.
 * Slots record what they receive, and the tests compare those records with the changes made,
 * covering growth, repeated values, quiet changes and the order of slots.
 */
#include "input/device.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <sigc++/connection.h>

namespace Qor::Input {
namespace {

// A device whose buttons and axes the test sets.
class TestDevice : public Device {
public:
    using Device::set_axis_value;
    using Device::set_button_state;
};

TEST(Device, ButtonsGrowAndReportChanges)
{
    TestDevice device;
    std::vector<std::pair<char, unsigned>> seen;
    device.signal_button_press.connect([&](unsigned b) { seen.emplace_back('p', b); return false; });
    device.signal_button_release.connect([&](unsigned b) { seen.emplace_back('r', b); return false; });

    EXPECT_FALSE(device.get_button_state(5));
    device.set_button_state(5, true, true);
    device.set_button_state(5, true, true); // no change
    device.set_button_state(2, true, false); // quiet
    EXPECT_TRUE(device.get_button_state(5));
    EXPECT_TRUE(device.get_button_state(2));
    // Setting button 5 grew the vector to six entries, so button 4 exists but was never pressed.
    EXPECT_FALSE(device.get_button_state(4));
    device.set_button_state(5, false, true);
    device.set_button_state(9, false, true); // released already
    EXPECT_EQ(seen, (std::vector<std::pair<char, unsigned>>{{'p', 5}, {'r', 5}}));
}

TEST(Device, AxesReportTheChange)
{
    TestDevice device;
    std::vector<std::tuple<unsigned, float, float>> seen;
    device.signal_axis_motion.connect([&](unsigned axis, float value, float delta) {
        seen.emplace_back(axis, value, delta);
        return false;
    });
    EXPECT_EQ(device.get_axis_value(3), 0.0f);
    device.set_axis_value(3, 0.5f, true);
    device.set_axis_value(3, 0.5f, true);
    // From 0.5 to -0.25 the change is -0.75. These values are exact in binary, so comparing with
    // == is reliable.
    device.set_axis_value(3, -0.25f, true);
    device.set_axis_value(1, 0.0f, true); // grown with 0: no change
    EXPECT_EQ(device.get_axis_value(3), -0.25f);
    EXPECT_EQ(seen, (std::vector<std::tuple<unsigned, float, float>>{{3, 0.5f, 0.5f},
                                                                     {3, -0.25f, -0.75f}}));
}

TEST(Device, FirstSlotReturningTrueWins)
{
    TestDevice device;
    std::string calls;
    device.signal_button_press.connect([&](unsigned) { calls += 'a'; return false; });
    sigc::connection blocked = device.signal_button_press.connect([&](unsigned) { calls += 'b'; return true; });
    // A blocked slot is passed over, so its true does not end the emission. The next slot, 'c',
    // returns true and keeps 'd' from running.
    blocked.block();
    device.signal_button_press.connect([&](unsigned) { calls += 'c'; return true; });
    device.signal_button_press.connect([&](unsigned) { calls += 'd'; return true; });
    device.set_button_state(1, true, true);
    EXPECT_EQ(calls, "ac");
    // With no slots connected the accumulator's loop has nothing to read and yields false.
    EXPECT_FALSE(TestDevice().signal_button_press(1));
}

TEST(Device, Names)
{
    TestDevice device;
    EXPECT_EQ(device.get_name(), "");
    EXPECT_EQ(device.get_button_name(3), "Button 3");
    EXPECT_EQ(device.get_axis_name(0), "Axis 0");
}

} // namespace
} // namespace Qor::Input
