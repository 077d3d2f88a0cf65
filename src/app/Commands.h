#pragma once

// Command numbers of the menus and accelerators.
enum Command : int {
    ID_DEVICE_VRK240 = 32771,      // menu 128: close the start page, open a 2 in/4 out panel
    ID_DEVICE_VRK480 = 32776,      // menu 128: close the start page, open a 4 in/8 out panel
    ID_DEVICE_VRK240_MORE = 32774, // menu 129: another 2 in/4 out panel beside the active one
    ID_DEVICE_VRK480_MORE = 32773, // menu 129: another 4 in/8 out panel beside the active one
    ID_DEVICE_FRAME_LOG = 32790,   // menu 129: the active panel's frame log
    ID_DEVICE_REMOTE = 32791,      // menu 129: the active panel's remote page and API
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_EDIT_STORE_A = 32840, // a panel's A/B comparison: store or recall slot A or B
    ID_EDIT_STORE_B = 32841,
    ID_EDIT_RECALL_A = 32842,
    ID_EDIT_RECALL_B = 32843,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
};

// Resource numbers of the shell.
inline constexpr int IDR_MAINFRAME = 128; // main frame, its menu and accelerators; the start page
inline constexpr int IDR_PANEL = 129;     // the device panels' child windows and their menu
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_START = 101;
