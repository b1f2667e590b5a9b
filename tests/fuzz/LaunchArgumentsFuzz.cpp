#include "FuzzCheck.h"

#include "App/LaunchArguments.h"

// The command line of a launch, as a desktop entry, a script or a user may give it: arguments
// separated by NULs, after the program's own name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    QStringList arguments{QStringLiteral("glowmill")};
    while (!input.empty())
        arguments.append(QString::fromUtf8(input.field('\0')));
    const LaunchArguments scanned = LaunchArguments::scan(arguments);
    if (scanned.setupItem) {
        FUZZ_CHECK(scanned.setup);
        FUZZ_CHECK(*scanned.setupItem == QLatin1String("bike") || *scanned.setupItem == QLatin1String("bridge") ||
                   *scanned.setupItem == QLatin1String("lamps"));
    }
    if (scanned.demoScript)
        FUZZ_CHECK(scanned.demo);
    FUZZ_CHECK(scanned.demo == arguments.mid(1).contains(QStringLiteral("--demo")));
    // The program's own name is never read as an argument.
    QStringList renamed = arguments;
    renamed[0] = QStringLiteral("--demo");
    FUZZ_CHECK(LaunchArguments::scan(renamed) == scanned);
    return 0;
}
