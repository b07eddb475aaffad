#pragma once
// A register window on a copy of the shipped database with a few more rows:
// types that share a name, a department with an apostrophe, keys past the
// 16-bit range, instruments with and without dates.
#include <QDate>
#include <QStringList>

#include <memory>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "register/frmtabele.h"

class RegisterWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dao::Database> db();
    // Adds an instrument; returns its Nr_crt. Dates may be invalid (Null).
    qint64 aparat(qint64 tip, const QString& serie, qint64 dep, const QDate& ultima, const QDate& urmatoarea,
                  const QVariant& model = QVariant(), qint64 nrCrt = 0);
    // Loads the window (not shown unless `afisare`).
    frmTabele& fereastra(bool afisare = false);
    // Column `c` of every record of the register grid.
    QStringList coloana(int c) const;
    // A click on the header of grid column `c` (the window must be shown).
    void clickAntet(int c);

    std::unique_ptr<frmTabele> window;
    int editorDeschis = 0;     // times the record editor was asked for
    int modEditor = -1;        // ModOperare when it was
    int iesiriFiltru = 0;      // times the window left filter mode
};
