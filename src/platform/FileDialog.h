#pragma once
#include <functional>
#include <optional>
#include <string>

class QWidget;

struct FileDialogRequest
{
    bool save = false;       // a save dialog, otherwise an open dialog
    std::string title;       // empty: the platform's own title
    std::string directory;   // where it starts; empty: the current directory
    std::string defaultName; // file name proposed
    // Filters in the program's own form: "Parameter Files (*.dia24)|*.dia24|All Files|*.*||";
    // a filter already in the "Name (*.x);;Other (*.y)" form is used as it is.
    std::string filter;
    // Added (after a dot) to a name typed without an extension, before the dialog checks the
    // name: a save dialog's question before replacing a file then names the file written.
    std::string defaultSuffix;
};

// The file dialog of the program: the chosen path (UTF-8), or nothing when cancelled.
std::optional<std::string> ChooseFile(const FileDialogRequest& request, QWidget* parent = nullptr);

// Tests hand in the answer; returns the previous handler; an empty handler restores the real one.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// "A (*.x)|*.x|B|*.y||" -> "A (*.x);;B (*.y)"
std::string ToQtFilter(const std::string& filter);
