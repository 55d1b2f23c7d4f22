#pragma once
// The ending credits, on the canvas of each credits scene: the credits roll
// up the screen with the player's statistics (play time, DVDs found - not
// in the bonus mode's credits - and respawns), over the credits theme.
//
// Holding any button rolls them four times as fast. Once the roll has
// ended (OnCreditsEnd), a press goes back to the main menu. Both are read
// once per frame, with the frame's own time, so the roll takes the same
// time at 30, 60 or 144 frames a second and a press is never missed or
// counted twice between physics steps.
//
// The main game's credits also list the run's checkpoint splits: each
// one's time and its difference to the best run's time at the same point,
// green when ahead and red when behind (the run of the game's run
// recorder, against the best run it was played against). The game stays paused beneath them
// (the roll runs on real time), so the play time they show is the finish.

#include <optional>
#include <string>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "leaderboard/RunLog.hpp"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

class CreditsScript : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<CreditsScript> Log{};
    static constexpr float kFastForward = 4.f;

    // ---- Authored --------------------------------------------------------------------
    std::string creditsIntro = "Sounds/Level/creditsintro";
    std::string creditsLoop = "Sounds/Level/creditsloop";
    bool showDvds = true;       ///< the bonus mode's credits have no DVD line
    float scrollSpeed = 70.f;   ///< canvas units a second at normal speed

    /// The run whose splits are listed and the best run they are compared
    /// with; taken from the game's run recorder when the credits are made,
    /// unless set before.
    std::optional<leaderboard::RunLog> splitsRun, splitsBest;

    // ---- Runtime ------------------------------------------------------------------------
    bool creditsOver = false;
    engine::Handle<engine::ui::Text> time, dvds, respawn;
    /// One per split of the table: its time and its difference ("-0.250").
    std::vector<engine::Handle<engine::ui::Text>> splitTimes, splitDeltas;

    void OnCreditsEnd();
    /// The roll's speed now (1, or 4 while a button is held).
    float animationSpeed() const { return _speed; }
    engine::ui::RectTransform* roll() const;
    /// Where the roll ends (its y when the last line has reached the middle).
    float rollEnd() const { return _rollEnd; }

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Register();

private:
    void Build();
    float BuildSplits(engine::GameObject* roll, float y);
    engine::Handle<engine::ui::RectTransform> _roll;
    float _speed = 1.f;
    float _rollEnd = 0.f;
    bool _left = false;
};
