#pragma once
// The store-service handler for the PC store: starts the store's SDK with
// the game id (from "PARLOR_GAME_ID" when it holds a 32-bit unsigned number,
// otherwise the default), lets it process its events each frame and logs
// them, with every token or credential redacted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/log/HobLog.hpp"
#include "platform/PlatformHandlers.hpp"

class ParlorPlatformService : public IPlatformServiceHandler {
public:
    static inline const Hob::LogSystem::HobLog<ParlorPlatformService> Log{};
    static constexpr uint32_t DefaultGameId = 1000001;
    static constexpr const char* GameIdVariable = "PARLOR_GAME_ID";
    /// The running service (set by Init).
    static inline ParlorPlatformService* instance = nullptr;

    uint32_t gameId = DefaultGameId;

    ParlorPlatformService() = default;
    ~ParlorPlatformService() override;

    void Init() override;
    void RunUpdate() override;
    void HandleParlorEvent(const std::string& name, const std::string& payload);
    static void OnParlorEvent(const std::string& name, const std::string& payload);

    /// The game id a variable's text gives: a plain decimal number that fits
    /// 32 bits unsigned (no sign, no spaces, no other characters); none otherwise.
    static std::optional<uint32_t> ParseGameId(std::string_view text);
};
