#pragma once

// What the link session tells its panel, as (message, wParam, lParam) through IMessageTarget.
// lParam is always 0. WM_LINK_LEVELS is posted; the others are sent.
inline constexpr unsigned WM_LINK_RECALLED = 0x046E; // working state of the last output arrived
inline constexpr unsigned WM_LINK_PROGRAM = 0x046F; // upload: last output of program wParam arrived
inline constexpr unsigned WM_LINK_SETTINGS = 0x0470; // system item 20 arrived (wParam 20)
inline constexpr unsigned WM_LINK_IDENT = 0x0471;    // identification arrived (wParam 21)
inline constexpr unsigned WM_LINK_ITEM2 = 0x0472;    // system item 2 arrived
inline constexpr unsigned WM_LINK_LEVELS = 0x0473;   // level values arrived
// The user-program count arrived (wParam 4). It comes unasked, possibly after the settings the
// panel copies with WM_LINK_SETTINGS, so it is told on its own (0x0474 is the link's text).
inline constexpr unsigned WM_LINK_USER_PROGRAMS = 0x0475;
