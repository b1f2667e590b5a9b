/*
 * Walks the arguments once and gathers what they ask for into one value. The script text is held
 * aside until the end, so "--demo" may come before or after it.
 */
#include "App/LaunchArguments.h"

LaunchArguments LaunchArguments::scan(const QStringList& arguments)
{
    const QString demoFlag = QStringLiteral("--demo");
    const QString setupFlag = QStringLiteral("--setup");
    // The item follows the length of "--setup=", whatever the eighth character is.
    const qsizetype setupItemAt = QStringLiteral("--setup=").size();
    const QString scriptPrefix = QStringLiteral("--demo-script=");

    LaunchArguments launch;
    std::optional<QString> script;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == demoFlag) {
            launch.demo = true;
        } else if (argument.startsWith(setupFlag)) {
            // The first setup argument settles the item even when it names none: "--setup
            // --setup=bike" leaves it unset.
            if (launch.setup)
                continue;
            launch.setup = true;
            // "--setup=bike" leaves "bike"; the bare "--setup" has seven characters, so nothing is
            // left and no item matches.
            const QString item = argument.mid(setupItemAt);
            if (item == QLatin1String("bike") || item == QLatin1String("bridge") || item == QLatin1String("lamps"))
                launch.setupItem = item;
        } else if (argument.startsWith(scriptPrefix) && !script) {
            script = argument.mid(scriptPrefix.size());
        }
    }
    if (launch.demo)
        launch.demoScript = script;
    return launch;
}
