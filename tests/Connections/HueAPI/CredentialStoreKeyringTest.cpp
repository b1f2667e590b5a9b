// Runs against a real gnome-keyring in a private D-Bus session (tests/support/with-keyring).
#include "Connections/HueAPI/CredentialStore.h"

#include <qt6keychain/keychain.h>

#include "support/AwaitTask.h"
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// The values go in by position, so a change in the order of HueCredentials' fields would quietly
// swap strings here.
HueCredentials sampleCredentials()
{
    return {QStringLiteral("192.168.1.20"), QStringLiteral("00e41290957ce8b5"), QStringLiteral("app-key-1"),
            QStringLiteral("0123456789abcdef0123456789abcdef")};
}

// Runs one keychain job under the store's key and blocks until it has finished; the caller then
// reads the error or data from the job.
void runJob(QKeychain::Job& job)
{
    // A QtKeychain job deletes itself after finishing by default. These live on the caller's stack
    // and are read afterwards, so that has to be off.
    job.setAutoDelete(false);
    job.setKey(QString::fromLatin1(CredentialStore::key));
    QCoro::waitFor([](QKeychain::Job& j) -> QCoro::Task<void> {
        // The wait is set up only after start(), so it relies on `finished` coming from the event
        // loop and not from inside start().
        j.start();
        co_await qCoro(&j, &QKeychain::Job::finished);
    }(job));
}

// Writes raw bytes under the store's own service and key, the way a damaged record would look.
void writeRawRecord(const QByteArray& bytes)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(CredentialStore::service));
    job.setBinaryData(bytes);
    runJob(job);
    // ASSERT_EQ returns from this helper only, which is why it has to be void; the failure is
    // still recorded against the running test.
    ASSERT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
}

// Gives an empty array when the read fails and reports no error. Callers compare with a record's
// JSON, so a missing record fails there.
QByteArray readRawRecord()
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(CredentialStore::service));
    runJob(job);
    return job.binaryData();
}

// The attribute sets of every item in the Secret Service's default collection, read over D-Bus
// without QtKeychain, to see where the record really went.
QList<QMap<QString, QString>> secretServiceItems()
{
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    // The default collection is reached through its alias, because its real path depends on the
    // keyring.
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    if (!alias.isValid())
        return {};
    QDBusInterface collection(QStringLiteral("org.freedesktop.secrets"), alias.value().path(),
                              QStringLiteral("org.freedesktop.Secret.Collection"), QDBusConnection::sessionBus());
    QList<QMap<QString, QString>> items;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(collection.property("Items"))) {
        QDBusInterface item(QStringLiteral("org.freedesktop.secrets"), path.path(),
                            QStringLiteral("org.freedesktop.Secret.Item"), QDBusConnection::sessionBus());
        QDBusInterface properties(QStringLiteral("org.freedesktop.secrets"), path.path(),
                                  QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
        // Attributes is a map of strings to strings. Asking the Properties interface directly
        // brings it back as a raw D-Bus argument, which is unpacked below.
        const QDBusMessage reply = properties.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Item"),
                                                   QStringLiteral("Attributes"));
        // An item that cannot be read is left out, so the list may be shorter than the collection.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        // Three layers come off: the reply's argument is a D-Bus variant, that holds a QVariant,
        // and in it sits the still encoded map which qdbus_cast reads.
        const QDBusArgument argument = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        items.append(qdbus_cast<QMap<QString, QString>>(argument));
    }
    return items;
}

class CredentialStoreKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // The suite shares one throwaway keyring: start every test without a record.
        const auto removed = awaitTask(CredentialStore::remove()).value();
        // Removing a record that does not exist must count as success, or the first test could
        // never start. A failure here keeps the test's body from running.
        ASSERT_TRUE(removed.ok()) << removed.error().description().toStdString();
    }
};

} // namespace

TEST_F(CredentialStoreKeyring, NothingSavedLoadsAsAbsentAndRemovesCleanly)
{
    const auto loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_TRUE(loaded.ok()) << loaded.error().description().toStdString();
    // Two separate answers: ok() says that the keyring could be asked, has_value() whether it held
    // a record. No record is not an error.
    EXPECT_FALSE(loaded->has_value());

    // SetUp has already removed everything, so this is a removal with nothing there.
    const auto removed = awaitTask(CredentialStore::remove()).value();
    EXPECT_TRUE(removed.ok());
}

TEST_F(CredentialStoreKeyring, SaveLoadUpdateAndRemove)
{
    const HueCredentials first = sampleCredentials();
    const auto saved = awaitTask(CredentialStore::save(first)).value();
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();

    auto loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_TRUE(loaded.ok()) << loaded.error().description().toStdString();
    ASSERT_TRUE(loaded->has_value());
    // The first star opens the result, the second the optional inside it.
    EXPECT_EQ(**loaded, first);
    // The item holds exactly the record's JSON, and it is a Secret Service item named by our service
    // and key, not a file.
    EXPECT_EQ(readRawRecord(), first.toJson());
    const auto items = secretServiceItems();
    // Exactly one item can be expected only because the keyring is private and emptied before each
    // test.
    ASSERT_EQ(items.size(), 1);
    // Searched among the values, since the attributes' names are QtKeychain's choice and not the
    // store's.
    EXPECT_TRUE(items[0].values().contains(QString::fromLatin1(CredentialStore::service))) << items[0].size();
    EXPECT_TRUE(items[0].values().contains(QString::fromLatin1(CredentialStore::key)));

    HueCredentials second = first;
    second.host = QStringLiteral("10.0.0.7");
    second.applicationKey = QStringLiteral("app-key-2");
    // Saved under the same key, so the load below must find the new host and application key in
    // place of the first record.
    ASSERT_TRUE(awaitTask(CredentialStore::save(second)).value().ok());
    loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, second);

    ASSERT_TRUE(awaitTask(CredentialStore::remove()).value().ok());
    loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->has_value());
}

TEST_F(CredentialStoreKeyring, DamagedRecordGivesTheReadersError)
{
    // Well-formed JSON without an application key, so it gets past the parser and is refused for
    // what it lacks.
    const QByteArray damaged = R"({"host":"192.168.1.20","bridgeID":"001788fffe23bfc2"})";
    writeRawRecord(damaged);

    const auto loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_FALSE(loaded.ok());
    // Compared with the reader's own error for the same bytes, so the test follows its wording and
    // checks only that load() passes it on unchanged.
    EXPECT_EQ(loaded.error(), HueCredentials::fromJson(damaged).error());
}

TEST_F(CredentialStoreKeyring, AdoptingNeverTouchesTheRecord)
{
    const HueCredentials credentials = sampleCredentials();
    ASSERT_TRUE(awaitTask(CredentialStore::save(credentials)).value().ok());
    HueCredentials other = credentials;
    // One differing field is enough for an overwrite to show in the raw bytes.
    other.applicationKey = QStringLiteral("other");
    // Waits for the task to end before the record is read, so a write made anywhere in it would be
    // seen.
    QCoro::waitFor(CredentialStore::adoptIfNeeded(other));
    EXPECT_EQ(readRawRecord(), credentials.toJson());
}
