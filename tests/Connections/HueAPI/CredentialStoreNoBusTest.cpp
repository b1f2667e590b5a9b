#include "Connections/HueAPI/CredentialStore.h"

#include "support/AwaitTask.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// With no D-Bus session there is no Secret Service: every operation gives its own text and nothing
// falls back to a plain file.
TEST(CredentialStoreWithoutSessionBus, GivesItsErrorTextsAndWritesNoFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Point every place a plaintext fallback could write into the temporary directory, and the bus at
    // a socket that does not exist.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");

    const HueCredentials credentials{QStringLiteral("192.168.1.20"), QStringLiteral("001788fffe23bfc2"),
                                     QStringLiteral("app-key"), QStringLiteral("0123456789abcdef0123456789abcdef")};

    const auto saved = awaitTask(CredentialStore::save(credentials)).value();
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().description().startsWith("Couldn't save the Hue connection in keyring ("))
        << saved.error().description().toStdString();

    const auto loaded = awaitTask(CredentialStore::load()).value();
    ASSERT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error().description().startsWith("Couldn't read the saved Hue connection from keyring ("))
        << loaded.error().description().toStdString();

    const auto removed = awaitTask(CredentialStore::remove()).value();
    ASSERT_FALSE(removed.ok());
    EXPECT_TRUE(removed.error().description().startsWith("Couldn't remove the Hue keyring item ("))
        << removed.error().description().toStdString();

    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "something was written in the clear";
}
