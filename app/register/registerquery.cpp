#include "register/registerquery.h"

#include <QRegularExpression>

#include "platform/dao/dao.h"
#include "register/selectionquery.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/module3.h"

namespace registru {

namespace {
// The dictionary is filled at start-up before the register first loads;
// should a caller come earlier, it is filled here.
void dictionar() {
    if (Module1::CampuriColoane[1].isEmpty()) Module1::InitializareTabele();
}

QString orderBy() { return OrderBy.isEmpty() ? QStringLiteral(" order by [") : OrderBy; }

// Texts sort in the program's order.
const QString kInOrdineaProgramului = QStringLiteral(" collate TARVEX");
// Rows equal on the column sorted by come in the order of their keys, on any
// file whatever statistics a tool left in it.
const QString kApoiDupaCheie = QStringLiteral(", TAparate.Nr_crt");
// A column of the instruments is named with their table ("[TAparate].[Model]"
// after " order by ["): a column a tool added to a lookup list under the
// same name would make the bare name stand for two columns.
const QString kAleAparatelor = QStringLiteral("TAparate].[");

// How instrument column `camp` sorts: a text in the program's order.
QString ordineCamp(const QString& camp) {
    for (int r = 0; r < 32; ++r)
        if (Module1::CampuriAparate[r + 1] == camp)
            return selectie::FelRand(r) == selectie::Fel::Text ? kInOrdineaProgramului : QString();
    return QString();
}

// The clause of grid columns 1 to 3 and 5 to 17 (dictionary entry k).
QString ordonareColoana(int C) {
    const int k = C <= 3 ? C + 1 : C;
    if (!Module1::TabeleColoane[k].isEmpty())
        return orderBy() + Module1::AliasColoane[k] + QStringLiteral("].denumire") + kInOrdineaProgramului + kApoiDupaCheie;
    return orderBy() + kAleAparatelor + Module1::CampuriColoane[k] + QStringLiteral("]") +
           ordineCamp(Module1::CampuriColoane[k]) + kApoiDupaCheie;
}
}  // namespace

QString numeRegistru(const QString& numeMeniu) {
    QString nume = numeMeniu;
    nume.remove(u'&');
    return nume;
}

QString tabelCurentPentru(const QString& numeMeniu) {
    const QString tabel = QStringLiteral("T") + numeRegistru(numeMeniu);
    if (tabel == QLatin1String("TAparate") || tabel == QLatin1String("Tuery2")) return QStringLiteral("Query2");
    return tabel;
}

bool esteRegistrulAparate(const QString& tabelCurent) {
    return tabelCurent == QLatin1String("Query2") || tabelCurent == QLatin1String("TAparate");
}

bool esteRegistrulInterogare(const QString& tabelCurent) {
    return tabelCurent == QLatin1String("TAparate - interogare");
}

QString numeAfisat(const QString& tabelCurent) {
    if (esteRegistrulAparate(tabelCurent)) return QStringLiteral("Aparate");
    return tabelCurent.mid(1);
}

std::optional<QString> bazaInterogare(const QString& storedSql) {
    if (!storedSql.endsWith(QLatin1String(";\r\n"))) return std::nullopt;
    QString baza = storedSql.left(storedSql.size() - 3);
    // A clause of its own would make every appended clause invalid.
    static const QRegularExpression clauza(QStringLiteral("\\b(WHERE|ORDER\\s+BY|GROUP\\s+BY)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString fara = baza;
    static const QRegularExpression ghilimele(QStringLiteral("'[^']*'|\\[[^\\]]*\\]"));
    fara.replace(ghilimele, QStringLiteral("x"));
    if (clauza.match(fara).hasMatch()) return std::nullopt;
    return baza;
}

QString ordonareAparate(int C) {
    dictionar();
    if (C <= 0 || C > 17) return QStringLiteral(" ORDER By TAparate.Nr_crt");
    if (C == 4) return orderBy() + QStringLiteral("tta].poz_lista") + kInOrdineaProgramului + kApoiDupaCheie;
    return ordonareColoana(C);
}

QString ordonareFiltru(int C) {
    dictionar();
    if (C <= 0 || C > 17) return orderBy() + kAleAparatelor + Module1::CampuriColoane[1] + QStringLiteral("]");
    if (C == 4) return orderBy() + QStringLiteral("tta].poz_lista") + kInOrdineaProgramului + kApoiDupaCheie;
    return ordonareColoana(C);
}

std::optional<QString> conditieData(const QDate& start, const QDate& stop, bool nextCal) {
    const QString de = Module3::DataSQL(start);
    const QString la = Module3::DataSQL(stop);
    if (de.isEmpty() || la.isEmpty()) return std::nullopt;
    QString sql = nextCal ? QStringLiteral(" WHERE TAparate.Urmatoarea_verificare BETWEEN #")
                          : QStringLiteral(" WHERE TAparate.Ultima_verificare BETWEEN #");
    return sql + de + QStringLiteral("# AND #") + la + QStringLiteral("#");
}

QString extrageA(const QString& text) {
    const qsizetype at = text.indexOf(u'#');
    return at < 0 ? text : text.left(at);
}

QString extrageNTM(const QString& text) {
    const qsizetype at = text.indexOf(u'#');
    return at < 0 ? QString() : text.mid(at + 1);
}

std::optional<int64_t> cheieGrup(dao::Database& db, const QString& tabel, const QString& valoare,
                                 std::optional<int64_t> cheieAleasa) {
    dictionar();
    // Only a lookup table of the dictionary may be named.
    const QString cautat = QStringLiteral("T") + tabel;
    QString gasit;
    for (int i = 2; i <= 31; ++i) {
        if (!Module1::TabeleCampuri[i].isEmpty() && Module1::TabeleCampuri[i].compare(cautat, Qt::CaseInsensitive) == 0) {
            gasit = Module1::TabeleCampuri[i];
            break;
        }
    }
    if (gasit.isEmpty()) throw dao::Error(QStringLiteral("'%1' nu este un registru.").arg(tabel), dao::Error::Kind::Text);

    if (cheieAleasa) {
        // The row picked, by its key (the table's first column).
        const QString tabelSql = dao::bracket(QStringLiteral("t") + gasit.mid(1));
        const QString coloanaCheie = db.fieldNames(gasit).value(0);
        if (!coloanaCheie.isEmpty()) {
            const QVariant rand = db.scalar(QStringLiteral("select ") + dao::bracket(coloanaCheie) + QStringLiteral(" from ") +
                                                tabelSql + QStringLiteral(" where ") + dao::bracket(coloanaCheie) +
                                                QStringLiteral(" = ?"),
                                            {QVariant::fromValue<qlonglong>(*cheieAleasa)});
            if (!rand.isNull()) return *cheieAleasa;
        }
    }

    QVariant cheie;
    if (gasit == QLatin1String("TTipuri")) {
        // "Denumire#Poz_Lista": split at the first "#"; a name that holds a
        // "#" itself is found by trying the later ones too.
        // A type without a list position is shown as "Denumire#" and found too.
        const QString sql = QStringLiteral(
            "select * from ttipuri where denumire=? collate TARVEX and (Poz_Lista=? collate TARVEX or "
            "(Poz_Lista is null and ?=''))");
        qsizetype at = valoare.indexOf(u'#');
        if (at < 0) cheie = db.scalar(sql, {valoare, QString(""), QString("")});
        while (at >= 0 && cheie.isNull()) {
            const QString poz = valoare.mid(at + 1);
            cheie = db.scalar(sql, {valoare.left(at), poz, poz});
            at = valoare.indexOf(u'#', at + 1);
        }
    } else {
        cheie = db.scalar(QStringLiteral("select * from ") + dao::bracket(QStringLiteral("t") + gasit.mid(1)) +
                              QStringLiteral(" where denumire=? collate TARVEX"),
                          {valoare});
    }
    if (cheie.isNull()) return std::nullopt;
    bool ok = false;
    const qlonglong n = cheie.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(n);
}

QString conditieGrup(int indexCamp, std::optional<int64_t> cheie) {
    dictionar();
    if (!cheie || indexCamp < 1 || indexCamp > 32) return QStringLiteral("1 = 0");
    return QStringLiteral("TAparate.") + Module1::CampuriAparate[indexCamp] + QStringLiteral(" = ") + QString::number(*cheie);
}

}  // namespace registru
