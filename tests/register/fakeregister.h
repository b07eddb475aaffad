#pragma once
// A stand-in for the register window in the editor's and the search's tests:
// the grid Tabel and the pane TabelAparat as tables of texts, loaded from the
// test's tarv7.mdb the way the register loads them, and the register's
// operations, installed in registerLink() for the test's lifetime.
#include <QString>
#include <QStringList>
#include <QVector>

class FakeRegister {
public:
    FakeRegister();
    ~FakeRegister();

    // SelectBD(name, Linie, True, 0): the register in its key order, row
    // Linie selected (lowered by one when it equals the row count).
    void SelectBD(const QString& nume, int linie);
    // Loads the instrument register in another order (as a header click would).
    void incarcareAparateOrdonate(const QString& orderBy);
    void selectRow(int r);
    void mOperatii(int index);

    QString key() const { return grid.value(row).value(0); }

    QVector<QStringList> grid;   // row 0 the field names
    QVector<QStringList> pane;   // rows of texts
    int row = 1;
    int refreshGeneral = 0;
    int updateCombo = 0;
    int selectBDCalls = 0;

private:
    void incarcare(const QString& sql);
    void refreshPane();
};
