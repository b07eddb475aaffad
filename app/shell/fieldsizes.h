#pragma once
// Texts checked against the declared sizes of their columns before anything
// is written: a text longer than its column gets the validation wording,
// naming the field by the caption the user knows it by and giving its size,
// instead of the database refusing the whole save.
#include <QList>
#include <QString>

namespace dao {
class Database;
}

struct CampText {
    QString coloana;  // the column of the table
    QString titlu;    // the caption the window shows for it
    QString text;     // what the user typed
};

struct CampPreaLung {
    int index;      // of the text in the list checked
    QString mesaj;  // MesajCampPreaLung of its caption and its column's size
};

// "Atentie: campul '<titlu>' nu poate avea lungime mai mare de <marime> caractere!"
QString MesajCampPreaLung(const QString& titlu, int marime);

// Every text longer than its column's declared size, in the order given;
// empty when all fit. A column without a declared size (a long text, a
// number) or unknown to `tabel` takes any length. Throws dao::Error when the
// table cannot be read.
QList<CampPreaLung> CampuriPreaLungi(dao::Database& db, const QString& tabel, const QList<CampText>& texte);

// A document's save: true when every text fits. Otherwise the first text
// that does not is shown ("Eroare operare...") and its index goes to
// `primul`; a database that cannot be read is shown after `nesalvat` (the
// document's "... nu a fost salvat:") and `primul` gets -1.
bool TexteleIncap(const QString& tabel, const QList<CampText>& texte, const QString& nesalvat, int* primul = nullptr);
