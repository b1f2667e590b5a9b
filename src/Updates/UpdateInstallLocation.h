#pragma once

#include <QString>

// Where the running program is installed and where an update may go.
struct UpdateInstallLocation {
    QString prefix;    // the install's own folder: the program lies somewhere below it
    QString program;   // the program that is started after an update
    QString home;      // the user's home folder
    QString downloads; // where an update for an install the user cannot replace is kept

    // The running program: its folder, or the folder above a "bin" folder, is the prefix.
    static UpdateInstallLocation running();

    // A self-contained install the user may replace: the prefix lies below the home folder (never the
    // home folder itself), the program lies below the prefix, and the user owns and can write both
    // the prefix and the folder that holds it. Anything else belongs to a package manager.
    bool userReplaceable() const;

    // The program's path relative to the prefix; empty when it does not lie below it.
    QString programInPrefix() const;
};
