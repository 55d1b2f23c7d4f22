/*
 * Plays the authored splashes one after another, then loads the main menu. Register reads the
 * entries from scene data, Awake builds a picture and perhaps words for each and turns the entry
 * into a SplashData, and Start hands these to a SplashSystem. That system runs as a chain of tween
 * callbacks: FadeIn ends in FadeOut, FadeOut ends in PlayNext, and PlayNext starts the next FadeIn
 * or finishes. PlayNext alone advances _splashIndex, and two flags let the finish and the scene
 * load happen once.
 */
#include "ui/menu/SplashController.hpp"

#include <memory>

#include "core/utils/PlatformUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/scene/Value.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiTweens.hpp"
#include "ui/menu/MenuWidgets.hpp"

namespace ui = engine::ui;

namespace Hob::UI {

namespace {
/// The picture's words fade with it.
void SetAlphaWithWords(ui::Image& image, float a) {
    image.SetAlpha(a);
    std::vector<ui::Text*> words;
    image.gameObject()->GetComponentsInChildren(words, true);
    for (ui::Text* t : words) t->SetAlpha(a);
}
// Returns the picture's tween alone, so an ease or a completion callback chained on it by the
// caller does not reach the words. Those get the same target and length here, and their own
// SetUpdate(true) to run on the same clock.
engine::Tween FadeWithWords(ui::Image& image, float a, float secs) {
    std::vector<ui::Text*> words;
    image.gameObject()->GetComponentsInChildren(words, true);
    for (ui::Text* t : words) ui::FadeTo(*t, a, secs).SetUpdate(true);
    return ui::FadeTo(image, a, secs);
}
}  // namespace

SplashSystem::SplashSystem(SplashSystemConfig config, std::function<void()> onSplashFinished)
    : _config(std::move(config)), _onSplashFinishedListener(std::move(onSplashFinished)) {}

void SplashSystem::Play() {
    for (SplashData& d : _config.SplashDatas)
        if (ui::Image* i = d.Image.Get()) {
            // Cleared before the object is hidden, so that FadeIn, which only switches it on,
            // starts from a transparent picture.
            SetAlphaWithWords(*i, 0.f);
            i->gameObject()->SetActive(false);
        }
    // FadeIn indexes the list without a range check, so an empty list has to end here.
    if (_config.SplashDatas.empty()) {
        Log.Error("The splash has no images: going straight on");
        FinishedAll();
        return;
    }
    FadeIn();
}

void SplashSystem::FadeIn() {
    SplashData& d = _config.SplashDatas[static_cast<size_t>(_splashIndex)];
    ui::Image* image = d.Image.Get();
    // An entry with no live image costs no time: PlayNext runs at once, and a row of such entries
    // is passed in nested calls until one has an image or the list ends.
    if (!image) {
        Log.Warning("Splash {0} has no image: skipped", _splashIndex);
        PlayNext();
        return;
    }
    image->gameObject()->SetActive(true);
    FadeWithWords(*image, 1.f, d.InSecs).SetEase(d.EaseFcnIn).SetUpdate(true).OnComplete([this] { FadeOut(); });
}

// Runs as soon as the fade-in completes; the time a picture stays up is the delay on these tweens.
// With the default timings a splash takes 0.5 + 1 + 0.5 = 2 seconds.
void SplashSystem::FadeOut() {
    SplashData& d = _config.SplashDatas[static_cast<size_t>(_splashIndex)];
    ui::Image* image = d.Image.Get();
    if (!image) {
        PlayNext();
        return;
    }
    std::vector<ui::Text*> words;
    image->gameObject()->GetComponentsInChildren(words, true);
    // The words wait the same delay as the picture, which FadeWithWords could not give them since
    // it sets none on its text fades.
    for (ui::Text* t : words) ui::FadeTo(*t, 0.f, d.OutSecs).SetDelay(d.DelayToFadeOut).SetUpdate(true);
    ui::FadeTo(*image, 0.f, d.OutSecs)
        .SetDelay(d.DelayToFadeOut)
        .SetEase(d.EaseFcnOut)
        .SetUpdate(true)
        .OnComplete([this] { PlayNext(); });
}

// Hides the entry still at _splashIndex before moving on. With three entries the index goes 0, 1,
// 2 and then 3, which calls FinishedAll and stays as the value of index().
void SplashSystem::PlayNext() {
    if (ui::Image* i = _config.SplashDatas[static_cast<size_t>(_splashIndex)].Image.Get())
        i->gameObject()->SetActive(false);
    ++_splashIndex;
    if (_splashIndex < static_cast<int>(_config.SplashDatas.size()))
        FadeIn();
    else
        FinishedAll();
}

void SplashSystem::FinishedAll() {
    if (_finished) return;
    // Set before the listener runs, so a call back into FinishedAll from there returns at once.
    _finished = true;
    if (_onSplashFinishedListener) _onSplashFinishedListener();
}

}  // namespace Hob::UI

namespace Gloom {

void SplashController::Register() {
    engine::ComponentRegistry::Get().Register<SplashController>("SplashController").Custom(
        "splashes", "Splash[]",
        [](SplashController& c, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
            if (!v.IsArray()) return engine::Error{"", "expected an array of splash entries"};
            // A load replaces the list rather than adding to it. An error further on returns with
            // the entries read so far left in place.
            c.splashes.clear();
            for (const engine::Value& e : v.items()) {
                if (!e.IsObject()) return engine::Error{"", "a splash entry must be an object"};
                AuthoredSplash s;
                // A key that is absent or not a string leaves the default, with no error; the
                // number and ease readers below refuse a wrong type.
                auto str = [&](const char* key, std::string& out) {
                    if (const engine::Value* f = e.Find(key); f && f->IsString()) out = f->AsString();
                };
                auto num = [&](const char* key, float& out) -> engine::Result<void> {
                    const engine::Value* f = e.Find(key);
                    if (!f) return {};
                    if (!f->IsNumber() || f->AsNumber() < 0)
                        return engine::Error{"", std::string("\"") + key + "\" must be a number of seconds, 0 or more"};
                    out = static_cast<float>(f->AsNumber());
                    return {};
                };
                auto ease = [&](const char* key, engine::Ease& out) -> engine::Result<void> {
                    const engine::Value* f = e.Find(key);
                    if (!f) return {};
                    if (!f->IsString() || !engine::ParseEase(f->AsString().c_str(), out))
                        return engine::Error{"", std::string("\"") + key + "\" is not an ease name"};
                    return {};
                };
                if (const engine::Value* f = e.Find("size")) {
                    const auto& xy = f->items();
                    if (!f->IsArray() || xy.size() != 2 || !xy[0].IsNumber() || !xy[1].IsNumber() ||
                        xy[0].AsNumber() <= 0 || xy[1].AsNumber() <= 0)
                        return engine::Error{"", "\"size\" must be [width, height] in canvas units, both above 0"};
                    s.size = {static_cast<float>(xy[0].AsNumber()), static_cast<float>(xy[1].AsNumber())};
                }
                if (const engine::Value* f = e.Find("textY")) {
                    if (!f->IsNumber()) return engine::Error{"", "\"textY\" must be a number (canvas units)"};
                    s.textY = static_cast<float>(f->AsNumber());
                }
                str("sprite", s.sprite);
                str("text", s.text);
                // All five readers run before the first result is looked at; the error returned is
                // the first in this order.
                for (auto r : {num("inSecs", s.inSecs), num("delay", s.delay), num("outSecs", s.outSecs),
                               ease("easeIn", s.easeIn), ease("easeOut", s.easeOut)})
                    if (!r) return r;
                c.splashes.push_back(std::move(s));
            }
            return {};
        });
}

void SplashController::Awake() {
    if (!GetComponent<ui::RectTransform>()) gameObject()->AddComponent<ui::RectTransform>();
    if (!GetComponent<ui::Canvas>()) gameObject()->AddComponent<ui::Canvas>();
    auto* back = MenuWidgets::Stretch(gameObject(), "SplashBackground")->gameObject()->AddComponent<ui::Image>();
    back->color = {0.f, 0.f, 0.f, 1.f};
    int n = 0;
    for (const AuthoredSplash& a : splashes) {
        ui::RectTransform* rt =
            MenuWidgets::Element(gameObject(), "Splash" + std::to_string(n++), {}, a.size);
        auto* image = rt->gameObject()->AddComponent<ui::Image>();
        if (a.sprite.empty())
            image->color = {0.f, 0.f, 0.f, 1.f};
        else
            image->sprite = a.sprite;
        if (!a.text.empty()) {
            ui::Text* t = MenuWidgets::Label(rt->gameObject(), "Words", {0.f, a.textY}, {a.size.x - 40.f, 110.f},
                                             48, MenuWidgets::kInk);
            t->SetText(a.text);
        }
        Hob::UI::SplashData d;
        d.InSecs = a.inSecs;
        d.EaseFcnIn = a.easeIn;
        d.DelayToFadeOut = a.delay;
        d.OutSecs = a.outSecs;
        d.EaseFcnOut = a.easeOut;
        d.Image = image;
        SplashSystemConfig.SplashDatas.push_back(d);
    }
}

void SplashController::Start() {
    // With the engine's own splash on, no SplashSystem is made, so splashSystem() stays null and
    // the menu load starts at once.
    if (Hob::PlataformUtils::PlatformUtils::EngineSplashScreenEnabled()) {
        OnSplashFinished();
        return;
    }
    _splashSystem = std::make_unique<Hob::UI::SplashSystem>(SplashSystemConfig, [this] { OnSplashFinished(); });
    _splashSystem->Play();
}

void SplashController::OnSplashFinished() {
    // The menu is loaded once the last picture has gone, replacing this scene.
    if (_loading) return;
    _loading = true;
    engine::SceneManager::Get().LoadSceneAsync(SceneToLoad, engine::LoadSceneMode::Single);
}

}  // namespace Gloom
