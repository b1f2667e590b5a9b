#include "FuzzCheck.h"

// The readers of the Bridge's pairing, area and error replies are private to the client; this target
// builds the client's source in to reach them, in place of the library's copy.
#include "Connections/HueAPI/HueAPI.cpp"

// The Bridge's small replies, chosen by the first byte: the pairing reply, the area creation reply, the
// area lookup reply, an error body with its status, the application id header, and the stored pairing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t reader = input.byte();
    const QByteArrayView rest = input.rest();
    const QByteArray bytes = QByteArray::fromRawData(rest.data(), rest.size());
    const QString host = QStringLiteral("192.168.1.20");
    const QString bridgeID = QStringLiteral("001788fffe4b1c2d");

    switch (reader % 6) {
    case 0: { // the pairing reply; the Bridge ID of the connection may be unknown
        const std::optional<QString> seen = (reader & 0x80) ? std::nullopt : std::optional(bridgeID);
        const Result<HueCredentials> paired = pairedCredentials(bytes, host, seen);
        if (paired) {
            FUZZ_CHECK(seen && paired->bridgeID == *seen && paired->host == host);
            FUZZ_CHECK(isPlausible(*paired)); // so it can be used, stored and read back
            FUZZ_CHECK(HueCredentials::fromJson(paired->toJson()).value() == *paired);
        } else {
            FUZZ_CHECK(!paired.error().description().trimmed().isEmpty());
        }
        break;
    }
    case 1: { // the area creation reply
        const Result<QString> created = createdID(bytes);
        if (!created)
            FUZZ_CHECK(!created.error().description().trimmed().isEmpty());
        break;
    }
    case 2: { // the area lookup reply, read as entertainmentArea() reads it
        const HueReadResult<HueInventory::Decoded> decoded = HueInventory::decode(bytes);
        if (decoded) {
            for (const HueResource& area : decoded->inventory.areas())
                FUZZ_CHECK(area.type == QLatin1String("entertainment_configuration"));
            if (!decoded->errors.isEmpty())
                FUZZ_CHECK(!refusal(decoded->errors).description().trimmed().isEmpty());
        }
        break;
    }
    case 3: { // an error body with a status that is not 2xx
        HueResponse response;
        response.status = 300 + (reader >> 3) * 10 + (reader & 0x4 ? 3 : 0); // 403 among them
        response.body = bytes;
        const AppError failure = statusFailure(response);
        FUZZ_CHECK(!failure.description().trimmed().isEmpty());
        break;
    }
    case 4: { // the application id header
        HueResponse response;
        response.status = 200;
        response.headers.append({QByteArrayLiteral("hue-application-id"), bytes});
        const Result<QString> id = HueAPI::applicationID(response);
        if (id) {
            FUZZ_CHECK(HueAPI::isResourceID(*id) && *id == id->toLower());
        }
        break;
    }
    case 5: { // the pairing as stored in the keyring
        const Result<HueCredentials> stored = HueCredentials::fromJson(bytes);
        if (stored)
            FUZZ_CHECK(HueCredentials::fromJson(stored->toJson()).value() == *stored);
        break;
    }
    }
    return 0;
}
