#pragma once
class QWidget;

// The skin layer: five calls in their fixed places at start-up and shutdown. The look is our
// own steel palette built in; the skin file is only looked for, and a missing file changes
// nothing. Each call answers 1 on success, as the program expects.
int SkinStart();                                              // start the layer
int SkinLoadFile(const char* fileName);                       // the skin file, current directory
int SkinMainWindow(QWidget* mainWindow, const char* section); // skin the main frame
int SkinDialogs(const char* section);                         // skin every dialog from now on
void SkinStop();                                              // stop the layer

bool SkinStarted();
