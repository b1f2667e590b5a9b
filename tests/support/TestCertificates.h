#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Certificates made at test time with the openssl command, in a temporary folder of their own, so
// nothing in the repository can expire. Each Bridge identity is an EC P-256 key with a leaf that names
// its Bridge ID as its subject common name and has no subjectAltName, as a real Bridge's does.
//
//   auto certificates = TestCertificates::make();   // fails the test and yields null when openssl fails
//   FakeHueBridge bridge(certificates->bridge);
//   HueAPI::create(clock, "127.0.0.1", {}, {}, bridge.port(), QList{certificates->root});
class TestCertificates {
public:
    // A certificate chain (leaf first) with the leaf's private key: what a TLS server presents.
    struct Identity {
        QList<QSslCertificate> chain;
        QSslKey key;
    };
    enum class Issuer { testRoot, rogueRoot };

    static constexpr const char* bridgeID = "001788FFFE23BFC2";      // upper case, as a Bridge writes it
    static constexpr const char* otherBridgeID = "001788FFFE4A7C01"; // a second Bridge of the same maker

    // Makes the two roots and the identities below. Null (with a test failure) when openssl fails.
    static std::unique_ptr<TestCertificates> make();

    // Another identity: a leaf with the given common name under one of the two roots, with a
    // subjectAltName (such as "IP:127.0.0.1") only when one is given.
    Identity issue(const QString& commonName, Issuer issuer = Issuer::testRoot, const QString& subjectAltName = {});

    QSslCertificate root;      // stands in for the Hue roots: the client trusts it
    QSslCertificate rogueRoot; // trusted by nobody
    Identity bridge;           // CN bridgeID, under the test root
    Identity otherBridge;      // CN otherBridgeID, under the test root
    Identity rogueBridge;      // CN bridgeID, under the rogue root
    Identity notABridge;       // CN "hue-bridge.local", under the test root

private:
    TestCertificates() = default;
    bool run(const QStringList& arguments);
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    int m_serial = 1;
};
