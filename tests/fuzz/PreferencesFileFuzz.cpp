#include "FuzzCheck.h"

#include "Platform/SettingsPreferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

// The preferences as a later launch reads them back from their file, whatever an editor left in it.
namespace {

bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where the machine has it: every write syncs the file.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/glowmill-fuzz-XXXXXX")
                                    : QDir::temp().filePath(QStringLiteral("glowmill-fuzz-XXXXXX")));
    static qint64 runs = 0;
    // One path for every run, so QSettings' cache of parsed files stays one entry: a new path each
    // run grew it without end. The cache reparses a file whose size or time changed, so each run
    // stamps a time of its own.
    const QString path = folder.filePath(QStringLiteral("glowmill.conf"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
        FUZZ_CHECK(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++runs, Qt::UTC),
                                    QFileDevice::FileModificationTime));
    }
    {
        SettingsPreferences preferences(path);
        const QStringList keys = preferences.settings().allKeys();
        // Every write rewrites and syncs the whole file, ten times the cost of the reading: one input
        // in eight, chosen by its bytes so that a replay takes the same path, writes back its first
        // few keys.
        const bool writesBack = qHash(QByteArrayView(data, size), 0) % 8 == 0;
        const qsizetype writtenBack = writesBack ? 8 : 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString& key = keys[i];
            // QSettings lists some keys of an edited file under a name it cannot find again.
            if (!preferences.contains(key))
                continue;
            const std::optional<QString> text = preferences.string(key);
            const std::optional<bool> flag = preferences.boolean(key);
            const std::optional<qint64> integer = preferences.integer(key);
            const std::optional<double> number = preferences.number(key);
            const std::optional<QStringList> list = preferences.stringList(key);
            const std::optional<QByteArray> bytes = preferences.data(key);
            if (flag || integer || number)
                FUZZ_CHECK(text.has_value());
            if (i >= writtenBack)
                continue;

            // Each value read, written back with its own type, reads back the same.
            if (flag) {
                preferences.setBoolean(key, *flag);
                FUZZ_CHECK(preferences.boolean(key) == flag);
            }
            if (integer) {
                preferences.setInteger(key, *integer);
                FUZZ_CHECK(preferences.integer(key) == integer);
            }
            if (number) {
                preferences.setNumber(key, *number);
                const std::optional<double> again = preferences.number(key);
                FUZZ_CHECK(again && sameNumber(*again, *number));
            }
            if (list) {
                preferences.setStringList(key, *list);
                FUZZ_CHECK(preferences.stringList(key) == list);
            }
            if (bytes) {
                preferences.setData(key, *bytes);
                FUZZ_CHECK(preferences.data(key) == bytes);
            }
            if (text) {
                preferences.setString(key, *text);
                FUZZ_CHECK(preferences.string(key) == text);
            }
        }
    }
    QFile::remove(path);
    // QSettings keeps the last parse of a file after its last user is gone, and drops it only once it
    // has read the file as empty. Kept, it made each run free the previous input's values and keep its
    // own, and libFuzzer ran every input whose values outnumbered the last one's a second time to
    // look for a leak. Dropped, each run starts as a launch does, with nothing read yet.
    {
        const QSettings forget(path, QSettings::IniFormat);
    }
    return 0;
}
