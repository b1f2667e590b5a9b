#pragma once

#include "Connections/HueAPI/HueCredentials.h"
#include "Connections/Result.h"

#include <QCoroTask>

#include <optional>

// The one saved pairing, kept as a Secret Service item of the user's keyring (never in a plain file).
// Every operation runs asynchronously on the calling thread's event loop, so the main thread never
// blocks on the keyring daemon.
namespace CredentialStore {

inline constexpr const char* service = "com.tallowby.glowmill.hue";
inline constexpr const char* key = "bridge";

// Stores the record, replacing any earlier one.
QCoro::Task<Result<void>> save(HueCredentials credentials);

// The stored record; absent when there is none.
QCoro::Task<Result<std::optional<HueCredentials>>> load();

// Deletes the record; a missing record counts as removed.
QCoro::Task<Result<void>> remove();

// Re-saves the record when the program's code-signing owner changed. Linux builds carry no signing
// team, so this never touches the keyring; it never fails.
QCoro::Task<void> adoptIfNeeded(HueCredentials credentials);

} // namespace CredentialStore
