/*
 * Runs the store SDK's session on behalf of one service object. Init picks the game id, starts the
 * session and registers a static callback, which forwards events to the object held in instance.
 * RunUpdate makes the SDK deliver its queue, and the destructor ends the session.
 */
#include "platform/ParlorPlatformService.hpp"

#include <cstdlib>

#include "platform/ParlorSdk.hpp"

std::optional<uint32_t> ParlorPlatformService::ParseGameId(std::string_view text) {
    // Ten digits cannot overflow the 64-bit sum, so the range test can wait until the end:
    // 4294967295 passes and 4294967296 is refused.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

void ParlorPlatformService::Init() {
    instance = this;
    const char* env = std::getenv(GameIdVariable);
    std::optional<uint32_t> id = env ? ParseGameId(env) : std::nullopt;
    if (id) {
        gameId = *id;
        Log.Debug("Using game ID from environment: {0}", gameId);
    } else {
        gameId = DefaultGameId;
        if (env) Log.Warning("{0} is \"{1}\", not a 32-bit unsigned number", GameIdVariable, RedactCredentials(env));
        Log.Debug("Using default game ID: {0}", gameId);
    }
    ParlorSdk::Init(gameId, "");
    // Registered after ParlorSdk::Init, because starting a session clears the listener.
    ParlorSdk::SetEventListener(&ParlorPlatformService::OnParlorEvent);
}

void ParlorPlatformService::RunUpdate() {
    ParlorSdk::Update();
    (void)ParlorSdk::IsReady();
    (void)ParlorSdk::IsConnected();
}

void ParlorPlatformService::OnParlorEvent(const std::string& name, const std::string& payload) {
    if (instance) instance->HandleParlorEvent(name, payload);
}

void ParlorPlatformService::HandleParlorEvent(const std::string& name, const std::string& payload) {
    Log.Debug("[Event:" + name + "] - " + RedactCredentials(payload));
    if (name == "user") {
        // The SDK stores the user before it calls the listener, so these are the new values.
        Log.Debug("Username: " + ParlorSdk::UserName() + " (" + ParlorSdk::UserId() + ")");
        Log.Debug("Game authentication token updated");
    }
}

ParlorPlatformService::~ParlorPlatformService() {
    // Only the object that last ran Init may end the shared session.
    if (instance == this) {
        Log.Debug("Shutting down the Parlor API");
        ParlorSdk::Shutdown();
        instance = nullptr;
    }
}
