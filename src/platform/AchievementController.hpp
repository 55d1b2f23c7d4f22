#pragma once
// The achievement rules: listens to game events and hands every earned
// achievement to the platform's reporter. The game state creates one when it
// is first enabled and registers it while enabled. The rules are not built
// yet: until they are, Register and UnRegister add and remove nothing.

class AchievementController {
public:
    virtual ~AchievementController() = default;
    /// Adds the listeners to the game events.
    virtual void Register() {}
    /// Removes them.
    virtual void UnRegister() {}
};
