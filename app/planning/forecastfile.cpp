/*
 * Turns the forecast data into bytes and back. OctetiFisier writes the option line and then one
 * quoted, comma-separated line per row. CitireFisier parses these with QuotedText::Reader,
 * checking each value as it comes and refusing the whole file at the first fault. SalvareFisier
 * and IncarcareFisier wrap the two with file access, and each failure's reason goes to the
 * optional error text.
 */
#include "planning/forecastfile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/basic.h"
#include "shell/quotedtext.h"

namespace analizaFin {

namespace {
// A null eroare drops the reason; the return value still tells success from failure.
void seteaza(QString* eroare, const QString& text) {
    if (eroare) *eroare = text;
}

QByteArray citat(const QString& text) { return '"' + Ansi::encode(text) + '"'; }
}  // namespace

QByteArray OctetiFisier(const Fisier& f) {
    // Each row always gets exactly three values: missing columns are written as empty quotes and
    // extra ones are dropped.
    QByteArray out = citat(QString::number(f.optiune)) + "\r\n";
    for (const QStringList& r : f.randuri) {
        QByteArrayList valori;
        for (int c = 0; c < 3; ++c) valori << citat(r.value(c));
        out += valori.join(',') + "\r\n";
    }
    return out;
}

std::optional<Fisier> CitireFisier(const QByteArray& octeti, int randuri, QString* eroare) {
    QuotedText::Reader in(octeti);
    Fisier f;
    // A value that the end of the file cuts short (no closing quote) is not
    // taken for what stands before the cut: the file is refused.
    const auto taiata = [&](const QString& valoare) {
        seteaza(eroare, QStringLiteral("Fisierul se termina in mijlocul unei valori (\"%1\")").arg(valoare));
        return std::nullopt;
    };
    const auto prima = in.next();
    if (!prima) {
        seteaza(eroare, Basic::descriereEroare(62));
        return std::nullopt;
    }
    if (!in.whole()) return taiata(*prima);
    const double v = Basic::val(*prima);
    // The range is checked before rounding so that no huge or non-finite value is cast; "2.4"
    // passes and becomes 2.
    if (!std::isfinite(v) || v < -0.5 || v > 3.5) {
        seteaza(eroare, Basic::descriereEroare(5) + QStringLiteral(" (optiunea '%1')").arg(*prima));
        return std::nullopt;
    }
    f.optiune = static_cast<int>(Basic::roundToInteger(v));
    // This catches values at the range's edges that round out of 0 to 3.
    if (f.optiune < 0 || f.optiune > 3) {
        seteaza(eroare, Basic::descriereEroare(5) + QStringLiteral(" (optiunea '%1')").arg(*prima));
        return std::nullopt;
    }
    // Exactly `randuri` rows are read; no values after them are looked at.
    for (int r = 0; r < randuri; ++r) {
        QStringList rand;
        for (int c = 0; c < 3; ++c) {
            const auto valoare = in.next();
            if (!valoare) {
                seteaza(eroare, Basic::descriereEroare(62));
                return std::nullopt;
            }
            if (!in.whole()) return taiata(*valoare);
            rand << *valoare;
        }
        f.randuri << rand;
    }
    // The program ends every row with its line end: a last row without one
    // is a file cut short, refused even where its values look whole.
    if (randuri > 0 && !in.endedLine()) {
        seteaza(eroare, QStringLiteral("Fisierul se termina inainte de sfarsitul ultimului rand (\"%1\")")
                            .arg(f.randuri.back().back()));
        return std::nullopt;
    }
    return f;
}

bool SalvareFisier(const QString& cale, const Fisier& f, QString* eroare) {
    // A returned error means the write failed; no error means the whole file was written.
    if (const auto e = FileWriter::write(cale, OctetiFisier(f))) {
        seteaza(eroare, e->message());
        return false;
    }
    return true;
}

std::optional<Fisier> IncarcareFisier(const QString& cale, int randuri, QString* eroare) {
    QFile in(cale);
    if (!in.exists()) {
        seteaza(eroare, Basic::descriereEroare(53) + QStringLiteral(" (%1)").arg(QFileInfo(cale).fileName()));
        return std::nullopt;
    }
    // A missing file and one that cannot be opened give different reasons, each with only the
    // file's name.
    if (!in.open(QIODevice::ReadOnly)) {
        seteaza(eroare, Basic::descriereEroare(75) + QStringLiteral(" (%1)").arg(QFileInfo(cale).fileName()));
        return std::nullopt;
    }
    return CitireFisier(in.readAll(), randuri, eroare);
}

}  // namespace analizaFin
