#pragma once
// The splash sequence before the main menu: each authored image fades in,
// stays, fades out (on real time), one after the other; after the last one
// the main menu replaces the splash scene.
//
// An empty list is a content fault: it is logged once and the sequence ends
// at once (the menu loads), rather than showing entry 0 of nothing.

#include <functional>
#include <string>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/math/Vector.hpp"
#include "engine/tween/Ease.hpp"

namespace engine::ui {
class Image;
}

namespace Hob::UI {

struct SplashData {
    float InSecs = 0.5f;
    engine::Ease EaseFcnIn = engine::Ease::OutSine;
    float DelayToFadeOut = 1.f;
    float OutSecs = 0.5f;
    engine::Ease EaseFcnOut = engine::Ease::InSine;
    engine::Handle<engine::ui::Image> Image;
};

struct SplashSystemConfig {
    std::vector<SplashData> SplashDatas;
    /// Carried, not read by the sequence.
    std::vector<engine::Handle<engine::ui::Image>> StandaloneSplashImagesToSkip;
};

class SplashSystem {
public:
    static inline const Hob::LogSystem::HobLog<SplashSystem> Log{};

    SplashSystem(SplashSystemConfig config, std::function<void()> onSplashFinished);
    /// Hides every image, then fades in the first (or ends at once when there is none).
    void Play();
    void FinishedAll();
    int index() const { return _splashIndex; }
    bool finished() const { return _finished; }

private:
    void FadeIn();
    void FadeOut();
    void PlayNext();

    int _splashIndex = 0;
    SplashSystemConfig _config;
    std::function<void()> _onSplashFinishedListener;
    bool _finished = false;
};

}  // namespace Hob::UI

namespace Gloom {

/// On the splash scene's canvas. Its authored `splashes` each name the
/// object of an image already in the scene, or describe one that it makes
/// (a sprite and/or a text), with the timings of SplashData.
class SplashController : public engine::Component {
public:
    static constexpr const char* SceneToLoad = "MainMenu";
    struct AuthoredSplash {
        std::string sprite;  ///< art name of the picture ("" for none)
        std::string text;    ///< words over it ("" for none)
        float inSecs = 0.5f, delay = 1.f, outSecs = 0.5f;
        engine::Ease easeIn = engine::Ease::OutSine, easeOut = engine::Ease::InSine;
        engine::Vec2 size{640.f, 360.f};
        float textY = -100.f;  ///< the words' height from the picture's middle
    };
    std::vector<AuthoredSplash> splashes;
    Hob::UI::SplashSystemConfig SplashSystemConfig;

    void OnSplashFinished();
    Hob::UI::SplashSystem* splashSystem() const { return _splashSystem.get(); }

    void Awake() override;
    void Start() override;
    static void Register();

private:
    std::unique_ptr<Hob::UI::SplashSystem> _splashSystem;
    bool _loading = false;
};

}  // namespace Gloom
