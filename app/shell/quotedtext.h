#pragma once
// The quoted-text form of the small settings files (cale_salvare.cfg,
// coduri.cfg, unitate.cfg) and of the forecast file: one item a line ending
// in CR LF (the forecast's rows hold several, separated by commas), a text
// between double quotes with no escaping, a number as its bare decimal
// digits. The program writes them in Windows-1250.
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
    // Who wrote the bytes.
    enum class Form {
        // The program (a forecast file): Windows-1250, read exactly as above.
        Program,
        // The laboratory, by hand, in whatever editor (the settings files):
        // UTF-16 when it begins with a UTF-16 byte order mark (either byte
        // order), or without it when every other byte of its ASCII text is
        // zero; otherwise UTF-8 when the bytes are well-formed UTF-8 (a
        // UTF-8 byte order mark at the start is dropped), else Windows-1250;
        // and an unquoted item
        // runs to its line's end, commas and all ("SC Exemplu SA, Str. Morii
        // 3, Cluj" is one name), except at a comma followed by a quoted item
        // (0,"d:\copii" is still a flag and a folder, as Input # read it).
        // A quoted item whose closing quote has more text after it on its
        // line ("SC "Alfa" SRL") runs to the line's last quote.
        Hand,
    };
    explicit Reader(const QByteArray& bytes, Form form = Form::Program);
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
    // Whether text after the closing quote of the item last read was
    // skipped (the "SRL" of "Alfa" SRL): it is in no item.
    bool leftOut() const { return leftOut_; }
    // Whether the bytes of a hand-written file hold zero bytes in no form
    // it reads (UTF-32, a word processor's file): their items are no text.
    bool unknownEncoding() const { return unknownEncoding_; }

private:
    // Whether a quoted item begins after the blanks from `at`.
    bool quotedFrom(qsizetype at) const;
    QString decoded(const QByteArray& item) const;

    QByteArray bytes_;
    Form form_;
    bool utf8_ = false;
    qsizetype pos_ = 0;
    bool whole_ = true;
    bool endedLine_ = false;
    bool leftOut_ = false;
    bool unknownEncoding_ = false;
};

// Whether an item holds a control character (a tab, a zero byte): no code,
// name or folder that is printed or used holds one.
bool holdsControl(const QString& item);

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
