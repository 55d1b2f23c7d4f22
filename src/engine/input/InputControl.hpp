#pragma once
// The vocabulary of the input layer: keyboard keys and gamepad controls.
//
// `Key` values are USB HID usage ids, the same numbers SDL uses for its
// scancodes, so a key is a physical position on the keyboard ("A" stays where
// A is on a US layout whatever the user's layout). Any SDL scancode can be
// cast to a Key; the named ones below are the keys the game and the input
// scripts refer to by name.
//
// `InputControlType` names the controls of a gamepad-like device. Buttons,
// triggers and stick directions are one-sided (0..1). The six axes
// (LeftStickX/Y, RightStickX/Y, DPadX/Y) are two-sided (-1..1, right and up
// positive); a binding to an axis reads its magnitude, so "left stick X axis"
// is held while the stick is pushed far enough either way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A value past this counts as pressed (strictly greater).
inline constexpr float kPressThreshold = 0.5f;

enum class Key : uint16_t {
    None = 0,
    A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha1 = 30, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, Alpha0,
    Return = 40,
    Escape = 41,
    Backspace = 42,
    Tab = 43,
    Space = 44,
    Minus = 45,
    Equals = 46,
    F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Insert = 73,
    Home = 74,
    PageUp = 75,
    Delete = 76,
    End = 77,
    PageDown = 78,
    RightArrow = 79,
    LeftArrow = 80,
    DownArrow = 81,
    UpArrow = 82,
    KeypadEnter = 88,
    LeftControl = 224,
    LeftShift = 225,
    LeftAlt = 226,
    RightControl = 228,
    RightShift = 229,
    RightAlt = 230,
};

/// Number of distinct key codes (SDL_NUM_SCANCODES).
inline constexpr int kKeyCount = 512;

enum class InputControlType : uint8_t {
    None = 0,
    // Buttons (one-sided). Action1..4 are the face buttons in SDL's order
    // (A, B, X, Y on an Xbox pad); Command is the start button, Menu the
    // back/select button.
    Action1,
    Action2,
    Action3,
    Action4,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    LeftBumper,
    RightBumper,
    LeftStickButton,
    RightStickButton,
    Command,
    Menu,
    // Triggers (one-sided, 0..1).
    LeftTrigger,
    RightTrigger,
    // Stick directions (one-sided views of the stick axes).
    LeftStickUp,
    LeftStickDown,
    LeftStickLeft,
    LeftStickRight,
    RightStickUp,
    RightStickDown,
    RightStickLeft,
    RightStickRight,
    // Two-sided axes (-1..1, right and up positive).
    LeftStickX,
    LeftStickY,
    RightStickX,
    RightStickY,
    DPadX,
    DPadY,
    Count
};

inline constexpr int kControlCount = static_cast<int>(InputControlType::Count);

/// True for the six two-sided axes.
constexpr bool IsTwoSidedAxis(InputControlType c) {
    return c >= InputControlType::LeftStickX && c <= InputControlType::DPadY;
}

/// Names as the input scripts and diagnostics write them ("LeftArrow",
/// "Return", "A", "Alpha1"; "Action1", "LeftStickLeft", "DPadX").
/// Unnamed keys print as "Key<code>".
std::string KeyName(Key k);
std::optional<Key> KeyFromName(std::string_view name);
std::string_view ControlName(InputControlType c);
std::optional<InputControlType> ControlFromName(std::string_view name);

}  // namespace engine
