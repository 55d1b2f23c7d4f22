#pragma once
// Build flags. The desktop build is a standalone build with the desktop
// layouts. The phone values (IsStandalone false, IsMobileBuild true) can be
// switched on at start-up with SetMobileLayout(true) (the game's
// --mobile-layout flag) so the mobile layouts and input paths run and can be
// tested on desktop. Set it before the menus are built; the flags are read
// whenever a screen chooses its layout.

namespace Hob::PlataformUtils {

class PlatformUtils {
public:
    /// True in the desktop build; false with the mobile layout.
    static bool IsStandalone();
    /// False in the desktop build; true with the mobile layout.
    static bool IsMobileBuild();
    /// False in every build the game ships.
    static bool IsHandHeld() { return false; }
    /// The engine's own splash screen is never shown.
    static bool EngineSplashScreenEnabled() { return false; }

    static void SetMobileLayout(bool mobile);
};

}  // namespace Hob::PlataformUtils
