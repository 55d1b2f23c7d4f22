/*
 * Builds the main menu as a list computed afresh from the game's state, and turns input into a
 * choice from it. Entries decides what is on offer, Lines renders it as text, and Update moves the
 * selection and passes the confirmed entry to Activate, which calls the application manager. Only
 * the selected index is kept between frames, so it has to be fitted to the current list before
 * use.
 */
#include "game/MainMenuEntries.hpp"

#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/log/HobLog.hpp"
#include "platform/PlatformManager.hpp"
#include "world/InteractionsManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/utils/MathUtils.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/input/GeneralControlActions.hpp"

std::vector<MainMenuEntries::Entry> MainMenuEntries::Entries() const {
    std::vector<Entry> v;
    ApplicationManager* app = ApplicationManager::Existing();
    // Each test guards the next dereference, so their order matters; an empty level name counts as
    // no saved game.
    if (app && app->SaveData && app->SaveData->currLevel && !app->SaveData->currLevel->empty())
        v.push_back(Entry::Continue);
    v.push_back(Entry::NewGame);
    if (GameSettings::IsBonusUnlocked()) v.push_back(Entry::Bonus);
    v.push_back(Entry::Quit);
    return v;
}

const char* MainMenuEntries::Label(Entry e) {
    switch (e) {
        case Entry::Continue: return "Continue";
        case Entry::NewGame: return "New game";
        case Entry::Bonus: return "Mabel's dream";
        case Entry::Quit: return "Quit";
    }
    // Reached only by a value outside the enumerators; an empty string, unlike null, can still be
    // joined to text in Lines and Activate.
    return "";
}

std::vector<std::string> MainMenuEntries::Lines() const {
    std::vector<std::string> out;
    auto e = Entries();
    for (size_t i = 0; i < e.size(); ++i)
        out.push_back(std::string(static_cast<int>(i) == selected ? "> " : "  ") + Label(e[i]));
    return out;
}

void MainMenuEntries::Update() {
    ApplicationManager* app = ApplicationManager::Existing();
    if (!app || !app->Input()) return;
    if (LevelManager* lm = LevelManager::Existing(); lm && lm->isLoadingLevel) return;
    GeneralControlActions& in = *app->Input();
    auto entries = Entries();
    int n = static_cast<int>(entries.size());
    // The list may have shrunk since the last frame: with selected at 3 and only New game and Quit
    // left, n is 2 and selected becomes 1. Those two entries are unconditional, so n is at least 2
    // and the index cannot turn negative here.
    if (selected >= n) selected = n - 1;
    if (in.Up.WasPressed()) selected = MathUtils::CycleIndex(n, selected, -1);
    if (in.Down.WasPressed()) selected = MathUtils::CycleIndex(n, selected, +1);
    // Tested after the moves, so a press of Down and Confirm in one frame starts the newly
    // selected entry.
    if (in.Confirm.WasPressed()) Activate(entries[static_cast<size_t>(selected)]);
}

void MainMenuEntries::Activate(Entry e) {
    ApplicationManager* app = ApplicationManager::instance();
    if (!app) return;
    Hob::LogSystem::HobLog<MainMenuEntries>{}.Debug(std::string("Main menu: ") + Label(e));
    switch (e) {
        case Entry::Continue: app->ContinueGame(); break;
        case Entry::NewGame: app->StartNewGame(); break;
        case Entry::Bonus: app->StartMabelsDream(); break;
        case Entry::Quit: app->QuitGame(); break;
    }
}

void MainMenuEntries::Register() { engine::ComponentRegistry::Get().Register<MainMenuEntries>("MainMenuEntries"); }
