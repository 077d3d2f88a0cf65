/*
 * Shows the program's open and save dialogs through QFileDialog, after turning the program's
 * pipe-separated filter strings into Qt's form. While a non-empty handler is set, it answers
 * instead of the screen.
 */
#include "platform/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace {

FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}

} // namespace

std::string ToQtFilter(const std::string& filter)
{
    const QString text = QString::fromStdString(filter);
    // A string with no pipe is taken to be in Qt's form already and is returned unchanged.
    if (!text.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = text.split(QLatin1Char('|'));
    QStringList filters;
    // Walks name and pattern pairs: "A (*.x)|*.x|B|*.y||" splits into A (*.x), *.x, B, *.y, "",
    // "". The empty name at index 4 ends the list. B has no parenthesis, so it gets its patterns
    // appended as "B (*.y)", with semicolons turned to spaces.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (name.isEmpty()) break;
        filters << (name.contains(QLatin1Char('(')) ? name : name + " (" + patterns + ")");
    }
    return filters.join(QStringLiteral(";;")).toStdString();
}

std::optional<std::string> ChooseFile(const FileDialogRequest& request, QWidget* parent)
{
    // A non-empty handler answers without any dialog being shown.
    if (Handler()) return Handler()(request);
    QString start = QString::fromStdString(request.directory);
    if (start.isEmpty()) start = QDir::currentPath();
    // A proposed name is joined to the start directory, so the dialog starts at that file name.
    if (!request.defaultName.empty())
        start = QDir(start).filePath(QString::fromStdString(request.defaultName));
    const QString title = QString::fromStdString(request.title);
    const QString filter = QString::fromStdString(ToQtFilter(request.filter));
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
        // A desktop's own dialog may ask about replacing the name as typed, before the suffix.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog that gives no path, or an empty one, counts as cancelled.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // Hands back the old handler so the caller can put it back later.
    return std::exchange(Handler(), std::move(handler));
}
