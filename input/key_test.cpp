/*
 * Checks the key table in both directions, against itself and against Xlib's own keysym names; no
 * X display is opened.
 */
#include "input/key.h"

#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Qor::Input {
namespace {

// Two keys sharing a keysym would fail here twice: the higher code would come back as the lower
// one, and the set would hold fewer than 110 keysyms.
TEST(Key, TableRoundTrip)
{
    std::set<unsigned> keysyms;
    for (unsigned key = 0; key < 256; ++key) {
        const unsigned keysym = key_to_sys(key);
        if (keysym == 0)
            continue;
        keysyms.insert(keysym);
        EXPECT_EQ(sys_to_key(keysym), key) << key;
    }
    EXPECT_EQ(keysyms.size(), 110u);
    EXPECT_EQ(key_to_sys(0), 0u);
    EXPECT_EQ(key_to_sys(1), 0u);
    EXPECT_EQ(sys_to_key(0), 0u);
    // The apostrophe has no entry, so it stands for the keysyms that map to no key.
    EXPECT_EQ(sys_to_key(XK_apostrophe), 0u);
    EXPECT_THROW(key_to_sys(256), std::invalid_argument);
}

TEST(Key, PrintableKeysAreTheirAsciiCodes)
{
    struct Case {
        Key key;
        const char *name;
    };
    const Case cases[] = {
        {KEY_ENTER, "Return"},     {KEY_ESC, "Escape"},    {KEY_SPACE, "space"},
        {KEY_A, "a"},              {KEY_Z, "z"},           {KEY_0, "0"},
        {KEY_LEFT_BRACKET, "bracketleft"}, {KEY_F12, "F12"}, {KEY_KP9, "KP_9"},
        {KEY_PGDN, "Next"},        {KEY_VOLUME_DOWN, "XF86AudioLowerVolume"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(key_to_sys(c.key), XStringToKeysym(c.name)) << c.name;
    EXPECT_EQ(unsigned(KEY_A), unsigned('A'));
    EXPECT_EQ(unsigned(KEY_SLASH), unsigned('/'));
    try {
        key_to_sys(1000);
        // Reached only when nothing was thrown; FAIL also leaves the test.
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "key_to_sys");
    }
}

} // namespace
} // namespace Qor::Input
