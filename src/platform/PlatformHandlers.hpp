#pragma once
// The per-platform handler interfaces the platform manager owns, and the
// interface language enumeration the platform handler answers with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The supported interface languages (persisted by these names).
enum class Localization : int32_t {
    ENGLISH = 0,
    PORTUGUESE = 1,
    JAPANESE = 2,
    CHINESE = 3,
    KOREAN = 4,
    GERMAN = 5,
    RUSSIAN = 6,
    ITALIAN = 7,
    FRENCH = 8,
    SPANISH = 9,
};

/// "ENGLISH" ... "SPANISH".
const char* LocalizationName(Localization l);
/// The value whose name is exactly `name`, or none.
std::optional<Localization> LocalizationFromName(std::string_view name);

struct IPlatformHandler {
    virtual ~IPlatformHandler() = default;
    virtual void Init() = 0;
    virtual bool IsReady() = 0;
    virtual void RunUpdate() = 0;
    virtual Localization GetSystemLanguage() = 0;
    virtual void Vibrate() = 0;
    virtual void StopVibrate() = 0;
    virtual void DeInit() = 0;
};

struct IPlatformDialogHandler {
    virtual ~IPlatformDialogHandler() = default;
    virtual void RunUpdate() = 0;
    virtual bool IsBusy() = 0;
};

struct SaveData;

/// The platform's save handler (PlatformManager.PlatformSaveLoad): the
/// settings-store one on desktop and phones.
struct IPlatformSaveLoadHandler {
    virtual ~IPlatformSaveLoadHandler() = default;
    /// Saves `data`; `data` none deletes the stored game. `onDone` may be empty.
    virtual void Save(const SaveData* data, std::function<void()> onDone) = 0;
    /// Delivers the stored game (or none) to `onLoaded`: before Load returns
    /// unless the handler is busy.
    virtual void Load(std::function<void(const SaveData*)> onLoaded) = 0;
    virtual bool IsBusy() const = 0;
    /// Once per frame (the platform manager): drives the handler's work.
    virtual void RunUpdate() = 0;
    /// The quit path: every pending save is written before this returns.
    virtual void FinishAllPending() = 0;
};

struct IPlatformServiceHandler {
    virtual ~IPlatformServiceHandler() = default;
    virtual void Init() = 0;
    virtual void RunUpdate() = 0;
};
