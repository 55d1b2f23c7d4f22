/*
 * Defines tag and layer names as compile-time string views, each group with a list that can be
 * looped over. Level content carries the text, while code uses the constant, so changing a value
 * here also means changing the content that uses it. TagMap::IsKnown searches the tag list; the
 * layer list is separate and has no such lookup.
 */
#pragma once
// The tag and layer vocabulary that level content and the game's contact
// handlers share. Tags are compared for exact, case-sensitive equality, so
// handlers compare against these constants and never spell a tag again.

#include <array>
#include <string_view>

// A new tag needs its constant, an entry in `All` and a larger array size. Too small a size fails
// to compile, but too large a one fills the end with empty views, and IsKnown would then accept an
// empty tag.
struct TagMap {
    // The views point at string literals, which live as long as the program, so they can be copied
    // and kept freely.
    static constexpr std::string_view PLAYER = "Player";
    // This is also the beginning of other tags such as "JumpDestroy", so a prefix test would mix
    // them up; compare the whole text.
    static constexpr std::string_view JUMP = "Jump";
    static constexpr std::string_view JUMP_DESTROY = "JumpDestroy";
    static constexpr std::string_view JUMP_MOVE_ACTIVATOR = "JumpMoveActivator";
    static constexpr std::string_view CAMERA_HALTER = "CameraHalter";
    static constexpr std::string_view CAMERA_PANNER = "CameraPanner";
    static constexpr std::string_view CAMERA_ZOOMER = "CameraZoomer";
    static constexpr std::string_view INVISIBLE_DEAD = "InvisibleDead";
    // The switch tags do not include one another: an object tagged "DoorTimedSwitch" does not
    // equal this one, so a handler for several kinds must test each.
    static constexpr std::string_view DOOR_SWITCH = "DoorSwitch";
    static constexpr std::string_view DOOR_SEQ_SWITCH = "DoorSeqSwitch";
    static constexpr std::string_view DOOR_TIMED_SWITCH = "DoorTimedSwitch";
    static constexpr std::string_view DOOR_UNLOCKED = "DoorUnlocked";
    static constexpr std::string_view ZOMBIE_AWAKENER = "ZombieAwakener";
    static constexpr std::string_view ZOMBIE_WIPER = "ZombieWiper";
    static constexpr std::string_view PORTAL = "Portal";
    static constexpr std::string_view AUTO_FIREBALL_PAUSER = "AutoFireballPauser";
    static constexpr std::string_view GLOOMWARP = "Gloomwarp";
    static constexpr std::string_view FIREBALL_TILE_ACTIVATOR = "FireballTileActivator";
    static constexpr std::string_view COLLECTIBLE = "Collectible";
    static constexpr std::string_view PUP = "Pup";
    static constexpr std::string_view LOGO_SHOWER = "LogoShower";
    static constexpr std::string_view LOGO_SHOW_MABELS = "LogoShowMabels";
    static constexpr std::string_view AUTO_SAVE_TRIGGER = "AutoSaveTrigger";
    static constexpr std::string_view QUICK_RESPAWNER = "QuickRespawner";
    static constexpr std::string_view TRACTOR_RAY = "TractorRay";
    static constexpr std::string_view IMPOSSIBLE_ENDER = "ImpossibleEnder";
    static constexpr std::string_view SAFETY_NET = "SafetyNet";
    static constexpr std::string_view DONT_ACTIVATE_ZOMBIE_AREA = "DontActivateZombieArea";
    static constexpr std::string_view LETHAL = "Lethal";
    static constexpr std::string_view SPIKE = "Spike";
    static constexpr std::string_view TORCH = "Torch";
    static constexpr std::string_view ZOMBIE = "Zombie";
    static constexpr std::string_view SOLID_TILE_BREAKABLE = "SolidTileBreakable";
    static constexpr std::string_view RAYCAST_AREA = "RaycastArea";
    static constexpr std::string_view MULTI_RAYCAST_AREA = "MultiRaycastArea";
    static constexpr std::string_view SAVE_BLOCKER = "SaveBlocker";
    // An identifier cannot start with a digit, so the constant's name differs from its text;
    // content must use "1wayTile".
    static constexpr std::string_view ONE_WAY_TILE = "1wayTile";
    static constexpr std::string_view ONE_WAY_TILE_MOVING = "1wayTileMoving";
    static constexpr std::string_view LEVEL_BOUNDS_COLLIDER = "LevelBoundsCollider";
    static constexpr std::string_view MOVING_BLOCK = "MovingBlock";
    static constexpr std::string_view ZOMBIE_SPEED_SETTER = "ZombieSpeedSetter";
    static constexpr std::string_view NON_JUMPABLE_ZOMBIE_AREA = "NonJumpableZombieArea";

    /// Every tag above, for content checks ("is this tag one the game knows?").
    static constexpr std::array<std::string_view, 42> All = {
        PLAYER, JUMP, JUMP_DESTROY, JUMP_MOVE_ACTIVATOR, CAMERA_HALTER, CAMERA_PANNER, CAMERA_ZOOMER,
        INVISIBLE_DEAD, DOOR_SWITCH, DOOR_SEQ_SWITCH, DOOR_TIMED_SWITCH, DOOR_UNLOCKED, ZOMBIE_AWAKENER,
        ZOMBIE_WIPER, PORTAL, AUTO_FIREBALL_PAUSER, GLOOMWARP, FIREBALL_TILE_ACTIVATOR, COLLECTIBLE, PUP,
        LOGO_SHOWER, LOGO_SHOW_MABELS, AUTO_SAVE_TRIGGER, QUICK_RESPAWNER, TRACTOR_RAY, IMPOSSIBLE_ENDER,
        SAFETY_NET, DONT_ACTIVATE_ZOMBIE_AREA, LETHAL, SPIKE, TORCH, ZOMBIE, SOLID_TILE_BREAKABLE,
        RAYCAST_AREA, MULTI_RAYCAST_AREA, SAVE_BLOCKER, ONE_WAY_TILE, ONE_WAY_TILE_MOVING,
        LEVEL_BOUNDS_COLLIDER, MOVING_BLOCK, ZOMBIE_SPEED_SETTER, NON_JUMPABLE_ZOMBIE_AREA,
    };

    // Being constexpr, it can also check a literal at compile time. "Player" is known, "player" is
    // not, and neither is a layer name such as "Solid".
    static constexpr bool IsKnown(std::string_view tag) {
        // A linear scan of 42 short views that stops at the first match; it depends on `All`
        // holding every constant.
        for (std::string_view t : All)
            if (t == tag) return true;
        return false;
    }
};

/// Layer names. Area sound triggers put their object on SOUND; the door
/// overlap test of the world-state registry uses the other four.
struct LayerMap {
    // Layer names form a vocabulary of their own, so they are left out of TagMap::All.
    static constexpr std::string_view SOUND = "Sound";
    static constexpr std::string_view SOLID = "Solid";
    static constexpr std::string_view MOVING_PLATFORM = "MovingPlatform";
    static constexpr std::string_view PLAYER_HIT_BOX = "PlayerHitBox";
    static constexpr std::string_view DEFAULT = "Default";

    // Keep the size equal to the number of names, as for the tags: spare entries would be empty
    // views.
    static constexpr std::array<std::string_view, 5> All = {SOUND, SOLID, MOVING_PLATFORM, PLAYER_HIT_BOX,
                                                            DEFAULT};
};
