/*
 * Exercises the monitor layout with hand-built output records, so no X display is needed. Small
 * helpers make the modes, outputs and EDID blocks; the plain tests pass them through add_output,
 * mostly followed by finish, and inspect names, modes, order, neighbours and the primary. The
 * FindMode fixture builds a fresh two-monitor layout for each test, with rates spaced so that
 * tolerance, ties and a missing current mode each lead to a known entry. Mode ids are chosen by
 * the tests, while indexes count the listed modes from 0.
 */
#include "graphics/monitorlayout.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::Graphics {
namespace {

// A mode whose rate is rate_mhz / 1000 Hz.
MonitorLayout::ModeInfo mode_info(unsigned long id, unsigned width, unsigned height,
                                  unsigned long rate_mhz)
{
    // With totals of 1000 by 1000, a rate_mhz of 60000 becomes a dot clock of 60000000, and
    // dividing by 1000000 pixels gives 60 Hz.
    return {id, width, height, rate_mhz * 1000, 1000, 1000};
}

// A current of 0 leaves the output without a CRTC, which makes its monitor inactive. Any other
// value is the id of the mode the CRTC shows at position x, 0.
MonitorLayout::Output output(unsigned long id, const std::string &name,
                             std::vector<MonitorLayout::ModeInfo> modes, int x = 0,
                             unsigned long current = 0)
{
    MonitorLayout::Output out;
    out.id = id;
    out.name = name;
    out.modes = std::move(modes);
    if (current)
        out.crtc = MonitorLayout::Crtc{current, ROTATE_NORMAL, x, 0};
    return out;
}

// The 0xAA filler is not 0, so descriptors that a case leaves alone read as timing blocks and are
// passed over. Each block must fit in the 128 bytes: one of 18 bytes at offset 108 ends at 126.
std::vector<unsigned char> edid_with(std::vector<std::pair<int, std::vector<unsigned char>>> blocks)
{
    std::vector<unsigned char> edid(128, 0xAA);
    for (const auto &[offset, bytes] : blocks)
        std::memcpy(edid.data() + offset, bytes.data(), bytes.size());
    return edid;
}

// The array reference accepts only literals of exactly 13 characters plus the terminating null,
// which is not copied. Five header bytes and the text make an 18-byte descriptor.
std::vector<unsigned char> name_block(const char (&text)[14], unsigned char tag = 0xFC)
{
    std::vector<unsigned char> block{0, 0, 0, tag, 0};
    block.insert(block.end(), text, text + 13);
    return block;
}

TEST(MonitorLayout, EdidNames)
{
    // This block keeps the name tag in byte 3, so only its first byte can cause it to be rejected.
    const auto timing = [] {
        auto block = name_block("IGNORED NAME ");
        block[0] = 0x3A; // a detailed timing descriptor
        return block;
    }();
    struct Case {
        const char *what;
        std::vector<unsigned char> edid;
        const char *name;
    };
    // The names cover a field filled without a line feed, spaces that must survive around the
    // text, and two name blocks at offsets 54 and 108, where the later one wins. A null name means
    // that none may be found.
    const Case cases[] = {
        {"no EDID", {}, nullptr},
        {"all 13 bytes", edid_with({{54, name_block("ABCDEFGHIJKLM")}}), "ABCDEFGHIJKLM"},
        {"cut at the line feed", edid_with({{72, name_block("ABC\n         ")}}), "ABC"},
        {"bytes after the line feed", edid_with({{72, name_block(" AB \nXYZXYZXY")}}), " AB "},
        {"last one wins",
         edid_with({{54, name_block("First\n       ")}, {108, name_block("Second\n      ")}}),
         "Second"},
        {"other descriptor tag", edid_with({{90, name_block("Serial\n      ", 0xFF)}}), nullptr},
        {"timing block", edid_with({{54, timing}}), nullptr},
        {"short block", std::vector<unsigned char>(127, 0), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto name = MonitorLayout::edid_name(c.edid);
        if (c.name) {
            ASSERT_TRUE(name);
            EXPECT_EQ(*name, c.name);
        } else {
            EXPECT_FALSE(name);
        }

        // The same EDID also goes through add_output, where a missing name falls back to the
        // output's own. The name is set there already, so finish is not needed.
        MonitorLayout layout;
        auto out = output(1, "DP-1", {});
        out.edid = c.edid;
        layout.add_output(out);
        EXPECT_EQ(layout.get_monitors().front().name, c.name ? c.name : "DP-1");
    }
}

TEST(MonitorLayout, Rates)
{
    EXPECT_FLOAT_EQ(MonitorLayout::mode_rate(148500000, 2200, 1125), 60.0f);
    // A zero in either total has to give 0 instead of dividing by zero.
    EXPECT_EQ(MonitorLayout::mode_rate(0, 0, 0), 0.0f);
    EXPECT_EQ(MonitorLayout::mode_rate(148500000, 2200, 0), 0.0f);
    EXPECT_EQ(MonitorLayout::mode_rate(148500000, 0, 1125), 0.0f);
}

TEST(MonitorLayout, NearDuplicateModesAreListedOnce)
{
    struct Case {
        unsigned long first_mhz;
        unsigned long second_mhz;
        std::size_t listed;
    };
    // 59.995 and 60 Hz lie 0.005 apart, within the 0.01 tolerance, and share an entry; 59.94 and
    // 60 are 0.06 apart and stay separate. Two rates of 0 match without any tolerance. The 1280 by
    // 720 mode adds one more entry in each case.
    for (const Case &c : {Case{59995, 60000, 1}, Case{59940, 60000, 2}, Case{0, 0, 1}}) {
        SCOPED_TRACE(c.first_mhz);
        MonitorLayout layout;
        layout.add_output(output(1, "DP-1",
                                 {mode_info(10, 1920, 1080, c.first_mhz),
                                  mode_info(11, 1920, 1080, c.second_mhz),
                                  mode_info(12, 1280, 720, c.second_mhz)},
                                 0, 10));
        layout.finish();
        const auto &modes = layout.get_modes();
        ASSERT_EQ(modes.size(), c.listed + 1);
        // The first mode of a folded pair is the one that stays, with its own rate.
        EXPECT_EQ(modes[0].rate, float(c.first_mhz) / 1000);
        for (std::size_t i = 0; i < modes.size(); ++i) {
            EXPECT_EQ(modes[i].index, i);
            EXPECT_EQ(layout.get_monitors().front().video_modes[i], &modes[i]);
        }
        // When a pair is folded, the last mode sits at index 1 although it was third in the
        // output, so this fails if ids are stored for skipped modes.
        EXPECT_EQ(layout.get_mode_id(modes.back()), 12u);
    }
}

TEST(MonitorLayout, SkippedCurrentModeLeavesTheListedOneAsDesktopMode)
{
    MonitorLayout layout;
    // The CRTC shows id 11, whose 59.995 Hz folds into the 60 Hz entry of id 10.
    layout.add_output(output(1, "HDMI-1",
                             {mode_info(10, 1920, 1080, 60000), mode_info(11, 1920, 1080, 59995)},
                             0, 11));
    layout.finish();
    ASSERT_EQ(layout.get_modes().size(), 1u);
    const Monitor &monitor = layout.get_monitors().front();
    EXPECT_EQ(monitor.desktop_settings.mode, &layout.get_modes()[0]);
    EXPECT_EQ(monitor.current_settings.mode, &layout.get_modes()[0]);
    EXPECT_EQ(&layout.get_desktop_mode(), &layout.get_modes()[0]);
    EXPECT_EQ(layout.get_primary_monitor(), &monitor);
}

TEST(MonitorLayout, NoDesktopMode)
{
    MonitorLayout empty;
    empty.finish();
    EXPECT_THROW(empty.get_desktop_mode(), std::logic_error);

    MonitorLayout off;
    // No current mode is passed, so the output has modes to list but no desktop mode, and finish
    // finds no primary.
    off.add_output(output(1, "VGA-1", {mode_info(10, 800, 600, 60000)}));
    off.finish();
    EXPECT_EQ(off.get_primary_monitor(), nullptr);
    try {
        off.get_desktop_mode();
        FAIL();
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "no desktop mode");
    }
}

TEST(MonitorLayout, SortingNeighboursAndPrimary)
{
    MonitorLayout layout;
    auto off = output(100, "VGA-1", {mode_info(1, 1024, 768, 60000)});
    off.primary = true; // switched off: the primary falls back to the largest
    layout.add_output(off);
    auto right = output(101, "DP-2", {mode_info(2, 1920, 1080, 60000)}, 1920, 2);
    right.crtc->rotation = ROTATE_LEFT;
    right.crtc->y = 40;
    layout.add_output(right);
    // Added after DP-2 although it lies to its left, so the expected order depends on sorting.
    layout.add_output(output(102, "DP-1", {mode_info(3, 1920, 1080, 60000)}, 0, 3));
    layout.add_output(output(103, "DP-3", {mode_info(4, 1280, 1024, 60000)}, 3840, 4));
    layout.finish();

    std::vector<const Monitor *> order;
    for (const Monitor &monitor : layout.get_monitors())
        order.push_back(&monitor);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0]->name, "DP-1");
    EXPECT_EQ(order[1]->name, "DP-2");
    EXPECT_EQ(order[2]->name, "DP-3");
    // VGA-1 also has x = 0, like DP-1, but inactive monitors sort behind the active ones.
    EXPECT_EQ(order[3]->name, "VGA-1");
    // The index still tells the order of adding, and the output ids are looked up through it.
    EXPECT_EQ(order[3]->index, 0u);
    EXPECT_EQ(layout.get_output_id(*order[3]), 100u);
    EXPECT_EQ(layout.get_output_id(*order[0]), 102u);

    EXPECT_EQ(order[0]->prev_monitor, nullptr);
    EXPECT_EQ(order[0]->next_monitor, order[1]);
    EXPECT_EQ(order[1]->prev_monitor, order[0]);
    EXPECT_EQ(order[1]->next_monitor, order[2]);
    EXPECT_EQ(order[2]->next_monitor, nullptr);
    // An inactive monitor takes no part in the linking, even though it follows DP-3 in the list.
    EXPECT_EQ(order[3]->prev_monitor, nullptr);
    EXPECT_EQ(order[3]->next_monitor, nullptr);

    EXPECT_EQ(order[1]->desktop_settings.rotation, ROTATE_LEFT);
    EXPECT_EQ(order[1]->desktop_settings.x, 1920);
    EXPECT_EQ(order[1]->desktop_settings.y, 40);
    EXPECT_EQ(order[3]->desktop_settings.mode, nullptr);
    EXPECT_EQ(order[3]->desktop_settings.rotation, ROTATE_NORMAL);

    // DP-1 and DP-2 tie on area; DP-1 comes first in the sorted list.
    EXPECT_EQ(layout.get_primary_monitor(), order[0]);
}

class FindMode : public testing::Test {
protected:
    void SetUp() override
    {
        // Seven modes take indexes 0 to 6 in this order, so id 5 has index 4 and id 8 has index 5.
        // The current mode is id 3, at 50 Hz.
        layout.add_output(output(1, "DP-1",
                                 {mode_info(1, 1920, 1080, 60300), mode_info(2, 1920, 1080, 59400),
                                  mode_info(3, 1920, 1080, 50000), mode_info(4, 1920, 1080, 75000),
                                  mode_info(5, 800, 600, 0), mode_info(8, 1024, 768, 60500),
                                  mode_info(9, 1024, 768, 59500)},
                                 0, 3));
        // Its modes follow at indexes 7 and 8, and the current one is id 7, at 80 Hz.
        layout.add_output(output(2, "DP-2",
                                 {mode_info(6, 1920, 1080, 70000), mode_info(7, 1920, 1080, 80000)},
                                 1920, 7));
        layout.finish();
    }

    // i counts in sorted order: 0 is DP-1 at x = 0 and 1 is DP-2 at x = 1920.
    const Monitor &monitor(int i) const { return *std::next(layout.get_monitors().begin(), i); }

    // Returns -1 for no match, which no listed mode has as its rate.
    float rate_of(const VideoMode &wanted, float tolerance) const
    {
        const VideoMode *found = layout.find_mode(wanted, tolerance);
        return found ? found->rate : -1;
    }

    MonitorLayout layout;
};

TEST_F(FindMode, RateWithinTolerance)
{
    VideoMode wanted(1920, 1080);
    wanted.monitor = &monitor(0);
    struct Case {
        float rate;
        float tolerance;
        float found;
    };
    // 60 with 0.5 admits 59.5 to 60.5, so 60.3 fits and 59.4 does not; with 0.2 neither does. The
    // limits are inclusive: 49.5 + 0.5 just reaches 50, while 49.4 + 0.5 stops at 49.9.
    const Case cases[] = {
        {60, 0.5f, 60.3f}, {59.6f, 0.5f, 59.4f}, {60, 0.2f, -1},
        {49.5f, 0.5f, 50}, {49.4f, 0.5f, -1},    {75, 0, 75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        wanted.rate = c.rate;
        EXPECT_FLOAT_EQ(rate_of(wanted, c.tolerance), c.found);
    }
}

TEST_F(FindMode, RateZeroAimsAtTheCurrentModeHoweverFar)
{
    VideoMode wanted(1920, 1080);
    wanted.monitor = &monitor(0);
    // The current 50 Hz mode differs from itself by 0, against 9.4 for the next nearest.
    EXPECT_FLOAT_EQ(rate_of(wanted, 0), 50);

    // No current mode: nearest to 0.
    layout.set_current_settings(monitor(0), Monitor::Settings());
    // The answer is the same for another reason: 50 is the lowest of the monitor's four rates at
    // this size.
    EXPECT_FLOAT_EQ(rate_of(wanted, 0), 50);

    // Without a monitor each candidate is measured against its own monitor's current mode:
    // DP-1's modes are 50 Hz or more from 0, DP-2's 80 Hz mode is its current one.
    wanted.monitor = nullptr;
    const VideoMode *found = layout.find_mode(wanted, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->monitor, &monitor(1));
    EXPECT_FLOAT_EQ(found->rate, 80);
}

TEST_F(FindMode, TiesGoToTheFirstListed)
{
    VideoMode wanted(1024, 768);
    wanted.rate = 60; // 0.5 from both
    const VideoMode *found = layout.find_mode(wanted, 0.5f);
    ASSERT_NE(found, nullptr);
    // Both 60.5 and 59.5 Hz sit exactly on the tolerance limit, and the 60.5 Hz mode was listed
    // first.
    EXPECT_EQ(found->index, 5u);

    wanted.rate = 0;
    layout.set_current_settings(monitor(0), {nullptr, ROTATE_NORMAL, 0, 0});
    wanted.width = 800;
    wanted.height = 600;
    found = layout.find_mode(wanted, 0); // unknown rates
    ASSERT_NE(found, nullptr);
    // The only 800 by 600 mode has a rate of 0; it is found since a wanted rate of 0 sets no
    // tolerance limit.
    EXPECT_EQ(found->index, 4u);
}

TEST_F(FindMode, SizeAndMonitorMustMatch)
{
    VideoMode wanted(1920, 1080);
    wanted.rate = 80;
    EXPECT_FLOAT_EQ(rate_of(wanted, 0.5f), 80);
    wanted.monitor = &monitor(0);
    // The 80 Hz mode belongs to DP-2. The nearest on DP-1 is 75 Hz, below the limit of 79.5.
    EXPECT_FLOAT_EQ(rate_of(wanted, 0.5f), -1);
    wanted = VideoMode(1920, 1200);
    // Even a tolerance of 100 does not make up for a height that no listed mode has.
    EXPECT_EQ(layout.find_mode(wanted, 100), nullptr);
}

} // namespace
} // namespace Qor::Graphics
