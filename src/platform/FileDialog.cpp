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
    if (!text.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = text.split(QLatin1Char('|'));
    QStringList filters;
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
    if (Handler()) return Handler()(request);
    QString start = QString::fromStdString(request.directory);
    if (start.isEmpty()) start = QDir::currentPath();
    if (!request.defaultName.empty())
        start = QDir(start).filePath(QString::fromStdString(request.defaultName));
    const QString title = QString::fromStdString(request.title);
    const QString filter = QString::fromStdString(ToQtFilter(request.filter));
    const QString path = request.save ? QFileDialog::getSaveFileName(parent, title, start, filter)
                                      : QFileDialog::getOpenFileName(parent, title, start, filter);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}
