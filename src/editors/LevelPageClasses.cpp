/*
 * Finds a page row by class name in the input-gain and output windows of models 0 to 3, and
 * returns the first match.
 */
#include "editors/LevelPageClasses.h"

const EditorPageRow& PageRowNamed(std::string_view className)
{
    for (int model = 0; model < 4; ++model) {
        for (EditorSlot slot : {EditorSlot::inputGain, EditorSlot::output}) {
            const EditorWindowRow& window = EditorWindowOf(model, slot);
            for (int p = 0; p < window.pageCount; ++p) {
                const EditorPageRow* row = window.pages[static_cast<size_t>(p)];
                if (row && row->className == className) return *row;
            }
        }
    }
    // For an unknown name: the first page of model 0's input-gain window.
    return *EditorWindowOf(0, EditorSlot::inputGain).pages[0];
}
