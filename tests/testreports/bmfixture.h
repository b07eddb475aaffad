#pragma once
// The test report and measurement bulletin windows over a copy of the
// shipped database, the shipped command bar as start-up leaves it and a
// stand-in register window whose current instrument the report reads.
// A second instrument, M-0002, stands beside the shipped M-0001.
#include <QString>

#include <functional>
#include <memory>

#include "fakeregister.h"
#include "appfixtures.h"
#include "fixtures.h"
#include "platform/dao/dao.h"

class BmTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dao::Database> db();
    int randuri(const QString& tabel, const QString& where = QString());
    // Answers the instrument search that the next call opens: the serial
    // typed, then "Cauta" and, when nothing was found, "Iesire"; an empty
    // serial leaves with "Iesire" at once.
    void cautare(const QString& serie);
    // A stored test report line.
    qint64 linieRaport(qint64 numar, const QString& serie, const QString& comanda = QStringLiteral("C1"),
                       const QString& metoda = QStringLiteral("Comparare directa"),
                       const QString& data = QStringLiteral("2024-02-10"));
    // A stored measurement bulletin line.
    qint64 linieBuletin(qint64 numar, const QString& caracteristici, const QString& obiect = QStringLiteral("Balanta"),
                        const QString& data = QStringLiteral("2024-02-10"));

    std::unique_ptr<FakeRegister> reg;
};
