/*
 * Fills the Hue back-ends with keyring-backed calls, leaving the client options and stream port at
 * their defaults.
 */
#include "App/AppServices.h"

#include "Connections/HueAPI/CredentialStore.h"

AppServices::Hue AppServices::Hue::standard(Clock& clock)
{
    Hue hue;
    // Holds the clock by reference, so it must outlive this callable.
    hue.loadSaved = [&clock](std::optional<QString> expectedBridgeID, CancelToken cancel) {
        return HueReconnector::loadSavedConnection(clock, std::move(expectedBridgeID), std::move(cancel));
    };
    hue.saveCredentials = [](HueCredentials credentials) { return CredentialStore::save(std::move(credentials)); };
    hue.removeCredentials = [] { return CredentialStore::remove(); };
    return hue;
}
