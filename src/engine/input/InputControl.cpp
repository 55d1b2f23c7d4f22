/*
 * Checks the key codes against SDL's at compile time and translates keys and controls to and from
 * their text names. Letters, digits and function keys are computed from their consecutive codes,
 * while the remaining named keys come from a table searched in both directions. Control names sit
 * in an array indexed by the enum value. Lookups by name are exact and case-sensitive, and answer
 * nullopt for text they don't know.
 */
#include "engine/input/InputControl.hpp"

#include <SDL.h>

#include <array>
#include <utility>

namespace engine {

// Samples from the key ranges and single keys: a shifted enum value stops the build here instead
// of silently binding the wrong physical key.
static_assert(static_cast<int>(Key::A) == SDL_SCANCODE_A);
static_assert(static_cast<int>(Key::Z) == SDL_SCANCODE_Z);
static_assert(static_cast<int>(Key::Alpha0) == SDL_SCANCODE_0);
static_assert(static_cast<int>(Key::Return) == SDL_SCANCODE_RETURN);
static_assert(static_cast<int>(Key::Escape) == SDL_SCANCODE_ESCAPE);
static_assert(static_cast<int>(Key::Space) == SDL_SCANCODE_SPACE);
static_assert(static_cast<int>(Key::F12) == SDL_SCANCODE_F12);
static_assert(static_cast<int>(Key::UpArrow) == SDL_SCANCODE_UP);
static_assert(static_cast<int>(Key::LeftArrow) == SDL_SCANCODE_LEFT);
static_assert(static_cast<int>(Key::KeypadEnter) == SDL_SCANCODE_KP_ENTER);
static_assert(static_cast<int>(Key::RightAlt) == SDL_SCANCODE_RALT);
// Keeps the key code range as large as SDL's scancode range.
static_assert(kKeyCount == SDL_NUM_SCANCODES);

namespace {

struct KeyEntry {
    Key key;
    std::string_view name;
};

// Each key and each name must appear once, since both lookups stop at the first match. Keys whose
// names are computed don't belong here.
constexpr KeyEntry kNamedKeys[] = {
    {Key::Return, "Return"},       {Key::Escape, "Escape"},         {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},             {Key::Space, "Space"},           {Key::Minus, "Minus"},
    {Key::Equals, "Equals"},       {Key::Insert, "Insert"},         {Key::Home, "Home"},
    {Key::PageUp, "PageUp"},       {Key::Delete, "Delete"},         {Key::End, "End"},
    {Key::PageDown, "PageDown"},   {Key::RightArrow, "RightArrow"}, {Key::LeftArrow, "LeftArrow"},
    {Key::DownArrow, "DownArrow"}, {Key::UpArrow, "UpArrow"},       {Key::KeypadEnter, "KeypadEnter"},
    {Key::LeftControl, "LeftControl"}, {Key::LeftShift, "LeftShift"}, {Key::LeftAlt, "LeftAlt"},
    {Key::RightControl, "RightControl"}, {Key::RightShift, "RightShift"}, {Key::RightAlt, "RightAlt"},
};

// Must follow the order of InputControlType, as the enum value is the index. A missing entry at
// the end would still compile and leave an empty name.
constexpr std::array<std::string_view, kControlCount> kControlNames = {
    "None",          "Action1",        "Action2",         "Action3",        "Action4",
    "DPadUp",        "DPadDown",       "DPadLeft",        "DPadRight",      "LeftBumper",
    "RightBumper",   "LeftStickButton", "RightStickButton", "Command",      "Menu",
    "LeftTrigger",   "RightTrigger",   "LeftStickUp",     "LeftStickDown",  "LeftStickLeft",
    "LeftStickRight", "RightStickUp",  "RightStickDown",  "RightStickLeft", "RightStickRight",
    "LeftStickX",    "LeftStickY",     "RightStickX",     "RightStickY",    "DPadX",
    "DPadY",
};

}  // namespace

std::string KeyName(Key k) {
    int code = static_cast<int>(k);
    // Key::A is 4, so Key::C with code 6 gives 'A' + 2, which is "C".
    if (k >= Key::A && k <= Key::Z) return std::string(1, static_cast<char>('A' + (code - 4)));
    if (k >= Key::Alpha1 && k <= Key::Alpha0) {
        // The 0 key comes after 9 in code order, so the modulo wraps it: code 39 gives 39 - 30 + 1
        // = 10, then 0, while code 30 gives 1.
        int digit = (code - static_cast<int>(Key::Alpha1) + 1) % 10;
        return std::string("Alpha").append(std::to_string(digit));
    }
    if (k >= Key::F1 && k <= Key::F12) return std::string("F").append(std::to_string(code - static_cast<int>(Key::F1) + 1));
    for (const KeyEntry& e : kNamedKeys)
        if (e.key == k) return std::string(e.name);
    // Covers Key::None ("Key0") and other codes without a name. KeyFromName does not read this
    // form back.
    return std::string("Key").append(std::to_string(code));
}

std::optional<Key> KeyFromName(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
    if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9') {
        int digit = name[5] - '0';
        // Alpha0 needs its own case because it sits at the end of the range; "Alpha3" gives 30 + 3
        // - 1 = 32.
        return digit == 0 ? Key::Alpha0 : static_cast<Key>(static_cast<int>(Key::Alpha1) + digit - 1);
    }
    // A lone "F" was already taken as the letter above. Returning nullopt from inside this branch
    // is fine only while no name in the table has two or three characters and starts with F.
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // The number is range-checked, not its spelling: "F05" gives F5, while "F0" and "F13" are
        // refused.
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
        return std::nullopt;
    }
    for (const KeyEntry& e : kNamedKeys)
        if (e.name == name) return e.key;
    return std::nullopt;
}

// The view points at string literals, so it stays valid for the whole run. Count and values beyond
// it give "Unknown".
std::string_view ControlName(InputControlType c) {
    int i = static_cast<int>(c);
    return i >= 0 && i < kControlCount ? kControlNames[i] : std::string_view("Unknown");
}

std::optional<InputControlType> ControlFromName(std::string_view name) {
    // Starts at 1 so that "None" is refused like an unknown name and can't come back as a control.
    for (int i = 1; i < kControlCount; ++i)
        if (kControlNames[i] == name) return static_cast<InputControlType>(i);
    return std::nullopt;
}

}  // namespace engine
