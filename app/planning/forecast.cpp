#include "planning/forecast.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "planning/annualplan.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"

namespace analizaFin {

namespace {
std::optional<int> anNumeric(const QString& an) {
    bool ok = false;
    const int y = an.trimmed().toInt(&ok);
    if (!ok || y < 100 || y > 9999) return std::nullopt;
    return y;
}

// The key of the row named `nume` (bound), or nothing.
std::optional<qint64> cheie(dao::Database& db, const QString& tabel, const QString& nume) {
    auto rs = db.openRecordset(QStringLiteral("select * from ") + tabel + QStringLiteral(" where denumire=?"), {nume});
    if (rs->recordCount() == 0) return std::nullopt;
    rs->moveFirst();
    const QVariant v = rs->field(0).value();
    if (v.isNull()) return std::nullopt;
    return v.toLongLong();
}

int32_t limitat(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

const std::array<QString, 12>& Luni() {
    static const std::array<QString, 12> luni = {
        QStringLiteral("Ianuarie"), QStringLiteral("Februarie"), QStringLiteral("Martie"),
        QStringLiteral("Aprilie"),  QStringLiteral("Mai"),       QStringLiteral("Iunie"),
        QStringLiteral("Iulie"),    QStringLiteral("August"),    QStringLiteral("Septembrie"),
        QStringLiteral("Octombrie"), QStringLiteral("Noiembrie"), QStringLiteral("Decembrie")};
    return luni;
}

void StergeTabel(dao::Database& db, const QString& nume) { planAnual::StergeTabel(db, nume); }

QString SirGenerareTFin(dao::Database& db, const QString& tabel, const QString& an, const QDate& azi,
                        const Filtru& filtru) {
    const auto y = anNumeric(an);
    if (!y) throw dao::Error(QStringLiteral("Anul '") + an + QStringLiteral("' nu este un numar."), dao::Error::Kind::Text);
    const QDate start = (*y == azi.year()) ? azi : QDate(*y, 1, 1);
    const QString dataStart = QStringLiteral("%1/%2/%3").arg(start.month()).arg(start.day()).arg(start.year());
    QString sql =
        QStringLiteral("select ultima_verificare as Verificat, [tinterval verificare].[numar luni] as Interval, ") +
        QStringLiteral("tclienti.denumire as Client, tdepartamente.denumire as Departamente, "
                       "valoare_verificare as Suma, aparat_etalon as Etalon ") +
        QStringLiteral("into ") + dao::bracket(tabel) +
        QStringLiteral(" from ((taparate inner join [TInterval verificare] ON ") +
        QStringLiteral("TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) ") +
        QStringLiteral("inner join tclienti on taparate.client=tclienti.client) inner join tdepartamente on "
                       "taparate.departament=tdepartamente.departament ") +
        QStringLiteral("where taparate.stare_aparat=1 and ") +
        QStringLiteral("dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) >= #") + dataStart +
        QStringLiteral("# and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) <= #12/31/") +
        QString::number(*y) + QStringLiteral("#");
    if (filtru.optiune == OptClient) {
        if (const auto k = cheie(db, QStringLiteral("tclienti"), filtru.client))
            sql += QStringLiteral(" and taparate.client=") + QString::number(*k);
        else
            MsgBox(QStringLiteral("Operatia se va face pentru toti clientii!"), vb::vbInformation,
                   QStringLiteral("Atentie..."));
    }
    if (filtru.optiune == OptDepartament) {
        if (const auto k = cheie(db, QStringLiteral("tdepartamente"), filtru.departament))
            sql += QStringLiteral(" and tdepartamente.departament=") + QString::number(*k);
        else
            MsgBox(QStringLiteral("Operatia se va face pentru toate departamentele!"), vb::vbInformation,
                   QStringLiteral("Atentie..."));
    }
    sql += QStringLiteral(" order by ultima_verificare;");
    return sql;
}

void GenerareTFin(dao::Database& db, const QString& tabel, const QString& an, const QDate& azi, const Filtru& filtru) {
    db.execute(SirGenerareTFin(db, tabel, an, azi, filtru));
}

QString SirSQLSuma(int k, int m, const QString& an, int etalon) {
    return QStringLiteral("select sum(suma) from tfin where ") + QStringLiteral("month(dateadd('m',interval*") +
           QString::number(k) + QStringLiteral(",verificat))=") + QString::number(m) + QStringLiteral(" and ") +
           QStringLiteral("year(dateadd('m',interval*") + QString::number(k) + QStringLiteral(",verificat))=") + an +
           QStringLiteral(" and etalon=") + QString::number(etalon);
}

Sume CalculSume(dao::Database& db, const QString& an, const QDate& azi, const std::function<void(int)>& progres) {
    Sume s;
    const auto y = anNumeric(an);
    if (!y) return s;
    const QString anSql = QString::number(*y);
    const int prima = (*y == azi.year()) ? azi.month() : 1;
    for (int m = prima; m <= 12; ++m) {
        double incasari = 0, cheltuieli = 0;
        for (int k = 1; k <= 12; ++k) {
            for (int etalon : {1, 2}) {
                const QVariant v = db.scalar(SirSQLSuma(k, m, anSql, etalon));
                if (v.isNull()) continue;
                double& tinta = etalon == 1 ? incasari : cheltuieli;
                tinta = static_cast<double>(Basic::roundToInteger(tinta + v.toDouble()));
            }
            if (progres) progres(m);
        }
        s.incasari[static_cast<size_t>(m - 1)] = limitat(static_cast<int64_t>(incasari));
        s.cheltuieli[static_cast<size_t>(m - 1)] = limitat(static_cast<int64_t>(cheltuieli));
    }
    return s;
}

Sume Analiza(dao::Database& db, const QString& an, const QDate& azi, const Filtru& filtru,
             const std::function<void(int)>& progres) {
    StergeTabel(db, kTabelLucru);
    GenerareTFin(db, kTabelLucru, an, azi, filtru);
    return CalculSume(db, an, azi, progres);
}

void AntetGrid(FlexGrid& grid) {
    grid.setTextMatrix(0, 0, QStringLiteral("Luna"));
    grid.setTextMatrix(0, 1, QStringLiteral("Incasari"));
    grid.setTextMatrix(0, 2, QStringLiteral("Cheltuieli"));
}

void AfiseazaAnaliza(FlexGrid& grid, const Sume& sume, const QString& an) {
    grid.setRows(14);
    grid.setCols(3);
    AntetGrid(grid);
    int64_t totalI = 0, totalC = 0;
    for (int m = 1; m <= 12; ++m) {
        const auto i = static_cast<size_t>(m - 1);
        grid.setTextMatrix(m, 0, Luni()[i] + QStringLiteral(" / ") + an);
        grid.setTextMatrix(m, 1, QString::number(sume.incasari[i]));
        grid.setTextMatrix(m, 2, QString::number(sume.cheltuieli[i]));
        totalI += sume.incasari[i];
        totalC += sume.cheltuieli[i];
    }
    grid.setTextMatrix(13, 0, QStringLiteral("Total"));
    grid.setTextMatrix(13, 1, QString::number(limitat(totalI)));
    grid.setTextMatrix(13, 2, QString::number(limitat(totalC)));
}

}  // namespace analizaFin
