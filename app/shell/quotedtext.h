#pragma once
// The quoted-text form of the small settings files (cale_salvare.cfg,
// coduri.cfg, unitate.cfg): one item a line ending in CR LF, a text between
// double quotes with no escaping, a number as its bare decimal digits. The
// files are Windows-1250.
#include <QByteArray>
#include <QString>

#include <optional>

#include "platform/runtime/filewriter.h"

namespace QuotedText {

// Reads items one after the other, as the Basic Input # statement did:
// leading blanks are skipped; a quoted item runs to its closing quote (the
// quotes are dropped, a comma inside stays) and whatever follows it up to the
// next comma or line end is skipped; an unquoted item runs to the next comma
// or line end, without its trailing blanks. An empty line is an empty item.
class Reader {
public:
    explicit Reader(const QByteArray& bytes);
    // The next item, or nothing when the data has run out.
    std::optional<QString> next();
    bool atEnd() const;
    // Whether the item last read was whole: false for a quoted item whose
    // closing quote is missing (a file cut inside it, or a line that ends
    // inside the quotes). A bare item has no end mark and counts as whole.
    bool whole() const { return whole_; }
    // Whether the item last read ended its line (CR LF, LF or CR), rather
    // than at a comma or at the end of the data.
    bool endedLine() const { return endedLine_; }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
    bool whole_ = true;
    bool endedLine_ = false;
};

// Builds the bytes of a file, item by item, and writes them in one piece.
class Writer {
public:
    Writer& text(const QString& item);   // "item" CR LF
    Writer& number(qint64 item);         // digits CR LF
    const QByteArray& bytes() const { return bytes_; }
    // Replaces the file with the items written so far (FileWriter): the old
    // file stays whole unless the new one has been written completely.
    std::optional<FileWriter::Failure> save(const QString& path) const;

private:
    QByteArray bytes_;
};

// The whole content of a file, or nothing when it is missing or unreadable.
std::optional<QByteArray> readFile(const QString& path);

}  // namespace QuotedText
