/*
 * Ties each HUD text enumerator to its name and to the lower-case code under which its text is
 * looked up. AllHUDTextMap holds the one table; HUDTextMapName searches it directly, while
 * HUDTextMapCode keeps a second array of lower-case strings, built from the table on first use and
 * parallel to it. Both arrays are function-local statics, so they are built once, even with
 * several threads calling, and the references handed out stay valid while the program runs.
 */
#include "localization/HUDTextMap.hpp"

#include <cctype>

// The size 86 is written out in the return type, in the table and in HUDTextMapCode, so a new
// enumerator needs a new row and all of these raised together. Too many rows do not compile, but a
// size larger than the number of rows would leave entries at the end without a name, from which
// HUDTextMapCode would then try to build a string.
const std::array<HUDTextMapInfo, 86>& AllHUDTextMap() {
    static const std::array<HUDTextMapInfo, 86> all = {{
        {HUDTextMap::COMIC_DREAM_INTRO_1, "COMIC_DREAM_INTRO_1"},
        {HUDTextMap::COMIC_DREAM_INTRO_2, "COMIC_DREAM_INTRO_2"},
        {HUDTextMap::COMIC_DREAM_ENDING_1, "COMIC_DREAM_ENDING_1"},
        {HUDTextMap::COMIC_DREAM_ENDING_2, "COMIC_DREAM_ENDING_2"},
        {HUDTextMap::COMIC_ENDING_1, "COMIC_ENDING_1"},
        {HUDTextMap::COMIC_ENDING_2, "COMIC_ENDING_2"},
        {HUDTextMap::COMIC_ENDING_3, "COMIC_ENDING_3"},
        {HUDTextMap::COMIC_ENDING_4, "COMIC_ENDING_4"},
        {HUDTextMap::COMIC_ENDING_5, "COMIC_ENDING_5"},
        {HUDTextMap::COMIC_ENDING_6, "COMIC_ENDING_6"},
        {HUDTextMap::COMIC_INTRO_1, "COMIC_INTRO_1"},
        {HUDTextMap::COMIC_INTRO_2, "COMIC_INTRO_2"},
        {HUDTextMap::COMIC_INTRO_3, "COMIC_INTRO_3"},
        {HUDTextMap::COMIC_INTRO_4, "COMIC_INTRO_4"},
        {HUDTextMap::COMIC_WARP_1, "COMIC_WARP_1"},
        {HUDTextMap::CREDITS_ART, "CREDITS_ART"},
        {HUDTextMap::CREDITS_HOBWICKETIS, "CREDITS_HOBWICKETIS"},
        {HUDTextMap::CREDITS_HOBSDOGS, "CREDITS_HOBSDOGS"},
        {HUDTextMap::CREDITS_DVDS, "CREDITS_DVDS"},
        {HUDTextMap::CREDITS_DVDS_OF, "CREDITS_DVDS_OF"},
        {HUDTextMap::CREDITS_GAMEBY, "CREDITS_GAMEBY"},
        {HUDTextMap::CREDITS_INGAMETIME, "CREDITS_INGAMETIME"},
        {HUDTextMap::CREDITS_INMEMORY, "CREDITS_INMEMORY"},
        {HUDTextMap::CREDITS_LOCALIZATION, "CREDITS_LOCALIZATION"},
        {HUDTextMap::CREDITS_MUSIC, "CREDITS_MUSIC"},
        {HUDTextMap::CREDITS_PEOPLE, "CREDITS_PEOPLE"},
        {HUDTextMap::CREDITS_PROG, "CREDITS_PROG"},
        {HUDTextMap::CREDITS_RESPAWNCOUNT, "CREDITS_RESPAWNCOUNT"},
        {HUDTextMap::CREDITS_SOUNDS, "CREDITS_SOUNDS"},
        {HUDTextMap::CREDITS_SPLITS, "CREDITS_SPLITS"},
        {HUDTextMap::CREDITS_ASSISTS, "CREDITS_ASSISTS"},
        {HUDTextMap::CREDITS_THANKS1, "CREDITS_THANKS1"},
        {HUDTextMap::CREDITS_THANKS2, "CREDITS_THANKS2"},
        {HUDTextMap::MENU_ACHIEVEMENTS, "MENU_ACHIEVEMENTS"},
        {HUDTextMap::MENU_BACK, "MENU_BACK"},
        {HUDTextMap::MENU_BONUS, "MENU_BONUS"},
        {HUDTextMap::MENU_CONTINUE, "MENU_CONTINUE"},
        {HUDTextMap::MENU_DVDS, "MENU_DVDS"},
        {HUDTextMap::MENU_FULLSCREEN, "MENU_FULLSCREEN"},
        {HUDTextMap::MENU_GAME_CENTER, "MENU_GAME_CENTER"},
        {HUDTextMap::MENU_GIVEUP, "MENU_GIVEUP"},
        {HUDTextMap::MENU_LANGUAGE, "MENU_LANGUAGE"},
        {HUDTextMap::MENU_LANGUAGE_LOCALIZED, "MENU_LANGUAGE_LOCALIZED"},
        {HUDTextMap::MENU_LEADERBOARD, "MENU_LEADERBOARD"},
        {HUDTextMap::MENU_MUSIC, "MENU_MUSIC"},
        {HUDTextMap::MENU_NEW, "MENU_NEW"},
        {HUDTextMap::MENU_NEWGAMECONFIRM, "MENU_NEWGAMECONFIRM"},
        {HUDTextMap::MENU_NEWGAMENO, "MENU_NEWGAMENO"},
        {HUDTextMap::MENU_NEWGAMEYES, "MENU_NEWGAMEYES"},
        {HUDTextMap::MENU_OK, "MENU_OK"},
        {HUDTextMap::MENU_OPTIONS, "MENU_OPTIONS"},
        {HUDTextMap::MENU_QUIT, "MENU_QUIT"},
        {HUDTextMap::MENU_RESUME, "MENU_RESUME"},
        {HUDTextMap::MENU_SAVEQUIT, "MENU_SAVEQUIT"},
        {HUDTextMap::MENU_SFX, "MENU_SFX"},
        {HUDTextMap::MENU_THUMB, "MENU_THUMB"},
        {HUDTextMap::MENU_TITLE, "MENU_TITLE"},
        {HUDTextMap::MENU_VIBRATE, "MENU_VIBRATE"},
        {HUDTextMap::MENU_VSYNC, "MENU_VSYNC"},
        {HUDTextMap::MENU_GHOST, "MENU_GHOST"},
        {HUDTextMap::MENU_CONTROLS, "MENU_CONTROLS"},
        {HUDTextMap::MENU_DOUBLETAP, "MENU_DOUBLETAP"},
        {HUDTextMap::MENU_JETPACK_GRACE, "MENU_JETPACK_GRACE"},
        {HUDTextMap::MENU_JETPACK_TOGGLE, "MENU_JETPACK_TOGGLE"},
        {HUDTextMap::MENU_BIND_MOVELEFT, "MENU_BIND_MOVELEFT"},
        {HUDTextMap::MENU_BIND_MOVERIGHT, "MENU_BIND_MOVERIGHT"},
        {HUDTextMap::MENU_BIND_MENULEFT, "MENU_BIND_MENULEFT"},
        {HUDTextMap::MENU_BIND_MENURIGHT, "MENU_BIND_MENURIGHT"},
        {HUDTextMap::MENU_BIND_PAUSE, "MENU_BIND_PAUSE"},
        {HUDTextMap::MENU_BIND_UP, "MENU_BIND_UP"},
        {HUDTextMap::MENU_BIND_DOWN, "MENU_BIND_DOWN"},
        {HUDTextMap::MENU_BIND_CONFIRM, "MENU_BIND_CONFIRM"},
        {HUDTextMap::MENU_BIND_CANCEL, "MENU_BIND_CANCEL"},
        {HUDTextMap::MENU_BIND_WAIT, "MENU_BIND_WAIT"},
        {HUDTextMap::MENU_BIND_RESET, "MENU_BIND_RESET"},
        {HUDTextMap::MENU_BIND_CONFLICT, "MENU_BIND_CONFLICT"},
        {HUDTextMap::POWERUP_ARMOR_TITLE, "POWERUP_ARMOR_TITLE"},
        {HUDTextMap::POWERUP_ARMOR_DESC, "POWERUP_ARMOR_DESC"},
        {HUDTextMap::POWERUP_BALLET_TITLE, "POWERUP_BALLET_TITLE"},
        {HUDTextMap::POWERUP_BALLET_DESC, "POWERUP_BALLET_DESC"},
        {HUDTextMap::POWERUP_GAUNTLET_TITLE, "POWERUP_GAUNTLET_TITLE"},
        {HUDTextMap::POWERUP_GAUNTLET_DESC, "POWERUP_GAUNTLET_DESC"},
        {HUDTextMap::POWERUP_JETPACK_TITLE, "POWERUP_JETPACK_TITLE"},
        {HUDTextMap::POWERUP_JETPACK_DESC, "POWERUP_JETPACK_DESC"},
        {HUDTextMap::POWERUP_ZEROPOINT_TITLE, "POWERUP_ZEROPOINT_TITLE"},
        {HUDTextMap::POWERUP_ZEROPOINT_DESC, "POWERUP_ZEROPOINT_DESC"},
    }};
    return all;
}

// Gives the name exactly as the table spells it, in capitals: MENU_TITLE yields "MENU_TITLE",
// where HUDTextMapCode yields "menu_title". A value with no row gives an empty string, not null,
// so the result can be used as text without a check.
const char* HUDTextMapName(HUDTextMap code) {
    for (const HUDTextMapInfo& i : AllHUDTextMap())
        if (i.value == code) return i.name;
    return "";
}

const std::string& HUDTextMapCode(HUDTextMap code) {
    // All of them at once, in the enumerators' order: a text shown in play
    // reads its code without making it.
    static const std::array<std::string, 86> codes = [] {
        std::array<std::string, 86> made;
        for (size_t n = 0; n < made.size(); ++n) {
            // Position n here must be the same row as position n of the table, since the lookup
            // below finds the row in one array and returns the string from the other.
            made[n] = AllHUDTextMap()[n].name;
            // Only letters change; digits and underscores stay, so CREDITS_DVDS_OF becomes
            // "credits_dvds_of" and COMIC_WARP_1 becomes "comic_warp_1".
            for (char& c : made[n]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return made;
    }();
    // The function returns a reference, so the empty answer for an unknown value needs a string
    // that outlives the call.
    static const std::string kNone;
    // Searches by value rather than using the enumerator as an index, so the rows may stand in any
    // order and gaps in the numbering do no harm. If a value had two rows, the first would win, as
    // in HUDTextMapName.
    for (size_t n = 0; n < codes.size(); ++n)
        if (AllHUDTextMap()[n].value == code) return codes[n];
    return kNone;
}
