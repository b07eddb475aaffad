#pragma once
// The program folder: where tarv7.mdb, the .cfg files and the user's
// UserChanges.tb2 live. It is the folder of the executable, or TARVEX_HOME
// when that is set (scripts/run.sh points it at the laboratory's data folder,
// outside the build); tests point it at a temporary folder of their own.
#include <QString>

class ProgramFolder {
public:
    static QString path();
    // The program folder joined with a file name ("setari.cfg", "tarv7.mdb").
    static QString file(const QString& name);
    // A file that ships with the program (tarvex.tb2, help/tarvex.html), or
    // that the laboratory may keep beside the executable for every data
    // folder (unitate.cfg): the program folder's own copy when it has one,
    // else the one beside the executable, so a data folder kept apart from
    // the build need not hold them. When neither exists, the program
    // folder's path, for the message.
    static QString shippedFile(const QString& name);
    static void setPath(const QString& folder);
    // For tests: the folder taken for the executable's in shippedFile.
    static void setExecutableFolder(const QString& folder);
    static void reset();
};
