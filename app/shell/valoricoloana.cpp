#include "shell/valoricoloana.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "platform/ui/msgbox.h"

namespace valoriColoana {

QString CaText(const QString& operand) { return QStringLiteral("CAST(%1 AS TEXT)").arg(operand); }

namespace {
bool textInUtf8(dao::Database& db) { return db.scalar(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8"); }
}  // namespace

QString Octeti(dao::Database& db, const QString& operand) {
    return QString::fromLatin1(textInUtf8(db) ? "CAST(%1 AS BLOB)" : "CAST(%1 AS TEXT)").arg(operand);
}

QString OctetiCitite(dao::Database& db, const QString& operand) {
    return textInUtf8(db) ? operand : CaText(operand);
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

// Byte strings, each kept once, in blocks that are never moved, with a mark
// of its own: a string is hashed once to be looked up and, when new, kept; a
// look-up touches the table's slot and, only where the hashes agree, the
// bytes (a set of a hundred thousand remarks is neither copied as it grows
// nor an allocation a string).
class Multime {
public:
    // The mark of `v` (false for a string kept now), and whether it is new.
    std::pair<bool*, bool> adauga(std::string_view v) {
        if ((numar_ + 1) * 2 > sloturi_.size()) creste();
        const size_t h = std::hash<std::string_view>{}(v);
        const size_t masca = sloturi_.size() - 1;
        size_t i = h & masca;
        for (; sloturi_[i].ocupat; i = (i + 1) & masca) {
            Slot& s = sloturi_[i];
            if (s.hash == h && std::string_view(s.octeti, s.lungime) == v) return {&s.semn, false};
        }
        sloturi_[i] = Slot{h, pastreaza(v), v.size(), true, false};
        ++numar_;
        return {&sloturi_[i].semn, true};
    }
    size_t size() const { return numar_; }

private:
    struct Slot {
        size_t hash = 0;
        const char* octeti = nullptr;
        size_t lungime = 0;
        bool ocupat = false;
        bool semn = false;
    };
    // A copy of `v` in the blocks.
    const char* pastreaza(std::string_view v) {
        constexpr size_t kBloc = 1 << 20;
        if (blocuri_.empty() || folosit_ + v.size() > marimeBloc_) {
            marimeBloc_ = std::max(kBloc, v.size());
            blocuri_.push_back(std::unique_ptr<char[]>(new char[marimeBloc_]));  // not zeroed
            folosit_ = 0;
        }
        char* loc = blocuri_.back().get() + folosit_;
        if (!v.empty()) std::memcpy(loc, v.data(), v.size());
        folosit_ += v.size();
        return loc;
    }
    void creste() {
        std::vector<Slot> sloturi(std::max<size_t>(64, sloturi_.size() * 2));
        const size_t masca = sloturi.size() - 1;
        for (const Slot& s : sloturi_) {
            if (!s.ocupat) continue;
            size_t i = s.hash & masca;
            while (sloturi[i].ocupat) i = (i + 1) & masca;
            sloturi[i] = s;
        }
        sloturi_.swap(sloturi);
    }
    std::vector<std::unique_ptr<char[]>> blocuri_;
    size_t marimeBloc_ = 0, folosit_ = 0;  // of the last block
    std::vector<Slot> sloturi_;
    size_t numar_ = 0;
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
        ++randuri_;
        if (!text_) {
            // As the engine's DISTINCT tells them apart: by what is stored.
            if (octetiVazuti_.adauga(v).second) lista_.valori << QVariant(dao::Field::textOf(rand.value(c)));
            return;
        }
        // The same bytes as a row before: the same value, told at the cost
        // of a look-up (most rows of a column of few values). Where most
        // rows bring bytes of their own (serials, remarks), the look-up is
        // left off and each row is folded.
        if (cuOcteti_) {
            const auto [faraText, nou] = octetiVazuti_.adauga(v);
            if (!nou) {
                if (*faraText) ++lista_.omise;
                return;
            }
            if (randuri_ % 4096 == 0 && octetiVazuti_.size() * 4 > randuri_ * 3) cuOcteti_ = false;
            // A text whose bytes are no UTF-8 cannot be shown or picked: its
            // row is left out, and counted.
            const std::optional<size_t> lungime = cheiePliata(v, cheie_);
            *faraText = !lungime;
            adaugaText(octeti, lungime);
            return;
        }
        adaugaText(octeti, cheiePliata(v, cheie_));
    }
    Lista lista() && { return std::move(lista_); }

private:
    // A text whose folded key (cheie_, `lungime` bytes; none for bytes that
    // are no text) is new is listed as its row spells it. The texts listed
    // are found by the hash of their keys; two of one hash are told apart
    // by the comparison itself, so no key is kept.
    void adaugaText(QByteArrayView octeti, std::optional<size_t> lungime) {
        if (!lungime) {
            ++lista_.omise;
            return;
        }
        if (static_cast<size_t>(lista_.valori.size() + 1) * 2 > texte_.size()) cresteTexte();
        const size_t h = std::hash<std::string_view>{}(std::string_view(cheie_.data(), *lungime));
        const size_t masca = texte_.size() - 1;
        QString text = QString::fromUtf8(octeti);
        size_t i = h & masca;
        for (; texte_[i].second != 0; i = (i + 1) & masca)
            if (texte_[i].first == h &&
                TextOrder::compare(QStringView(lista_.valori[static_cast<qsizetype>(texte_[i].second - 1)].toString()), text) == 0)
                return;
        lista_.valori << QVariant(std::move(text));
        texte_[i] = {h, static_cast<size_t>(lista_.valori.size())};
    }
    void cresteTexte() {
        std::vector<std::pair<size_t, size_t>> texte(std::max<size_t>(64, texte_.size() * 2));
        const size_t masca = texte.size() - 1;
        for (const auto& t : texte_) {
            if (t.second == 0) continue;
            size_t i = t.first & masca;
            while (texte[i].second != 0) i = (i + 1) & masca;
            texte[i] = t;
        }
        texte_.swap(texte);
    }
    bool text_;
    bool null_ = false;
    bool cuOcteti_ = true;  // rows looked up by their bytes first
    size_t randuri_ = 0;
    std::string cheie_;
    Multime octetiVazuti_;  // every value's bytes met, marked where they are no text
    // The texts listed: the hash of its key and its place in the list + 1 (0
    // for none), open addressing.
    std::vector<std::pair<size_t, size_t>> texte_;
    Lista lista_;
};

}  // namespace

Lista Distincte(dao::Database& db, const QString& tabel, const Coloana& coloana) {
    return std::move(Distincte(db, tabel, QList<Coloana>{coloana}).front());
}

std::vector<Lista> Distincte(dao::Database& db, const QString& tabel, const QList<Coloana>& coloane) {
    std::vector<Lista> liste;
    if (coloane.isEmpty()) return liste;
    // A text is read as text (a blob as the text its bytes spell), as the
    // searches compare it; NOT INDEXED keeps the order of the keys.
    QStringList citite;
    std::vector<Valori> valori;
    valori.reserve(static_cast<size_t>(coloane.size()));
    for (const Coloana& c : coloane) {
        citite << (c.text ? CaText(c.nume) : c.nume);
        valori.emplace_back(c.text);
    }
    auto rand = db.prepare(QStringLiteral("SELECT %1 FROM %2 NOT INDEXED").arg(citite.join(QStringLiteral(", ")), tabel));
    while (rand->next())
        for (size_t c = 0; c < valori.size(); ++c) valori[c].adauga(*rand, static_cast<int>(c));
    liste.reserve(valori.size());
    for (Valori& v : valori) liste.push_back(std::move(v).lista());
    return liste;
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
