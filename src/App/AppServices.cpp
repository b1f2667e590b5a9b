#include "App/AppServices.h"

#include "Connections/HueAPI/CredentialStore.h"

AppServices::Hue AppServices::Hue::standard(Clock& clock)
{
    Hue hue;
    hue.loadSaved = [&clock](std::optional<QString> expectedBridgeID, CancelToken cancel) {
        return HueReconnector::loadSavedConnection(clock, std::move(expectedBridgeID), std::move(cancel));
    };
    hue.saveCredentials = [](HueCredentials credentials) -> QCoro::Task<Result<void>> {
        const Result<void> saved = co_await CredentialStore::save(credentials);
        if (saved)
            co_await CredentialStore::adoptIfNeeded(std::move(credentials));
        co_return saved;
    };
    hue.removeCredentials = [] { return CredentialStore::remove(); };
    return hue;
}
