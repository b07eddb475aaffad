#pragma once
// The program folder: where tarv7.mdb, the .cfg files, tarvex.tb2 and help/
// live. It is the folder of the executable, or TARVEX_HOME when that is set;
// tests point it at a temporary folder of their own.
#include <QString>

class ProgramFolder {
public:
    static QString path();
    // The program folder joined with a file name ("setari.cfg", "help/tarvex.html").
    static QString file(const QString& name);
    static void setPath(const QString& folder);
    static void reset();
};
