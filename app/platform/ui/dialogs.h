#pragma once
// Open, save and system printer dialogs as a service. Cancel is a result
// (an empty optional), never an exception. Tests install ScriptedDialogs.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct FileDialogRequest {
    enum class Kind { Open, Save, PrinterChoice };
    Kind kind = Kind::Open;
    QString title;
    QString filter;       // "Fisiere SQL (*.sql)|*.sql" or Qt's "Fisiere SQL (*.sql)" form
    QString directory;    // starting folder
    QString fileName;     // proposed name; for a printer choice, the printer selected at first
    QString defaultSuffix;
    QStringList choices;  // printer names, for a printer choice
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileDialogRequest& request) = 0;
    // The system printer dialog: a printer name among request.choices, or nothing.
    virtual std::optional<QString> choosePrinter(const FileDialogRequest& request) = 0;
};

std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service);
DialogService& dialogs();

class QtDialogService : public DialogService {
public:
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> choosePrinter(const FileDialogRequest& request) override;
};

// Scripted answers for tests, taken in order whatever the dialog's kind; a
// dialog with no answer left is recorded as unexpected and cancelled.
class ScriptedDialogs : public DialogService {
public:
    ScriptedDialogs& answer(const QString& value);
    ScriptedDialogs& cancel();

    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> choosePrinter(const FileDialogRequest& request) override;

    const std::vector<FileDialogRequest>& shown() const { return shown_; }
    int unexpected() const { return unexpected_; }
    std::size_t pending() const { return answers_.size(); }

private:
    std::optional<QString> next(const FileDialogRequest& request);
    std::deque<std::optional<QString>> answers_;
    std::vector<FileDialogRequest> shown_;
    int unexpected_ = 0;
};

// Turns a Basic filter ("Text (*.txt)|*.txt|Toate (*.*)|*.*") into Qt's form.
QString qtFilterFrom(const QString& filter);
