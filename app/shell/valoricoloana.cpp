#include "shell/valoricoloana.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
    return Distincte(db, tabel, Coloana{coloana, true});
}

namespace {

// A text as the program's comparison takes it for equality (TextOrder): its
// letters folded, so that two texts give the same key exactly when the
// comparison takes them as equal. An ASCII letter stands as its one byte,
// any other as a byte no ASCII letter is and its code point. The key's
// length; none where the bytes are no UTF-8 text. `cheie` only grows.
std::optional<size_t> cheiePliata(std::string_view utf8, std::string& cheie) {
    // The code points of one and two bytes (ASCII, every Latin letter the
    // laboratory writes) folded from a table made once.
    static const std::array<char32_t, 0x800> scurte = [] {
        std::array<char32_t, 0x800> t{};
        for (char32_t c = 0; c < t.size(); ++c) t[c] = TextOrder::folded(c);
        return t;
    }();
    if (cheie.size() < utf8.size() * 5) cheie.resize(utf8.size() * 5);
    char* o = cheie.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        char32_t c = *p;
        if (c < 0x80) {
            ++p;
            c = scurte[c];
        } else if (c >= 0xC2 && c <= 0xDF && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            c = scurte[((c & 0x1F) << 6) | (p[1] & 0x3F)];
            p += 2;
        } else {
            TextOrder::Utf8Letters litera(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)));
            c = litera.next();
            if (c >= TextOrder::kInvalidBytes) return std::nullopt;
            p += litera.position();
            c = TextOrder::folded(c);
        }
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '\xFF';
            std::memcpy(o, &c, sizeof c);
            o += sizeof c;
        }
    }
    return static_cast<size_t>(o - cheie.data());
}

// Byte strings, each kept once, end to end in one buffer: a string is
// hashed once to be looked up and, when new, kept (a table of a few hundred
// thousand values costs no allocation of its own for each).
class Multime {
public:
    // The place `v` is kept at (from 0, in the order kept), and whether it
    // is new, kept now.
    std::pair<size_t, bool> adauga(std::string_view v) {
        if ((locuri_.size() + 1) * 2 > tabel_.size()) creste();
        const size_t h = std::hash<std::string_view>{}(v);
        const size_t masca = tabel_.size() - 1;
        size_t i = h & masca;
        for (; tabel_[i] != 0; i = (i + 1) & masca) {
            const Loc& l = locuri_[tabel_[i] - 1];
            if (l.hash == h && std::string_view(octeti_.data() + l.start, l.lungime) == v) return {tabel_[i] - 1, false};
        }
        locuri_.push_back({octeti_.size(), v.size(), h});
        octeti_.append(v);
        tabel_[i] = locuri_.size();
        return {locuri_.size() - 1, true};
    }

private:
    struct Loc {
        size_t start, lungime, hash;
    };
    void creste() {
        std::vector<size_t> tabel(std::max<size_t>(64, tabel_.size() * 2), 0);
        const size_t masca = tabel.size() - 1;
        for (size_t p = 0; p < locuri_.size(); ++p) {
            size_t i = locuri_[p].hash & masca;
            while (tabel[i] != 0) i = (i + 1) & masca;
            tabel[i] = p + 1;
        }
        tabel_.swap(tabel);
    }
    std::string octeti_;
    std::vector<Loc> locuri_;
    std::vector<size_t> tabel_;  // place + 1 of the string hashed there, 0 for none
};

// The distinct values of one column as the rows come.
class Valori {
public:
    explicit Valori(bool text) : text_(text) {}

    // The current row's value of column `c` of `rand`.
    void adauga(const dao::PreparedStatement& rand, int c) {
        const QByteArrayView octeti = rand.text(c);
        if (octeti.isNull()) {
            if (!null_) lista_.valori << QVariant();
            null_ = true;
            return;
        }
        const std::string_view v(octeti.data(), static_cast<size_t>(octeti.size()));
        // The same bytes as a row before: the same value (most rows of a
        // column of few values), told at the cost of a look-up.
        const auto [loc, nou] = octetiVazuti_.adauga(v);
        if (!nou) {
            if (faraText_[loc]) ++lista_.omise;
            return;
        }
        if (!text_) {
            // As the engine's DISTINCT tells them apart: by what is stored.
            faraText_.push_back(false);
            lista_.valori << QVariant(dao::Field::textOf(rand.value(c)));
            return;
        }
        // A text whose bytes are no UTF-8 cannot be shown or picked: its row
        // is left out, and counted.
        const std::optional<size_t> lungime = cheiePliata(v, cheie_);
        faraText_.push_back(!lungime);
        if (!lungime) ++lista_.omise;
        else if (texteVazute_.adauga(std::string_view(cheie_.data(), *lungime)).second)
            lista_.valori << QVariant(QString::fromUtf8(octeti));
    }
    Lista lista() && { return std::move(lista_); }

private:
    bool text_;
    bool null_ = false;
    std::string cheie_;
    Multime octetiVazuti_;        // every value's bytes met
    std::vector<bool> faraText_;  // by octetiVazuti_'s place: bytes that are no text
    Multime texteVazute_;         // the folded texts met
    Lista lista_;
};

}  // namespace

Lista Distincte(dao::Database& db, const QString& tabel, const Coloana& coloana) {
    // A text is read as text (a blob as the text its bytes spell), as the
    // searches compare it; NOT INDEXED keeps the order of the keys.
    auto rand = db.prepare(QStringLiteral("SELECT %1 FROM %2 NOT INDEXED")
                               .arg(coloana.text ? CaText(coloana.nume) : coloana.nume, tabel));
    Valori valori(coloana.text);
    while (rand->next()) valori.adauga(*rand, 0);
    return std::move(valori).lista();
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
