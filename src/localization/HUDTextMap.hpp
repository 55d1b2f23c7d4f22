#pragma once
// The codes of the localized texts that UI components ask for. The code
// string of an enumerator is its name in lower case (MENU_DVDS: "menu_dvds").
//
// CREDITS_DVDS_OF is the credits' "{0} of 20" line: the DVD count of the
// credits is written in the player's language like every other text.

#include <array>
#include <cstdint>
#include <string>

enum class HUDTextMap : int32_t {
    COMIC_DREAM_INTRO_1 = 20,
    COMIC_DREAM_INTRO_2 = 30,
    COMIC_DREAM_ENDING_1 = 40,
    COMIC_DREAM_ENDING_2 = 50,
    COMIC_ENDING_1 = 60,
    COMIC_ENDING_2 = 70,
    COMIC_ENDING_3 = 80,
    COMIC_ENDING_4 = 90,
    COMIC_ENDING_5 = 100,
    COMIC_ENDING_6 = 110,
    COMIC_INTRO_1 = 120,
    COMIC_INTRO_2 = 130,
    COMIC_INTRO_3 = 140,
    COMIC_INTRO_4 = 150,
    COMIC_WARP_1 = 160,
    CREDITS_ART = 170,
    CREDITS_HOBWICKETIS = 180,
    CREDITS_HOBSDOGS = 190,
    CREDITS_DVDS = 200,
    CREDITS_DVDS_OF = 205,
    CREDITS_GAMEBY = 210,
    CREDITS_INGAMETIME = 220,
    CREDITS_INMEMORY = 230,
    CREDITS_LOCALIZATION = 235,
    CREDITS_MUSIC = 240,
    CREDITS_PEOPLE = 250,
    CREDITS_PROG = 260,
    CREDITS_RESPAWNCOUNT = 270,
    CREDITS_SOUNDS = 280,
    CREDITS_SPLITS = 284,
    CREDITS_ASSISTS = 286,
    CREDITS_THANKS1 = 290,
    CREDITS_THANKS2 = 300,
    MENU_ACHIEVEMENTS = 305,
    MENU_BACK = 310,
    MENU_BONUS = 320,
    MENU_CONTINUE = 330,
    MENU_DVDS = 333,
    MENU_FULLSCREEN = 340,
    MENU_GAME_CENTER = 345,
    MENU_GIVEUP = 350,
    MENU_LANGUAGE = 360,
    MENU_LANGUAGE_LOCALIZED = 365,
    MENU_LEADERBOARD = 368,
    MENU_MUSIC = 370,
    MENU_NEW = 380,
    MENU_NEWGAMECONFIRM = 382,
    MENU_NEWGAMENO = 383,
    MENU_NEWGAMEYES = 384,
    MENU_OK = 385,
    MENU_OPTIONS = 390,
    MENU_QUIT = 400,
    MENU_RESUME = 430,
    MENU_SAVEQUIT = 440,
    MENU_SFX = 450,
    MENU_THUMB = 453,
    MENU_TITLE = 460,
    MENU_VIBRATE = 475,
    MENU_VSYNC = 480,
    MENU_GHOST = 482,
    MENU_CONTROLS = 483,
    MENU_DOUBLETAP = 484,
    MENU_JETPACK_GRACE = 485,
    MENU_JETPACK_TOGGLE = 486,
    MENU_BIND_MOVELEFT = 487,
    MENU_BIND_MOVERIGHT = 488,
    MENU_BIND_MENULEFT = 489,
    MENU_BIND_MENURIGHT = 490,
    MENU_BIND_PAUSE = 491,
    MENU_BIND_UP = 492,
    MENU_BIND_DOWN = 493,
    MENU_BIND_CONFIRM = 494,
    MENU_BIND_CANCEL = 495,
    MENU_BIND_WAIT = 496,
    MENU_BIND_RESET = 497,
    MENU_BIND_CONFLICT = 498,
    POWERUP_ARMOR_TITLE = 830,
    POWERUP_ARMOR_DESC = 840,
    POWERUP_BALLET_TITLE = 850,
    POWERUP_BALLET_DESC = 860,
    POWERUP_GAUNTLET_TITLE = 870,
    POWERUP_GAUNTLET_DESC = 880,
    POWERUP_JETPACK_TITLE = 890,
    POWERUP_JETPACK_DESC = 900,
    POWERUP_ZEROPOINT_TITLE = 910,
    POWERUP_ZEROPOINT_DESC = 920,
};

struct HUDTextMapInfo {
    HUDTextMap value;
    const char* name;  ///< the enumerator's name, as written above
};

/// Every enumerator, in declaration order.
const std::array<HUDTextMapInfo, 86>& AllHUDTextMap();
/// "MENU_DVDS"; "" for a value that is no enumerator.
const char* HUDTextMapName(HUDTextMap code);
/// The code string the localization file keys the entry by: "menu_dvds"
/// (every code made once, at the first call; "" for no enumerator).
const std::string& HUDTextMapCode(HUDTextMap code);
