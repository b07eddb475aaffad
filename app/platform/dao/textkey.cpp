// The program's equality of texts as an index key that any SQLite tool
// computes, and orders, as the program does.
#include <QChar>

#include <utility>

#include "platform/dao/dao.h"

namespace dao {

namespace {

// Each letter the program takes as another one (TextOrder::folded), beyond
// the ASCII capitals that lower() takes: from, to. No letter a pair gives is
// taken again by a later pair.
constexpr std::pair<char32_t, char32_t> kFolds[] = {
    {0x0102, 0x0103},  // Ă ă
    {0x00C2, 0x00E2},  // Â â
    {0x00CE, 0x00EE},  // Î î
    {0x015E, 0x015F},  // Ş ş
    {0x0218, 0x015F},  // Ș ş
    {0x0219, 0x015F},  // ș ş
    {0x0162, 0x0163},  // Ţ ţ
    {0x021A, 0x0163},  // Ț ţ
    {0x021B, 0x0163},  // ț ţ
};

bool inFolds(char32_t c) {
    for (const auto& [from, to] : kFolds)
        if (c == from || c == to) return true;
    return false;
}

// A character that no other one equals in the program's comparison: it has
// no case (and none folds to it: every character another one folds to has
// a case), and it is no stand-in for bytes that are no UTF-8.
bool alone(char32_t c) {
    return c != 0xFFFD && !QChar::isLower(c) && !QChar::isUpper(c) && !QChar::isTitleCase(c) &&
           QChar::toLower(c) == c && QChar::toUpper(c) == c && QChar::toTitleCase(c) == c &&
           QChar::toCaseFolded(c) == c;
}

}  // namespace

QString textKey(const QString& operand) {
    // Nested calls, not one per letter of the alphabet: SQLite's parser takes
    // about thirty levels of them at most.
    QString key = QStringLiteral("lower(%1)").arg(operand);
    for (const auto& [from, to] : kFolds)
        key = QStringLiteral("replace(%1, char(%2), char(%3))").arg(key).arg(static_cast<uint>(from)).arg(
            static_cast<uint>(to));
    return key;
}

bool textKeyIsExact(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size() || !text[i + 1].isLowSurrogate()) return false;
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (c < 0x80 || inFolds(c) || alone(c)) continue;
        return false;
    }
    return true;
}

}  // namespace dao
