#pragma once
#include "app/PanelEditor.h"

#include <array>
#include <string_view>

// The editor windows and their pages, per model, as data: about forty named windows and pages
// share a handful of behaviours, and these rows say what differs.

enum class EditorWindowKind { tabbed, equaliser, crossover };
enum class EditorPageKind { gain, delay, limiter, mixer, equaliser };

// How an edit of one channel reaches the other channels of its group.
enum class GroupRule {
    none,         // mixer pages: no groups
    sameValue,    // the members get the same new value
    sameMovement, // the members' faders move by the same number of steps
};

struct GroupColour
{
    int red = 0, green = 0, blue = 0;
};

struct EditorPageRow
{
    EditorPageKind kind;
    std::string_view className;
    int dialog;           // dialog resource number
    std::string_view tab; // the page's tab in its tabbed window
    bool input = false;   // a page of the input side
    int channels = 0;     // channel columns
    int sources = 0;      // mixer pages: inputs offered per output
    GroupRule groupRule = GroupRule::sameValue;
    int groupButtons = 0; // gain pages: "Group1" ...
    std::array<GroupColour, 4> groupColours{};
    bool releaseWithoutBlank = false; // limiter pages: "4X(" instead of "4X ("
    bool focusEditOnSelect = false;   // selecting a channel moves the focus to its gain edit
};

struct EditorWindowRow
{
    EditorSlot slot;
    EditorWindowKind kind;
    std::string_view className;
    int dialog;
    std::string_view caption; // the resource's caption, before "Device:" replaces it
    bool input = false;
    int channels = 0;
    int x = 200, y = 450; // screen position on first initialisation
    // Tabbed windows: the pages in tab order (request page = index). Equaliser windows: the
    // equaliser page. Crossover windows: none.
    std::array<const EditorPageRow*, 4> pages{};
    int pageCount = 0;
};

// The row of a model's editor window; every model has all five.
const EditorWindowRow& EditorWindowOf(int model, EditorSlot slot);
