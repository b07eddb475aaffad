#include "shell/valoricoloana.h"

#include <QFileInfo>
#include <QSet>

#include <string_view>

#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "platform/ui/msgbox.h"

namespace valoriColoana {

QString CaText(const QString& operand) { return QStringLiteral("CAST(%1 AS TEXT)").arg(operand); }

QString Octeti(dao::Database& db, const QString& operand) {
    const bool utf8 = db.scalar(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8");
    return QString::fromLatin1(utf8 ? "CAST(%1 AS BLOB)" : "CAST(%1 AS TEXT)").arg(operand);
}

std::optional<QString> Text(const QVariant& octeti, int* omise) {
    if (octeti.isNull()) return QString();
    const QByteArray b = octeti.toByteArray();
    if (!TextOrder::isText(std::string_view(b.constData(), static_cast<size_t>(b.size())))) {
        if (omise) ++*omise;
        return std::nullopt;
    }
    return QString::fromUtf8(b);
}

Lista Distincte(dao::Database& db, const QString& tabel, const QString& coloana) {
    // One value per group as the program's comparison tells them apart
    // (Null one of its own), as DISTINCT keeps it: the first row it meets
    // on a read of the whole table; read back as its bytes.
    auto rs = db.openRecordset(QStringLiteral("SELECT %3 FROM (SELECT DISTINCT %1 COLLATE TARVEX AS v FROM %2)")
                                   .arg(CaText(coloana), tabel, Octeti(db, QStringLiteral("v"))));
    Lista lista;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const QVariant octeti = rs->field(0).value();
        if (const std::optional<QString> text = Text(octeti)) {
            lista.valori << (octeti.isNull() ? QVariant() : QVariant(*text));
            continue;
        }
        // Every text of a group has the same bytes where they are no UTF-8
        // (such a byte equals only itself): its rows are those left out.
        lista.omise += db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = CAST(? AS TEXT) COLLATE TARVEX")
                                     .arg(tabel, CaText(coloana)),
                                 {octeti.toByteArray()})
                           .toInt();
    }
    return lista;
}

namespace {

QString faraParanteze(QString n) { return n.remove(u'[').remove(u']'); }

// Whether the box of `cheie` (in the database file at `baza`) is still to
// be given in this run; true once.
bool deSpus(const QString& baza, const QString& cheie) {
    static QSet<QString> spuse;
    const QString toata = QFileInfo(baza).absoluteFilePath() + u'\n' + cheie;
    if (spuse.contains(toata)) return false;
    spuse.insert(toata);
    return true;
}

QString SfatIT(int omise) {
    return omise == 1 ? QStringLiteral(" Anuntati responsabilul IT: valoarea trebuie scrisa din nou, ca text, "
                                       "cu programul care a scris-o.")
                      : QStringLiteral(" Anuntati responsabilul IT: valorile trebuie scrise din nou, ca text, "
                                       "cu programul care le-a scris.");
}

}  // namespace

void AnuntaOmise(const dao::Database& db, const QString& tabel, const QString& coloana, int omise) {
    AnuntaOmise(db.path(), tabel, coloana, omise);
}

void AnuntaOmise(const QString& baza, const QString& tabel, const QString& coloana, int omise) {
    if (omise == 0 || !deSpus(baza, tabel + u'\n' + coloana)) return;
    const QString text =
        omise == 1
            ? QStringLiteral("Un rand din tabelul %1 are in cimpul %2 o valoare scrisa de alt program care nu este text "
                             "(octeti care nu sint UTF-8). Valoarea lui nu apare in lista si nu poate fi gasita dupa "
                             "acest cimp.")
                  .arg(faraParanteze(tabel), faraParanteze(coloana))
            : QStringLiteral("%1 randuri din tabelul %2 au in cimpul %3 valori scrise de alt program care nu sint text "
                             "(octeti care nu sint UTF-8). Valorile lor nu apar in lista si nu pot fi gasite dupa "
                             "acest cimp.")
                  .arg(omise)
                  .arg(faraParanteze(tabel), faraParanteze(coloana));
    MsgBox(text + SfatIT(omise), vb::vbExclamation, QStringLiteral("Atentie..."));
}

void AnuntaOmiseCautare(const dao::Database& db, const QString& tabel, const QString& cautat, const QString& coloana,
                        int omise) {
    if (omise == 0 || !deSpus(db.path(), tabel + QStringLiteral("\ncautare\n") + cautat)) return;
    const QString text =
        omise == 1
            ? QStringLiteral("Unul dintre randurile gasite dupa cimpul %1 are in cimpul %2 o valoare scrisa de alt "
                             "program care nu este text (octeti care nu sint UTF-8), asa ca nu este aratat.")
                  .arg(faraParanteze(cautat), faraParanteze(coloana))
            : QStringLiteral("Unele dintre randurile gasite dupa cimpul %1 (%2) au in cimpul %3 valori scrise de alt "
                             "program care nu sint text (octeti care nu sint UTF-8), asa ca nu sint aratate.")
                  .arg(faraParanteze(cautat))
                  .arg(omise)
                  .arg(faraParanteze(coloana));
    MsgBox(text + SfatIT(omise), vb::vbExclamation, QStringLiteral("Atentie..."));
}

}  // namespace valoriColoana
