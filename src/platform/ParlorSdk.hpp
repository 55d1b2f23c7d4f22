#pragma once
// The PC store's SDK as the game sees it: a small layer of ours that keeps
// the state a session would have (game id, ready and connected flags, the
// signed-in user), delivers queued events to one listener on Update, and
// logs what it is asked. Nothing here talks to a network.
//
// Event payloads are text ("key=value" pairs or JSON objects). Anything that
// is logged goes through RedactCredentials first, so tokens, secrets and
// passwords never reach a log.

#include <cstdint>
#include <string>
#include <string_view>

namespace ParlorSdk {

using EventListener = void (*)(const std::string& name, const std::string& payload);

/// Starts a session for `gameId`; `secret` may be empty. Answers false when a
/// session is already running.
bool Init(uint32_t gameId, const std::string& secret);
void SetEventListener(EventListener listener);
/// Delivers the queued events to the listener, oldest first.
void Update();
bool IsReady();
bool IsConnected();
void Shutdown();
bool IsRunning();
uint32_t GameId();

std::string UserName();
std::string UserId();
/// The game authentication token of the signed-in user (never logged).
std::string GameAuthToken();

/// Queues an event as the store's client would send it. A "user" event sets
/// the user from its payload members "name", "id" and "token".
void QueueEvent(std::string name, std::string payload);

}  // namespace ParlorSdk

/// `payload` with the value of every member whose name speaks of a
/// credential (token, secret, password, passwd, credential, auth, session,
/// ticket, cookie, signature, private key, api key) replaced by
/// "<redacted>", in "key=value" lists and in JSON alike; "Bearer x" becomes
/// "Bearer <redacted>".
std::string RedactCredentials(std::string_view payload);
