/*
 * Converts the saved advanced selection between its in-memory state and the fixed 292-position
 * record, and between that record and its bytes. Codare lays the state out by position; Octeti and
 * DinOcteti move the record to and from little-endian bytes. Decodare checks every position
 * against what Codare can write before it rebuilds the state. The block constants name each
 * block's first position, counted from 1, so every access subtracts 1.
 */
#include "register/savedselection.h"

#include <QSet>

namespace selectie {

namespace {
constexpr int kCampuri = 1;      // 1-32
constexpr int kConditii = 33;    // 33-64
constexpr int kOperatori = 65;   // 65-96
constexpr int kRezervat = 97;    // 97-164
constexpr int kOperatori2 = 165; // 165-196
constexpr int kSau = 197;        // 197-228
constexpr int kOrdonare = 229;   // 229-260
constexpr int kBifat = 261;      // 261-292

// Flags are written as -1 for true and 0 for false, and Decodare accepts only these two values.
int16_t flag(bool b) { return b ? -1 : 0; }

QString eroareValoare(const Inregistrare& r, int p) {
    return QStringLiteral("valoarea %1 la pozitia %2 nu este permisa").arg(r[p - 1]).arg(p);
}

// A list of field numbers from position `start` (32 slots): stops at the
// first 99. False with the reason for a value out of range or a repeated field.
bool citireLista(const Inregistrare& r, int start, QList<int>& lista, QString& motiv) {
    QSet<int> vazute;
    bool sfirsit = false;
    // Every one of the 32 slots is range-checked, even after the first 99, but only the values
    // before it are collected. For example, 3, 99, 7 gives the list {3} and accepts the 7, while
    // 3, 99, 40 is refused.
    for (int i = 0; i < 32; ++i) {
        const int p = start + i;
        const int v = r[p - 1];
        if (v == kSfirsitLista) {
            sfirsit = true;
            continue;
        }
        if (v < 1 || v > 32) {
            motiv = eroareValoare(r, p);
            return false;
        }
        if (sfirsit) continue;  // after the end of the list: not read
        if (vazute.contains(v)) {
            motiv = QStringLiteral("cimpul %1 apare de doua ori (pozitia %2)").arg(v).arg(p);
            return false;
        }
        vazute.insert(v);
        lista << v;
    }
    return true;
}
}  // namespace

Inregistrare Codare(const InterogareSalvata& s) {
    // Value-initialised, so the reserved positions 97-164 stay 0, as Decodare requires.
    Inregistrare r{};
    // Shorter lists are padded with 99: three fields fill positions 1-3, and positions 4-32 get
    // 99.
    const int nCampuri = std::min<int>(static_cast<int>(s.campuri.size()), 32);
    for (int i = 0; i < 32; ++i)
        r[kCampuri - 1 + i] = i < nCampuri ? static_cast<int16_t>(s.campuri[i]) : kSfirsitLista;
    for (int k = 0; k < 32; ++k) {
        r[kConditii - 1 + k] = flag(s.conditii[k]);
        // The second-comparison flag is set only on a checked row, the same rule Decodare applies
        // when reading.
        r[kSau - 1 + k] = flag(s.sau[k] && s.conditii[k]);
        r[kOperatori - 1 + k] = static_cast<int16_t>(s.operatori[k]);
        r[kOperatori2 - 1 + k] = static_cast<int16_t>(s.operatori2[k]);
    }
    const int nOrd = std::min<int>(static_cast<int>(s.ordonare.size()), 32);
    for (int i = 0; i < 32; ++i) {
        r[kOrdonare - 1 + i] = i < nOrd ? static_cast<int16_t>(s.ordonare[i].first) : kSfirsitLista;
        // Check marks after the end of the ordering list are written as 0.
        r[kBifat - 1 + i] = i < nOrd ? flag(s.ordonare[i].second) : 0;
    }
    return r;
}

QByteArray Octeti(const Inregistrare& r) {
    QByteArray b(kOcteti, '\0');
    for (int i = 0; i < kPozitii; ++i) {
        // The 16 bits are split with the low byte first: -1 gives 0xFF 0xFF, and 99 gives 0x63
        // 0x00.
        const auto u = static_cast<uint16_t>(r[i]);
        b[2 * i] = static_cast<char>(u & 0xFF);
        b[2 * i + 1] = static_cast<char>(u >> 8);
    }
    return b;
}

std::optional<Inregistrare> DinOcteti(const QByteArray& bytes) {
    if (bytes.size() != kOcteti) return std::nullopt;
    Inregistrare r{};
    for (int i = 0; i < kPozitii; ++i) {
        const auto lo = static_cast<uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
        // Rebuilds the unsigned 16-bit value, then reinterprets it as signed, so 0xFF 0xFF reads
        // back as -1.
        r[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    return r;
}

std::optional<InterogareSalvata> Decodare(const QByteArray& bytes, QString* motiv) {
    QString m;
    auto esec = [&](const QString& text) -> std::optional<InterogareSalvata> {
        if (motiv) *motiv = text;
        return std::nullopt;
    };
    const auto inreg = DinOcteti(bytes);
    // The size is checked first; every later check relies on all 292 positions being present.
    if (!inreg) return esec(QStringLiteral("are %1 octeti, nu %2").arg(bytes.size()).arg(kOcteti));
    const Inregistrare& r = *inreg;

    InterogareSalvata s;
    if (!citireLista(r, kCampuri, s.campuri, m)) return esec(m);
    QList<int> ordine;
    if (!citireLista(r, kOrdonare, ordine, m)) return esec(m);
    auto esteFlag = [](int v) { return v == 0 || v == -1; };
    for (int k = 0; k < 32; ++k) {
        for (int p : {kConditii + k, kSau + k, kBifat + k})
            if (!esteFlag(r[p - 1])) return esec(eroareValoare(r, p));
        // Operators may be -1, meaning none, or a list index from 0 to 4.
        for (int p : {kOperatori + k, kOperatori2 + k})
            if (r[p - 1] < -1 || r[p - 1] > 4) return esec(eroareValoare(r, p));
    }
    for (int p = kRezervat; p < kOperatori2; ++p)
        if (r[p - 1] != 0) return esec(eroareValoare(r, p));

    for (int k = 0; k < 32; ++k) {
        s.conditii[k] = r[kConditii - 1 + k] != 0;
        s.sau[k] = r[kSau - 1 + k] != 0 && s.conditii[k];
        s.operatori[k] = r[kOperatori - 1 + k];
        s.operatori2[k] = r[kOperatori2 - 1 + k];
    }
    // Check marks pair with the ordering list by index. Marks past the list's end are checked as
    // flags but otherwise ignored.
    for (int i = 0; i < ordine.size(); ++i) s.ordonare << qMakePair(ordine[i], r[kBifat - 1 + i] == -1);
    return s;
}

}  // namespace selectie
