#include "shell/quotedtext.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include "platform/runtime/ansi.h"

namespace QuotedText {

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The byte order of UTF-16 text without its mark, when the bytes show it:
// the zero high bytes of its ASCII characters (quotes, digits, line ends) on
// one side of every pair well outnumbering those on the other, and the whole
// decoding cleanly. A line end added after the text by a tool that writes
// bytes (an odd last byte) is dropped.
std::optional<QStringConverter::Encoding> utf16ByItsZeros(QByteArray& bytes) {
    if (bytes.size() % 2 != 0) {
        if (!isLineEnd(bytes.back())) return std::nullopt;
        bytes.chop(1);
    }
    qsizetype zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        zeroFirst += bytes[i] == '\0';
        zeroSecond += bytes[i + 1] == '\0';
    }
    QStringConverter::Encoding order;
    if (zeroSecond > 3 * zeroFirst) order = QStringConverter::Utf16LE;
    else if (zeroFirst > 3 * zeroSecond) order = QStringConverter::Utf16BE;
    else return std::nullopt;
    QStringDecoder decoder(order);
    const QString text = decoder(bytes);
    if (decoder.hasError() || text.contains(QChar(0))) return std::nullopt;
    return order;
}
}  // namespace

bool holdsControl(const QString& item) {
    return std::any_of(item.cbegin(), item.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

Reader::Reader(const QByteArray& bytes, Form form) : bytes_(bytes), form_(form) {
    if (form_ != Form::Hand) return;
    // A UTF-16 file (Notepad's "Unicode", PowerShell's ">") is known by its
    // byte order mark; its text is read here as the same text in UTF-8, so
    // that the items are found by their ASCII quotes, commas and line ends.
    const bool le = bytes_.startsWith("\xFF\xFE"), be = bytes_.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        bytes_ = QString(utf16(bytes_.mid(2))).toUtf8();
        utf8_ = true;
        return;
    }
    if (bytes_.startsWith("\xEF\xBB\xBF")) bytes_.remove(0, 3);
    if (bytes_.contains('\0')) {
        // No text an editor writes in UTF-8 or Windows-1250 holds a zero
        // byte: UTF-16 saved without its mark shows in the zeros of its
        // ASCII characters, every other byte.
        QByteArray pairs = bytes_;
        if (const auto order = utf16ByItsZeros(pairs)) {
            bytes_ = QString(QStringDecoder(*order)(pairs)).toUtf8();
            utf8_ = true;
        } else {
            unknownEncoding_ = true;
        }
        return;
    }
    utf8_ = Ansi::wellFormedUtf8(bytes_);
}

bool Reader::quotedFrom(qsizetype at) const {
    while (at < bytes_.size() && (bytes_[at] == ' ' || bytes_[at] == '\t')) ++at;
    return at < bytes_.size() && bytes_[at] == '"';
}

QString Reader::decoded(const QByteArray& item) const { return utf8_ ? QString::fromUtf8(item) : Ansi::decode(item); }

bool Reader::atEnd() const {
    qsizetype p = pos_;
    while (p < bytes_.size() && (bytes_[p] == ' ' || bytes_[p] == '\t')) ++p;
    return p >= bytes_.size();
}

std::optional<QString> Reader::next() {
    const qsizetype n = bytes_.size();
    while (pos_ < n && (bytes_[pos_] == ' ' || bytes_[pos_] == '\t')) ++pos_;
    if (pos_ >= n) return std::nullopt;

    QByteArray item;
    leftOut_ = false;
    if (bytes_[pos_] == '"') {
        ++pos_;
        while (pos_ < n && bytes_[pos_] != '"' && !isLineEnd(bytes_[pos_])) item.append(bytes_[pos_++]);
        if (form_ == Form::Hand && pos_ < n && bytes_[pos_] == '"') {
            // A quote followed by more text is one the name holds (SC "Alfa"
            // SRL between quotes): the item runs to the line's last quote.
            qsizetype after = pos_ + 1;
            while (after < n && (bytes_[after] == ' ' || bytes_[after] == '\t')) ++after;
            if (after < n && bytes_[after] != ',' && !isLineEnd(bytes_[after])) {
                qsizetype last = pos_;
                for (qsizetype q = after; q < n && !isLineEnd(bytes_[q]); ++q)
                    if (bytes_[q] == '"') last = q;
                item.append(bytes_.mid(pos_, last - pos_));
                pos_ = last;
            }
        }
        whole_ = pos_ < n && bytes_[pos_] == '"';
        if (whole_) ++pos_;
        for (; pos_ < n && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_]); ++pos_)  // rest of the field
            if (bytes_[pos_] != ' ' && bytes_[pos_] != '\t') leftOut_ = true;
    } else {
        const auto endsItem = [&](qsizetype at) {
            return bytes_[at] == ',' && (form_ == Form::Program || quotedFrom(at + 1));
        };
        while (pos_ < n && !isLineEnd(bytes_[pos_]) && !endsItem(pos_)) item.append(bytes_[pos_++]);
        while (!item.isEmpty() && (item.back() == ' ' || item.back() == '\t')) item.chop(1);
        whole_ = true;  // a bare item has no end mark of its own
    }
    // The delimiter: a comma, or one line end (CR LF, LF or CR).
    endedLine_ = false;
    if (pos_ < n) {
        if (bytes_[pos_] == ',') {
            ++pos_;
        } else if (bytes_[pos_] == '\r') {
            ++pos_;
            if (pos_ < n && bytes_[pos_] == '\n') ++pos_;
            endedLine_ = true;
        } else if (bytes_[pos_] == '\n') {
            ++pos_;
            endedLine_ = true;
        }
    }
    return decoded(item);
}

Writer& Writer::text(const QString& item) {
    bytes_.append('"');
    bytes_.append(Ansi::encode(item));
    bytes_.append("\"\r\n");
    return *this;
}

Writer& Writer::number(qint64 item) {
    bytes_.append(QByteArray::number(item));
    bytes_.append("\r\n");
    return *this;
}

std::optional<FileWriter::Failure> Writer::save(const QString& path) const { return FileWriter::write(path, bytes_); }

std::optional<QByteArray> readFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace QuotedText
