#include "shell/printing/printprimitives.h"

#include "platform/printer/printer.h"
#include "shell/printing/printprotocol.h"

void PrintInBox(float indent, float left, float right, float top, float bottom, QString text, int16_t alignment) {
    PrinterObject& printer = Printer();
    const double savedX = printer.currentX();
    const double savedY = printer.currentY();

    const QStringList lines = TextMetrics::lines(text);
    const auto j = static_cast<float>(lines.size() - 1);
    const auto H = static_cast<float>(printer.textHeight(text));
    const auto W = static_cast<float>(printer.textWidth(text));
    const float Y0 = top + (bottom - top) / 2 - H / 2;

    switch (alignment) {
    case 0:
        SetPrintPos(left + indent, Y0, printer);
        printer.print(text);
        break;
    case 2:
        SetPrintPos(right - W, Y0, printer);
        printer.print(text);
        break;
    case 1:
        for (int k = 0; k < lines.size(); ++k) {
            const float y = Y0 + static_cast<float>(k) * H / (j + 1);
            const float x = left + (right - left) / 2 - static_cast<float>(printer.textWidth(lines[k])) / 2;
            SetPrintPos(x, y, printer);
            printer.print(lines[k]);
        }
        break;
    default:
        break;
    }
    printer.setCurrentX(savedX);
    printer.setCurrentY(savedY);
}

void PrintInBoxAt(bool bold, float size, float left, float width, float top, float height, const QString& text,
                  int16_t alignment, float indent) {
    PrinterObject& printer = Printer();
    printer.setFontBold(bold);
    printer.setFontSize(size);
    SetPrintPos(left, top, printer);
    const auto x = static_cast<float>(printer.currentX());
    const auto y = static_cast<float>(printer.currentY());
    PrintInBox(indent, x, x + width, y, y + height, text, alignment);
}

QString ImpartireRanduri(QString& text, int16_t width) {
    if (width < 2) return text;
    static const QString crlf = QStringLiteral("\r\n");
    int count = 0;  // characters on the current line
    int blank = 0;  // position (from 1) of its last blank, 0 for none
    int i = 1;
    while (i <= text.size()) {
        ++count;
        const QChar ch = text.at(i - 1);
        if (ch == u' ') blank = i;
        if (ch == u'\r' || ch == u'\n') {
            count = 0;
            blank = 0;
            ++i;
            continue;
        }
        if (count < width) {
            ++i;
            continue;
        }
        if (blank >= 2) {
            text.replace(blank - 1, 1, crlf);
            i = blank + 2;
        } else {
            text.insert(i - 1, crlf);
            i += 2;
        }
        count = 0;
        blank = 0;
    }
    return text;
}
