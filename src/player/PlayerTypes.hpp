#pragma once
// The small value types of the player character: power-up bits, pickup
// kinds, the dash direction, the jetpack state and the animation record.

#include <cstdint>

/// Bit flags of the power-ups held (PlayerController.pupLevel).
enum class PowerUpLevels : int32_t {
    None = 0,
    BalletSuit = 1,          ///< the dash
    InvisibleGauntlets = 2,  ///< while dashing: break blocks, kill zombies head-on
    JetPack = 4,             ///< the jetpack and its HUD bar
    ArmoredSuit = 8,         ///< immune to "Spike" and "InvisibleDead"
    EndlessJetpack = 16,     ///< every dash refills the jetpack
};
constexpr int32_t operator&(int32_t bits, PowerUpLevels l) { return bits & static_cast<int32_t>(l); }

/// The kind of a power-up pickup; also the key of the hint screens. Numbered
/// differently from the PowerUpLevels bits.
enum class PUP_TYPE : int32_t { BalletSuit = 0, JetPack = 1, InvisbleGauntlets = 2, Armor = 3, EndlessJetpack = 4 };

/// A horizontal direction (the dash's).
enum class MOVE_DIR : int32_t { NONE = 0, RIGHT = 1, LEFT = -1 };

namespace Gloom {

/// The four animator parameters the player feeds, in push order.
struct PlayerAnimationState {
    bool Grounded = false;    ///< "Grounded"
    float Walk = 0.f;         ///< "Walk"
    float yVelocity = 0.f;    ///< "yVelocity"
    bool Jetpacking = false;  ///< "Jetpacking"
    bool operator==(const PlayerAnimationState&) const = default;
};

}  // namespace Gloom
