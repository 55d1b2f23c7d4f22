#pragma once
// The in-game screens: pause, power-up hints, the jetpack bar, the save
// indicator, logos, the white curtain, the endings and the warp text. A
// singleton component on the application object.
//
// The screens are not built yet: until they are, every call is silent and
// keeps nothing, except that ShowPause raises OnShowPause so the desktop
// shell can draw its plain pause notice, and the two endings go on to their
// credits.

#include <functional>

#include "core/frame/Singleton.hpp"
#include "engine/object/Event.hpp"
#include "player/PlayerTypes.hpp"

class UIManager : public Singleton<UIManager> {
public:
    /// Raised by ShowPause (the desktop shell's pause notice listens).
    engine::Event<> OnShowPause;
    /// Raised when a power-up hint ends, and when one is cut short (the
    /// achievements listen).
    engine::Event<PUP_TYPE> OnPupHint;

    virtual void ShowPause();
    /// Closes the pause menu and resumes the game (the menu navigator's Pause).
    virtual void ResumeGame() {}
    virtual bool isShowingSlides() const { return false; }
    virtual bool IsShowingPUPHint() const { return false; }
    virtual void ShowIntroZerada() {}
    virtual void ShowMabelIntroZerada() {}
    /// The hint of a power-up (the player's input stays locked until it ends).
    virtual void ShowPupHint(PUP_TYPE) {}
    virtual void UpdateJetpackBar(float) {}
    virtual void ActivateJetpackBar() {}
    virtual void DeactivateJetpackBar() {}
    virtual void ShowSaveIndicator() {}
    /// The DVD counter of the HUD, after a DVD was taken.
    virtual void ShowDvdsCollected() {}
    /// The text of note `index` (until HideDialog).
    virtual void ShowDialog(int /*index*/) {}
    virtual void HideDialog() {}
    virtual void ShowGloomLogo() {}
    virtual void ShowMabelsLogo() {}
    virtual void ActivateWhiteCourtain() {}
    /// The main game's ending. Until its slides exist it goes straight to
    /// what their end does: on the next frame the level is unloaded and the
    /// credits ("EndingCredits") are loaded.
    virtual void ShowEndgameZerada();
    /// The bonus mode's ending; likewise straight to its credits
    /// ("EndingCreditsMabelsDream") on the next frame.
    virtual void ShowMabelEndZerada();
    /// Shows the warp text; `onDone` runs when it has faded (the next frame
    /// while there is no text to show).
    virtual void ShowWarpToEntrance(std::function<void()> onDone);

    static void Register();

protected:
    void SingletonAwake() override;
};
