#pragma once
// The platform handler: sets up analytics and the game-service client, and
// answers the device language. On desktop builds the device language is the
// desktop locale (LC_ALL, then LC_MESSAGES, then LANG).

#include <string>
#include <string_view>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "platform/PlatformHandlers.hpp"

class MobilePlatform : public engine::Component, public IPlatformHandler {
public:
    static inline const Hob::LogSystem::HobLog<MobilePlatform> Log{};
    /// The analytics SDK's application key (20 upper-case letters and digits).
    std::string analyticsAppKey = "GLOOMVAULT0ANALYTIC5";


    void Init() override;
    /// Not provided by this handler; nothing calls it.
    bool IsReady() override;
    void RunUpdate() override {}
    Localization GetSystemLanguage() override;
    void Vibrate() override {}
    void StopVibrate() override {}
    void DeInit() override {}

    /// The device language's name in the engine's system-language list
    /// ("English", "Portuguese", "ChineseSimplified", "Unknown" ...) for a
    /// POSIX locale such as "pt_BR.UTF-8".
    static std::string SystemLanguageFromLocale(std::string_view locale);
    /// The desktop locale's device language name.
    static std::string DeviceLanguage();
    /// The interface language for a device language name.
    static Localization LocalizationForSystemLanguage(const std::string& systemLanguage);
};
