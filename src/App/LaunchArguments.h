#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of a launch: "--demo", "--setup" or "--setup=<item>" (any argument that
// begins with "--setup"), and
// "--demo-script=<script>" (which counts only together with "--demo"). Other arguments are left alone:
// Qt and the desktop may pass their own.
struct LaunchArguments {
    bool demo = false;                 // "--demo", exactly
    bool setup = false;                // open on the setup screen
    std::optional<QString> setupItem;  // "bike", "bridge" or "lamps" from the first setup argument
    std::optional<QString> demoScript; // the text after the first "--demo-script=", with "--demo" only

    friend bool operator==(const LaunchArguments&, const LaunchArguments&) = default;

    // Reads the arguments as QCoreApplication::arguments() gives them: the first, the program itself,
    // is skipped. A setup argument is any that begins with "--setup"; only the first counts, its item is
    // the text after its first eight characters (the length of "--setup="), and a text that names no
    // setup item leaves the focus alone.
    static LaunchArguments scan(const QStringList& arguments);
};
