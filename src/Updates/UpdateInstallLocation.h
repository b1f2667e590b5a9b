#pragma once

#include <QString>

// Where the running program is installed and where an update may go.
struct UpdateInstallLocation {
    QString prefix;    // the install's own folder: the program lies somewhere below it
    QString program;   // the program that is started after an update
    QString home;      // the user's home folder
    QString downloads; // where an update for an install the user cannot replace is kept

    // Whether an update may replace the prefix, and why not.
    enum class Replacement {
        allowed,        // an install from Glowmill's own archive, below the home folder and the user's own
        notOwnArchive,  // in the home folder, but not a folder the archive laid out, or reached through a link
        packageManager, // outside the home folder, or someone else's: a package manager's install
    };

    // The running program: its folder, or the folder above a "bin" folder, is the prefix.
    static UpdateInstallLocation running();
    static UpdateInstallLocation forProgram(const QString& program, const QString& home, const QString& downloads);

    // Only a self-contained install of Glowmill's own may be replaced, because the old one is deleted
    // after the swap: the prefix carries a valid install marker and holds nothing the marker doesn't
    // list, is no link and lies below no link, lies strictly below the home folder, holds the program,
    // and the user owns and can write both the prefix and the folder that holds it.
    Replacement replacement() const;
    bool userReplaceable() const { return replacement() == Replacement::allowed; }

    // The program's path relative to the prefix; empty when it does not lie below it.
    QString programInPrefix() const;
};
