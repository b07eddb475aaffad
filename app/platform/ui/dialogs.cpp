/*
 * Keeps one process-wide DialogService that dialogs() hands out and setDialogService() swaps, for
 * example for a ScriptedDialogs in tests. The Qt service opens the dialog over the active window
 * and turns a dismissed dialog into an empty optional. The scripted service answers from its queue
 * and records every request it is given.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include <algorithm>

namespace {
// A function-local static, so the Qt service is made on first use; it is returned by reference so
// setDialogService() can reassign it.
std::shared_ptr<DialogService>& current() {
    static std::shared_ptr<DialogService> service = std::make_shared<QtDialogService>();
    return service;
}
}  // namespace

std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service) {
    auto previous = current();
    // A null service brings back a fresh Qt service, so dialogs() never dereferences null; the
    // previous one is returned so a test can restore it.
    current() = service ? std::move(service) : std::make_shared<QtDialogService>();
    return previous;
}

DialogService& dialogs() { return *current(); }

// Captions and patterns come in pairs, and a caption without a parenthesis gets its pattern added.
// For example "Text (*.txt)|*.txt|Toate|*.*" becomes "Text (*.txt);;Toate (*.*)". Semicolons
// between patterns become spaces, and a caption left over with no pattern is dropped.
QString qtFilterFrom(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& caption = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        out << (caption.contains(QLatin1Char('(')) ? caption : caption + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<QString> QtDialogService::openFile(const FileDialogRequest& request) {
    // The proposed name is joined to the folder so the dialog starts there with that name filled
    // in.
    const QString start = request.fileName.isEmpty() ? request.directory : request.directory + QLatin1Char('/') + request.fileName;
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title, start,
                                                      qtFilterFrom(request.filter));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogService::saveFile(const FileDialogRequest& request) {
    // A dialog object is used instead of the static helper so that a default suffix and a proposed
    // name can be set.
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory, qtFilterFrom(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> QtDialogService::choosePrinter(const FileDialogRequest& request) {
    bool ok = false;
    // The list cannot be edited, so only a listed printer comes back. The first selection is
    // request.fileName's place among the choices, and a -1 from indexOf becomes 0.
    const QString chosen = QInputDialog::getItem(QApplication::activeWindow(),
                                                 request.title.isEmpty() ? QStringLiteral("Imprimanta") : request.title,
                                                 QStringLiteral("Imprimanta:"), request.choices,
                                                 std::max<int>(0, static_cast<int>(request.choices.indexOf(request.fileName))),
                                                 false, &ok);
    if (!ok || chosen.isEmpty()) return std::nullopt;
    return chosen;
}

ScriptedDialogs& ScriptedDialogs::answer(const QString& value) {
    answers_.push_back(value);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::cancel() {
    answers_.push_back(std::nullopt);
    return *this;
}

// The request is recorded before any answer is given, including an unexpected one, so tests can
// check what was asked.
std::optional<QString> ScriptedDialogs::next(const FileDialogRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) {
        ++unexpected_;
        return std::nullopt;
    }
    // A queued nullopt from cancel() is a scripted cancel; either way the answer is used up, so
    // the next dialog gets the next answer.
    const bool answered = answers_.front().has_value();
    const QString value = answered ? *answers_.front() : QString();
    answers_.pop_front();
    if (!answered) return std::nullopt;
    return value;
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogRequest& request) { return next(request); }
std::optional<QString> ScriptedDialogs::saveFile(const FileDialogRequest& request) { return next(request); }
std::optional<QString> ScriptedDialogs::choosePrinter(const FileDialogRequest& request) { return next(request); }
