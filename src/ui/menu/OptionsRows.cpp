/*
 * Ties the rows of an options screen to the stored settings, in both directions. When a row is
 * enabled it reads the stored value and shows it on its slider, toggle or carousel; when the
 * player changes the control, a listener passes the new value to the setting. The base handlers
 * own this flow, and the derived ones supply the matching read and write pair, plus the range for
 * the time sliders. Toggle and language changes also flush the preference store at once, while the
 * slider handlers make no flush call of their own.
 */
#include "ui/menu/OptionsRows.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/input/Vibration.hpp"
#include "engine/object/GameObject.hpp"
#include "leaderboard/Assists.hpp"
#include "leaderboard/Ghost.hpp"
#include "localization/LocalizationManager.hpp"
#include "platform/GameServiceClient.hpp"

// ---- Volumes -----------------------------------------------------------------

void BaseVolumeSliderHandler::OnEnable() {
    if (engine::ui::Slider* s = mainSlider.Get()) {
        volume = StoredVolume();
        // Set without notifying, so that showing the stored volume does not come back through
        // ValueChangeCheck as a change by the player.
        s->SetValueWithoutNotify(volume);
    }
}

void BaseVolumeSliderHandler::Start() {
    if (engine::ui::Slider* s = mainSlider.Get())
        _changed = s->onValueChanged.Connect([this](float) { ValueChangeCheck(); });
}

void BaseVolumeSliderHandler::ValueChangeCheck() {
    // If the slider is gone, the last known volume is stored again.
    if (engine::ui::Slider* s = mainSlider.Get()) volume = s->value();
    StoreVolume(volume);
}

float MusicVolumeSliderHandler::StoredVolume() const { return GameSettings::InternalMusicVolume(); }
void MusicVolumeSliderHandler::StoreVolume(float v) { GameSettings::SetInternalMusicVolume(v); }
float SFXVolumeSliderHandler::StoredVolume() const { return GameSettings::InternalSfxVolume(); }
void SFXVolumeSliderHandler::StoreVolume(float v) { GameSettings::SetInternalSfxVolume(v); }

// ---- Toggles -----------------------------------------------------------------

void BaseToggleHandler::Awake() { Listen(); }

// Runs from both Awake and OnEnable. The check on the connection keeps it to one listener, and a
// toggle that is still missing is tried again on the next enable.
void BaseToggleHandler::Listen() {
    if (_changed) return;
    if (engine::ui::Toggle* t = Toggle.Get())
        _changed = t->onValueChanged.Connect([this](bool) { OnChangeValue(); });
}

void BaseToggleHandler::OnEnable() {
    Listen();  // a row made in code gets its toggle after its creation
    // A notifying set would run OnChangeValue, which stores and flushes, and for the vibration row
    // also fires the haptic pulse.
    if (engine::ui::Toggle* t = Toggle.Get()) t->SetIsOnWithoutNotify(Stored());
    ShowState();
}

void BaseToggleHandler::OnChangeValue() {
    if (engine::ui::Toggle* t = Toggle.Get()) Store(t->isOn());
    // On disk at once: a game killed right after the switch keeps it.
    if (Prefs::HasStore()) Prefs::Store().Flush();
    ShowState();
}

void BaseToggleHandler::ShowState() {
    engine::ui::Toggle* t = Toggle.Get();
    // A missing toggle shows the off sprite.
    if (engine::ui::Image* i = image.Get()) i->sprite = t && t->isOn() ? onImage : offImage;
}

bool FullscreenToggleHandler::Stored() const { return GameSettings::Fullscreen(); }
void FullscreenToggleHandler::Store(bool on) { GameSettings::SetFullscreen(on); }
// The setting is a number, and any positive value reads as on. Switching on writes 1, so a stored
// 2 shows as on but becomes 1 after being switched off and on again.
bool VsyncToggleHandler::Stored() const { return GameSettings::Vsync() > 0; }
void VsyncToggleHandler::Store(bool on) { GameSettings::SetVsync(on ? 1 : 0); }
bool ThumbControlToggleHandler::Stored() const { return GameSettings::ThumbControl(); }
void ThumbControlToggleHandler::Store(bool on) { GameSettings::SetThumbControl(on); }
bool VibrationToggleHandler::Stored() const { return GameSettings::TouchVibration(); }
void VibrationToggleHandler::Store(bool on) {
    GameSettings::SetTouchVibration(on);
    // Pulses only when switched on, after the setting is stored, so the player feels the effect of
    // the choice.
    if (on) engine::Vibration::Haptic(engine::HapticType::ImpactHeavy);
}
bool AnalyticsToggleHandler::Stored() const { return AnalyticsSdk::OptedIn(); }
void AnalyticsToggleHandler::Store(bool on) { AnalyticsSdk::SetOptIn(on); }

// Without a preference store the ghost reads as off, and Store does nothing.
bool GhostToggleHandler::Stored() const { return Prefs::HasStore() && leaderboard::GhostEnabled(Prefs::Store()); }
void GhostToggleHandler::Store(bool on) {
    if (Prefs::HasStore()) leaderboard::SetGhostEnabled(Prefs::Store(), on);
}
bool JetpackToggleHandler::Stored() const { return leaderboard::CurrentAssists().jetpackToggle; }
void JetpackToggleHandler::Store(bool on) {
    if (Prefs::HasStore()) leaderboard::SetJetpackToggle(Prefs::Store(), on);
}

// ---- Assist times ------------------------------------------------------------

float BaseAssistSliderHandler::SliderValue(float seconds) const {
    // Maps a time to the slider's 0 to 1 range: with limits 0.1 and 0.3, 0.15 s gives 0.05 / 0.2 =
    // 0.25. An empty or reversed range gives 0 instead of dividing by zero, and times outside the
    // limits stop at the ends.
    if (highest <= lowest) return 0.f;
    return std::clamp((seconds - lowest) / (highest - lowest), 0.f, 1.f);
}

std::string BaseAssistSliderHandler::Describe(float sliderValue) const {
    char b[32];
    // Two decimals are for display only; the stored time keeps whole milliseconds.
    std::snprintf(b, sizeof(b), "%.2f s", static_cast<double>(Seconds(sliderValue)));
    return b;
}

void BaseAssistSliderHandler::OnEnable() {
    if (engine::ui::Slider* s = mainSlider.Get()) s->SetValueWithoutNotify(SliderValue(StoredSeconds()));
}

void BaseAssistSliderHandler::Start() {
    if (engine::ui::Slider* s = mainSlider.Get())
        _changed = s->onValueChanged.Connect([this](float v) {
            // Whole milliseconds: a keyboard step lands on 0.175 s, not on 0.17499.
            StoreSeconds(std::round(Seconds(v) * 1000.f) / 1000.f);
        });
}

// The limits are set on construction because OnEnable already needs them to place the stored time
// on the slider.
DoubleTapWindowSliderHandler::DoubleTapWindowSliderHandler() {
    lowest = leaderboard::kMinDoubleTapWindow;
    highest = leaderboard::kMaxDoubleTapWindow;
}
float DoubleTapWindowSliderHandler::StoredSeconds() const { return leaderboard::CurrentAssists().doubleTapWindow; }
void DoubleTapWindowSliderHandler::StoreSeconds(float s) {
    if (Prefs::HasStore()) leaderboard::SetDoubleTapWindow(Prefs::Store(), s);
}

JetpackGraceSliderHandler::JetpackGraceSliderHandler() {
    lowest = 0.f;
    highest = leaderboard::kMaxJetpackGrace;
}
float JetpackGraceSliderHandler::StoredSeconds() const { return leaderboard::CurrentAssists().jetpackGrace; }
void JetpackGraceSliderHandler::StoreSeconds(float s) {
    if (Prefs::HasStore()) leaderboard::SetJetpackGrace(Prefs::Store(), s);
}

// ---- Language ----------------------------------------------------------------

const char* LanguageOneItemCarouselHandler::DisplayName(const std::string& value) {
    // Each language is written in its own script, so players can recognise theirs whatever
    // language is active.
    static const struct {
        const char* value;
        const char* name;
    } names[] = {{"english", "English"},   {"portuguese", "Português"}, {"japanese", "日本語"},
                 {"chinese", "中文"},       {"korean", "한국어"},         {"german", "Deutsch"},
                 {"russian", "Русский"},    {"italian", "Italiano"},    {"french", "Français"},
                 {"spanish", "Español"}};
    for (const auto& n : names)
        if (value == n.value) return n.name;
    return "";
}

void LanguageOneItemCarouselHandler::OnEnable() {
    if (!Carousel) Carousel = GetComponent<OneItemCarousel>();
    OneItemCarousel* c = Carousel.Get();
    if (!c) return;
    LocalizationManager* lm = LocalizationManager::Existing();
    const std::vector<std::string> names = LocalizationManager::GetLanguageNames();
    const std::string current = lm ? lm->Language() : std::string("english");
    // Stays at -1 when the current language is not in the list, and Setup receives that value.
    int start = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == current) {
            start = static_cast<int>(i);
            break;
        }
    c->Setup(names, start);
    ShowName();
    // Connected after Setup, so a change raised while the list is being filled cannot set the
    // language.
    _changed = c->OnValueChanged.Connect([this](const std::string& v) { OnChangeValue(v); });
}

// Pairs with the connection made in OnEnable, so that reopening the screen does not add a second
// listener.
void LanguageOneItemCarouselHandler::OnDisable() { _changed.Disconnect(); }

void LanguageOneItemCarouselHandler::OnChangeValue(const std::string& value) {
    if (LocalizationManager* lm = LocalizationManager::Existing()) lm->SetLanguage(value);
    // The flush follows SetLanguage so that it covers anything the change wrote to the store.
    if (Prefs::HasStore()) Prefs::Store().Flush();
    ShowName();
}

void LanguageOneItemCarouselHandler::ShowName() {
    OneItemCarousel* c = Carousel.Get();
    if (!c) return;
    if (engine::ui::Text* t = c->CurrentText.Get()) {
        const char* name = DisplayName(c->CurrentValue());
        // A value without a display name leaves the carousel's text as it is.
        if (*name) t->SetText(name);
    }
}
