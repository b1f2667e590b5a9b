#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of a launch: "--demo", "--setup" or "--setup=<item>", and
// "--demo-script=<script>" (which counts only together with "--demo"). Other arguments are left alone:
// Qt and the desktop may pass their own.
struct LaunchArguments {
    bool demo = false;                 // "--demo", exactly
    bool setup = false;                // open on the setup screen
    std::optional<QString> setupItem;  // "bike", "bridge" or "lamps" from the first setup argument
    std::optional<QString> demoScript; // the text after the first "--demo-script=", with "--demo" only

    friend bool operator==(const LaunchArguments&, const LaunchArguments&) = default;

    // Reads the arguments as QCoreApplication::arguments() gives them: the first, the program itself,
    // is skipped. A setup argument is "--setup" alone or "--setup=" and a text; only the first counts,
    // and a text that names no setup item leaves the focus alone.
    static LaunchArguments scan(const QStringList& arguments);
};
