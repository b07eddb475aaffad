/*
 * Computes the monthly income and expense of the verifications due in a year. Analiza drops the
 * work table and remakes it with the SELECT ... INTO statement of SirGenerareTFin, narrowed by the
 * filter. CalculSume then reads that table once, adding each row's price for each of its twelve
 * next due dates into one SumaMotor per month, multiple and kind. The month totals are rounded and
 * clamped to 32 bits, and AfiseazaAnaliza writes them into a 14 by 3 grid.
 */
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
// Accepts only trimmed whole numbers from 100 to 9999: " 2025 " gives 2025, while "99" or "20x5"
// give nothing.
std::optional<int> anNumeric(const QString& an) {
    bool ok = false;
    const int y = an.trimmed().toInt(&ok);
    if (!ok || y < 100 || y > 9999) return std::nullopt;
    return y;
}

// The key of the row named `nume` (bound), or nothing.
std::optional<qint64> cheie(dao::Database& db, const QString& tabel, const QString& nume) {
    // The key is taken as the first column of the first matching row, with names compared under
    // the TARVEX collation; no row or a Null key gives nothing.
    auto rs = db.openRecordset(QStringLiteral("select * from ") + tabel + QStringLiteral(" where denumire=? collate TARVEX"), {nume});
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
    // The window starts today when `an` is the current year and on 1 January otherwise, so due
    // dates already past this year are left out.
    const QDate start = (*y == azi.year()) ? azi : QDate(*y, 1, 1);
    const QString dataStart = QStringLiteral("%1/%2/%3").arg(start.month()).arg(start.day()).arg(start.year());
    // Only instruments with stare_aparat = 1 are kept, and only those whose next due date (the
    // last verification plus the interval's months) lies between the start and 31 December of the
    // year.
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
    // A client name that is not found leaves the statement unfiltered and shows a message; a key
    // that is found is appended as a number.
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
    // The connection's own table: two users computing at once never meet.
    db.executeIntoTemporary(SirGenerareTFin(db, tabel, an, azi, filtru));
}

QString SirSQLSuma(int k, int m, const QString& an, int etalon) {
    // The k-th due date is verificat plus interval * k months, so k = 2 with a 6-month interval
    // gives the date a year after verificat; `an` is placed into the statement as text.
    return QStringLiteral("select sum(suma) from tfin where ") + QStringLiteral("month(dateadd('m',interval*") +
           QString::number(k) + QStringLiteral(",verificat))=") + QString::number(m) + QStringLiteral(" and ") +
           QStringLiteral("year(dateadd('m',interval*") + QString::number(k) + QStringLiteral(",verificat))=") + an +
           QStringLiteral(" and etalon=") + QString::number(etalon);
}

void SumaMotor::adauga(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return;
    ++termeni_;
    const int tip = v.typeId();
    // Integer terms go into both sums; the exact sum stops being checked once a non-integer or an
    // overflow has made the result approximate.
    if (tip == QMetaType::Int || tip == QMetaType::UInt || tip == QMetaType::LongLong || tip == QMetaType::ULongLong) {
        const qint64 x = v.toLongLong();
        real_ += static_cast<double>(x);
        // An overflow sticks: rezultat then throws even if later terms would bring the total back
        // into range.
        if (!aproximativ_ && !depasit_ && __builtin_add_overflow(intreg_, x, &intreg_)) aproximativ_ = depasit_ = true;
        return;
    }
    // Any other type, such as a double, makes the result the double sum from here on, and that sum
    // already holds every earlier integer term.
    real_ += v.toDouble();
    aproximativ_ = true;
}

std::optional<double> SumaMotor::rezultat() const {
    if (termeni_ == 0) return std::nullopt;
    if (depasit_) throw dao::Error(QStringLiteral("integer overflow"));
    return aproximativ_ ? real_ : static_cast<double>(intreg_);
}

Sume CalculSume(dao::Database& db, const QString& an, const QDate& azi, const std::function<void(int)>& progres) {
    Sume s;
    const auto y = anNumeric(an);
    if (!y) return s;
    const int prima = (*y == azi.year()) ? azi.month() : 1;
    // The work table is read once, in its order; each price joins the sum of
    // the month, multiple and kind of its k-th date, added as the engine's
    // sum() of the SirSQLSuma statement adds. "suma" gives a text price as the
    // engine takes it, "interval*1" the interval as the engine multiplies it.
    auto rs = db.openRecordset(QStringLiteral(
        "select verificat, interval*1, case when typeof(suma) = 'text' then cast(suma as real) else suma end, etalon "
        "from tfin"));
    const int n = rs->recordCount();
    // Month and k use indices 1 to 12; index 0 of each stays unused.
    std::array<std::array<std::array<SumaMotor, 2>, 13>, 13> sume;  // [month][k][income, expense]
    int raportat = prima - 1;
    for (int r = 0; r < n; ++r) {
        const QVariant etalon = rs->valueAt(r, 3);
        const std::optional<double> e = Basic::toNumber(etalon);
        // A text etalon counts as neither kind, even "1". Only numeric 1 (income) and 2 (expense)
        // are summed; any other value gives fel -1 and the row is skipped.
        const bool numar = etalon.typeId() != QMetaType::QString;
        const int fel = numar && e && *e == 1.0 ? 0 : (numar && e && *e == 2.0 ? 1 : -1);
        for (int k = 1; k <= 12; ++k) {
            const std::optional<QDate> zi = planAnual::DataVerificare(rs->valueAt(r, 0), rs->valueAt(r, 1), k);
            // Due dates outside the year, before the first month, or for which DataVerificare
            // gives no date are skipped.
            if (!zi || zi->year() != *y || zi->month() < prima || fel < 0) continue;
            sume[static_cast<size_t>(zi->month())][static_cast<size_t>(k)][static_cast<size_t>(fel)].adauga(
                rs->valueAt(r, 2));
        }
        // The progress moves through the months computed as the instruments are summed.
        const int gata = prima - 1 + (r + 1) * (13 - prima) / n;
        while (raportat < gata) {
            ++raportat;
            if (progres) progres(raportat);
        }
    }
    for (int m = prima; m <= 12; ++m) {
        double incasari = 0, cheltuieli = 0;
        for (int k = 1; k <= 12; ++k) {
            for (int fel = 0; fel < 2; ++fel) {
                const std::optional<double> v = sume[static_cast<size_t>(m)][static_cast<size_t>(k)][static_cast<size_t>(fel)].rezultat();
                if (!v) continue;
                double& tinta = fel == 0 ? incasari : cheltuieli;
                // The running total is rounded after each addition, so 10.4 and then 10.4 give 10
                // and then 20, not 21.
                tinta = static_cast<double>(Basic::roundToInteger(tinta + *v));
            }
        }
        s.incasari[static_cast<size_t>(m - 1)] = limitat(static_cast<int64_t>(incasari));
        s.cheltuieli[static_cast<size_t>(m - 1)] = limitat(static_cast<int64_t>(cheltuieli));
    }
    // Reports the months not yet reported, all of them when the table is empty, so the progress
    // reaches 12 whenever the year was a number.
    for (; raportat < 12; ++raportat)
        if (progres) progres(raportat + 1);
    return s;
}

Sume Analiza(dao::Database& db, const QString& an, const QDate& azi, const Filtru& filtru,
             const std::function<void(int)>& progres) {
    // The drop comes first because the statement creates the table; CalculSume reads a table named
    // tfin, so the name passed here must be that work table.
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
    // Totals are added in 64 bits so twelve months near the 32-bit limit don't wrap, and are then
    // clamped for display.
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
