/*
 * Translates between key codes, 0 to 255, and X11 keysyms. One list of pairs feeds both
 * directions: the compiler expands it into a table indexed by key code, and the first reverse
 * lookup inverts that table into a hash map. The two directions agree as long as no keysym is
 * listed twice. In both, 0 means no counterpart, but a key code above 255 throws.
 */
#include "input/key.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace Qor::Input {

namespace {

struct Entry {
    Key key;
    unsigned keysym;
};

// Letters are listed by their lowercase keysym, so XK_a (97) finds KEY_A, while XK_A (65) is not
// listed and finds nothing. A key listed twice would keep the later keysym.
constexpr Entry entries[] = {
    {KEY_BACKSPACE, XK_BackSpace},
    {KEY_TAB, XK_Tab},
    {KEY_ENTER, XK_Return},
    {KEY_ESC, XK_Escape},
    {KEY_SPACE, XK_space},
    {KEY_PLUS, XK_plus},
    {KEY_COMMA, XK_comma},
    {KEY_MINUS, XK_minus},
    {KEY_PERIOD, XK_period},
    {KEY_SLASH, XK_slash},
    {KEY_0, XK_0},
    {KEY_1, XK_1},
    {KEY_2, XK_2},
    {KEY_3, XK_3},
    {KEY_4, XK_4},
    {KEY_5, XK_5},
    {KEY_6, XK_6},
    {KEY_7, XK_7},
    {KEY_8, XK_8},
    {KEY_9, XK_9},
    {KEY_SEMICOLON, XK_semicolon},
    {KEY_LESS, XK_less},
    {KEY_EQUAL, XK_equal},
    {KEY_A, XK_a},
    {KEY_B, XK_b},
    {KEY_C, XK_c},
    {KEY_D, XK_d},
    {KEY_E, XK_e},
    {KEY_F, XK_f},
    {KEY_G, XK_g},
    {KEY_H, XK_h},
    {KEY_I, XK_i},
    {KEY_J, XK_j},
    {KEY_K, XK_k},
    {KEY_L, XK_l},
    {KEY_M, XK_m},
    {KEY_N, XK_n},
    {KEY_O, XK_o},
    {KEY_P, XK_p},
    {KEY_Q, XK_q},
    {KEY_R, XK_r},
    {KEY_S, XK_s},
    {KEY_T, XK_t},
    {KEY_U, XK_u},
    {KEY_V, XK_v},
    {KEY_W, XK_w},
    {KEY_X, XK_x},
    {KEY_Y, XK_y},
    {KEY_Z, XK_z},
    {KEY_LEFT_BRACKET, XK_bracketleft},
    {KEY_BACKSLASH, XK_backslash},
    {KEY_RIGHT_BRACKET, XK_bracketright},
    {KEY_BACK_QUOTE, XK_grave},
    {KEY_ADIAERESIS, XK_adiaeresis},
    {KEY_ODIAERESIS, XK_odiaeresis},
    {KEY_UDIAERESIS, XK_udiaeresis},
    {KEY_ARING, XK_aring},
    {KEY_LEFT, XK_Left},
    {KEY_RIGHT, XK_Right},
    {KEY_UP, XK_Up},
    {KEY_DOWN, XK_Down},
    {KEY_HOME, XK_Home},
    {KEY_END, XK_End},
    {KEY_PGUP, XK_Prior},
    {KEY_PGDN, XK_Next},
    {KEY_INSERT, XK_Insert},
    {KEY_DELETE, XK_Delete},
    {KEY_F1, XK_F1},
    {KEY_F2, XK_F2},
    {KEY_F3, XK_F3},
    {KEY_F4, XK_F4},
    {KEY_F5, XK_F5},
    {KEY_F6, XK_F6},
    {KEY_F7, XK_F7},
    {KEY_F8, XK_F8},
    {KEY_F9, XK_F9},
    {KEY_F10, XK_F10},
    {KEY_F11, XK_F11},
    {KEY_F12, XK_F12},
    {KEY_LSHIFT, XK_Shift_L},
    {KEY_RSHIFT, XK_Shift_R},
    {KEY_LCTRL, XK_Control_L},
    {KEY_RCTRL, XK_Control_R},
    {KEY_LALT, XK_Alt_L},
    {KEY_RALT, XK_Alt_R},
    {KEY_LSUPER, XK_Super_L},
    {KEY_RSUPER, XK_Super_R},
    {KEY_CAPS_LOCK, XK_Caps_Lock},
    {KEY_SCROLL_LOCK, XK_Scroll_Lock},
    {KEY_NUM_LOCK, XK_Num_Lock},
    {KEY_KP0, XK_KP_0},
    {KEY_KP1, XK_KP_1},
    {KEY_KP2, XK_KP_2},
    {KEY_KP3, XK_KP_3},
    {KEY_KP4, XK_KP_4},
    {KEY_KP5, XK_KP_5},
    {KEY_KP6, XK_KP_6},
    {KEY_KP7, XK_KP_7},
    {KEY_KP8, XK_KP_8},
    {KEY_KP9, XK_KP_9},
    {KEY_KP_ADD, XK_KP_Add},
    {KEY_KP_SUBTRACT, XK_KP_Subtract},
    {KEY_KP_MULTIPLY, XK_KP_Multiply},
    {KEY_KP_DIVIDE, XK_KP_Divide},
    {KEY_KP_SEPARATOR, XK_KP_Separator},
    {KEY_PAUSE, XK_Pause},
    {KEY_PRINT_SCREEN, XK_Print},
    {KEY_MENU, XK_Menu},
    {KEY_VOLUME_UP, XF86XK_AudioRaiseVolume},
    {KEY_VOLUME_DOWN, XF86XK_AudioLowerVolume},
};

// Runs at compile time for key_table, so an entry whose key is 256 or more stops the build instead
// of writing past the array.
constexpr std::array<unsigned, 256> make_table()
{
    // Zeroed first: codes without an entry must read as 0, which sys_to_key skips when it inverts
    // the table.
    std::array<unsigned, 256> table{};
    for (const Entry &entry : entries)
        table[entry.key] = entry.keysym;
    return table;
}

constexpr std::array<unsigned, 256> key_table = make_table();

} // namespace

unsigned key_to_sys(unsigned key)
{
    if (key >= key_table.size())
        throw std::invalid_argument("key_to_sys");
    return key_table[key];
}

// A hash map serves this direction because keysyms run far above 255: XK_BackSpace is 0xFF08.
unsigned sys_to_key(unsigned keysym)
{
    // Built once, on the first call; threads that arrive meanwhile wait until it is complete.
    static const std::unordered_map<unsigned, unsigned> keys = [] {
        std::unordered_map<unsigned, unsigned> map;
        for (unsigned key = 0; key < key_table.size(); ++key) {
            // Leaving out the zeros makes sys_to_key(0) return 0. Should two keys share a keysym,
            // emplace keeps the first, the lower code.
            if (key_table[key] != 0)
                map.emplace(key_table[key], key);
        }
        return map;
    }();
    const auto found = keys.find(keysym);
    return found == keys.end() ? 0 : found->second;
}

} // namespace Qor::Input
