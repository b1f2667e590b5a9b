#pragma once

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Where updates come from and the key that signs them, read from the information dictionary. Every
// check runs on the raw text before anything is parsed: QUrl lower-cases the scheme and drops blanks,
// and Qt's base64 decoder takes text without its padding.
struct UpdateConfiguration {
    static constexpr const char* feedAddressKey = "UpdateFeedAddress";
    static constexpr const char* publicKeyKey = "UpdatePublicKey";
    static constexpr qsizetype publicKeySize = 32;

    QUrl feed;            // an "https" address with a host and no user or password
    QByteArray publicKey; // the Ed25519 public key, 32 bytes

    // Absent unless the feed address is a text that begins with "https://" exactly, holds no blank or
    // control character, parses strictly, has a host and no user information (not even an empty "@"),
    // and the key is a text of padded standard base64 of exactly 32 bytes.
    static std::optional<UpdateConfiguration> read(const QVariantMap& information);

    // The same address checks, for any "https" address the program is asked to fetch.
    static std::optional<QUrl> httpsAddress(const QString& text);
};
