#pragma once
// The row handlers of the options screen. Each sits on its row, loads the
// row's widget from the stored setting every time the row is shown, and
// writes the setting on every change the player makes.
//
// Loading never writes: the widget is set without notifying, so showing
// the screen leaves every stored value as it is (a vertical-sync count of
// 2, which the toggle shows as on, stays 2; a volume is read on every
// enable and not written back). Only a change by the player reaches the
// setting, and every change is on disk at once (a game killed right after
// a switch keeps it; the volumes' own setters flush).

#include <string>

#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "ui/OneItemCarousel.hpp"

/// A volume slider (0..1, the internal level of the setting).
class BaseVolumeSliderHandler : public engine::Component {
public:
    engine::Handle<engine::ui::Slider> mainSlider;
    float volume = 1.f;  ///< the last value read from the slider

    /// The slider's value went to the setting (the player moved it).
    virtual void ValueChangeCheck();

    void OnEnable() override;
    void Start() override;

protected:
    virtual float StoredVolume() const = 0;
    virtual void StoreVolume(float v) = 0;

private:
    engine::Connection _changed;
};

class MusicVolumeSliderHandler : public BaseVolumeSliderHandler {
protected:
    float StoredVolume() const override;
    void StoreVolume(float v) override;
};

class SFXVolumeSliderHandler : public BaseVolumeSliderHandler {
protected:
    float StoredVolume() const override;
    void StoreVolume(float v) override;
};

/// An on/off row: the toggle, and the sprites its image shows for each state.
class BaseToggleHandler : public engine::Component {
public:
    engine::Handle<engine::ui::Toggle> Toggle;
    engine::Handle<engine::ui::Image> image;  ///< the switch drawn for the state
    std::string onImage = "ui_toggle_on";
    std::string offImage = "ui_toggle_off";

    /// Writes the toggle's state to the setting, then shows its sprite.
    virtual void OnChangeValue();

    void Awake() override;
    void OnEnable() override;

protected:
    virtual bool Stored() const = 0;
    virtual void Store(bool on) = 0;
    void ShowState();

private:
    void Listen();
    engine::Connection _changed;
};

class FullscreenToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// On while the stored count is above 0; switching it writes 1 or 0.
class VsyncToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

class ThumbControlToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// Switching vibration on buzzes once (heavy), as feedback; showing the row
/// never does.
class VibrationToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// The analytics opt-in ("AnalyticsOptIn"); off unless the player says so.
class AnalyticsToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// The best run's ghost ("GhostEnabled"); off unless the player says so.
class GhostToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// The jetpack's toggle mode (an assist; off by default).
class JetpackToggleHandler : public BaseToggleHandler {
protected:
    bool Stored() const override;
    void Store(bool on) override;
};

/// An assist's time on a slider: the slider runs 0..1 (a keyboard step of
/// 0.1 is a tenth of the range) over `lowest`..`highest` seconds.
class BaseAssistSliderHandler : public engine::Component {
public:
    engine::Handle<engine::ui::Slider> mainSlider;
    float lowest = 0.f, highest = 1.f;

    /// The seconds a slider value stands for, and back.
    float Seconds(float sliderValue) const { return lowest + sliderValue * (highest - lowest); }
    float SliderValue(float seconds) const;
    /// "0.25 s": what the row shows for a slider value.
    std::string Describe(float sliderValue) const;

    void OnEnable() override;
    void Start() override;

protected:
    virtual float StoredSeconds() const = 0;
    virtual void StoreSeconds(float s) = 0;

private:
    engine::Connection _changed;
};

/// The double-tap window of the dash, 0.15 to 0.40 s.
class DoubleTapWindowSliderHandler : public BaseAssistSliderHandler {
public:
    DoubleTapWindowSliderHandler();

protected:
    float StoredSeconds() const override;
    void StoreSeconds(float s) override;
};

/// The time both buttons must be held before the jetpack fires, 0 to 0.30 s.
class JetpackGraceSliderHandler : public BaseAssistSliderHandler {
public:
    JetpackGraceSliderHandler();

protected:
    float StoredSeconds() const override;
    void StoreSeconds(float s) override;
};

/// The language picker: the ten languages in enumeration order, the current
/// one selected; a change sets the language (stored, every text redrawn).
class LanguageOneItemCarouselHandler : public engine::Component {
public:
    engine::Handle<OneItemCarousel> Carousel;

    void OnChangeValue(const std::string& value);
    /// A language's own name for the carousel ("français" for "french").
    static const char* DisplayName(const std::string& value);

    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowName();
    engine::Connection _changed;
};
