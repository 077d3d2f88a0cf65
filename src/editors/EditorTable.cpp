/*
 * Holds the editor windows and their pages for four models as constexpr rows, and looks up one
 * window by model and slot. Page rows are declared once and pointed to from window rows, so
 * several windows share a page row, and whole window rows are shared between models too. Because
 * these objects have static storage in this unit, pages and windows can keep references to their
 * rows for the whole run. Each model's array lists its five windows in EditorSlot order, and the
 * lookup indexes it by the slot's integer value.
 */
#include "editors/EditorTable.h"

namespace {

// Red, green and blue components for the gain pages' group buttons, taken in order: a row with n
// group buttons lists n colours, and the remaining entries of the array stay zero.
constexpr GroupColour kRed{215, 20, 20};
constexpr GroupColour kGreen{20, 215, 20};
constexpr GroupColour kBlue{20, 20, 215};
constexpr GroupColour kAmber{215, 180, 20};
constexpr GroupColour kCyan{20, 213, 215};
constexpr GroupColour kMagenta{215, 20, 215};

// ---- input pages ----
constexpr EditorPageRow kDsp24Gain{.kind = EditorPageKind::gain,
                                   .className = "CDsp24GainDlg",
                                   .dialog = 178,
                                   .tab = "Gain",
                                   .input = true,
                                   .channels = 2,
                                   .groupRule = GroupRule::sameMovement,
                                   .groupButtons = 1,
                                   .groupColours = {kRed}};
// No groupRule is given, so this row takes the default sameValue, unlike kDsp24Gain, which moves
// grouped faders by the same number of steps.
constexpr EditorPageRow kDsp36InGain{.kind = EditorPageKind::gain,
                                     .className = "CDsp36InGainDlg",
                                     .dialog = 198,
                                     .tab = "Gain",
                                     .input = true,
                                     .channels = 3,
                                     .groupButtons = 1,
                                     .groupColours = {kCyan}};
// Two group buttons use the first two colour entries, cyan then magenta, and groupRule stays
// sameValue.
constexpr EditorPageRow k48InGain{.kind = EditorPageKind::gain,
                                  .className = "C48InGainDlg",
                                  .dialog = 164,
                                  .tab = "Gain",
                                  .input = true,
                                  .channels = 4,
                                  .groupButtons = 2,
                                  .groupColours = {kCyan, kMagenta}};
// Delay rows give no group buttons or colours, and apart from kDsp24OutDelay they keep groupRule
// at sameValue.
constexpr EditorPageRow kDsp24Delay{.kind = EditorPageKind::delay,
                                    .className = "CDsp24DelayDlg",
                                    .dialog = 177,
                                    .tab = "Delay",
                                    .input = true,
                                    .channels = 2};
constexpr EditorPageRow kDsp36InDelay{.kind = EditorPageKind::delay,
                                      .className = "CDsp36InDelayDlg",
                                      .dialog = 199,
                                      .tab = "Delay",
                                      .input = true,
                                      .channels = 3};
constexpr EditorPageRow kDsp48InDelay{.kind = EditorPageKind::delay,
                                      .className = "CDsp48InDelayDlg",
                                      .dialog = 165,
                                      .tab = "Delay",
                                      .input = true,
                                      .channels = 4};

// ---- output pages ----
constexpr EditorPageRow kDsp24Mixer{.kind = EditorPageKind::mixer,
                                    .className = "CDsp24MixerDlg",
                                    .dialog = 184,
                                    .tab = "Mixer",
                                    .channels = 4,
                                    .sources = 2,
                                    .groupRule = GroupRule::none};
// Mixer rows set groupRule to none and give the number of inputs offered per output; here 6
// outputs choose among 2 inputs.
constexpr EditorPageRow kDsp26Mixer{.kind = EditorPageKind::mixer,
                                    .className = "CDsp26MixerDlg",
                                    .dialog = 192,
                                    .tab = "Mixer",
                                    .channels = 6,
                                    .sources = 2,
                                    .groupRule = GroupRule::none};
// Used only by the Dsp36 output window, which otherwise reuses the Dsp26 gain, delay and limit
// pages.
constexpr EditorPageRow kDsp36Mixer{.kind = EditorPageKind::mixer,
                                    .className = "CDsp36MixerDlg",
                                    .dialog = 202,
                                    .tab = "Mixer",
                                    .channels = 6,
                                    .sources = 3,
                                    .groupRule = GroupRule::none};
// The largest mixer: 8 outputs, each offered 4 inputs.
constexpr EditorPageRow kDsp48OutMixer{.kind = EditorPageKind::mixer,
                                       .className = "CDsp48OutMixerDlg",
                                       .dialog = 171,
                                       .tab = "Mixer",
                                       .channels = 8,
                                       .sources = 4,
                                       .groupRule = GroupRule::none};
// This is the only row with focusEditOnSelect set, so selecting a channel moves the focus to its
// gain edit on this page alone.
constexpr EditorPageRow kDsp24OutGain{.kind = EditorPageKind::gain,
                                      .className = "CDsp24OutGainDlg",
                                      .dialog = 183,
                                      .tab = "Gain",
                                      .channels = 4,
                                      .groupButtons = 2,
                                      .groupColours = {kRed, kGreen},
                                      .focusEditOnSelect = true};
// Shared by the Dsp26 and Dsp36 output windows, both with 6 channels and three group buttons.
constexpr EditorPageRow kDsp26OutGain{.kind = EditorPageKind::gain,
                                      .className = "CDsp26OutGainDlg",
                                      .dialog = 191,
                                      .tab = "Gain",
                                      .channels = 6,
                                      .groupButtons = 3,
                                      .groupColours = {kRed, kGreen, kBlue}};
// Four group buttons fill the whole colour array, ending with amber.
constexpr EditorPageRow kDsp48OutGain{.kind = EditorPageKind::gain,
                                      .className = "CDsp48OutGainDlg",
                                      .dialog = 167,
                                      .tab = "Gain",
                                      .channels = 8,
                                      .groupButtons = 4,
                                      .groupColours = {kRed, kGreen, kBlue, kAmber}};
// The only output delay row with sameMovement; the 6- and 8-channel delay rows keep the default
// rule.
constexpr EditorPageRow kDsp24OutDelay{.kind = EditorPageKind::delay,
                                       .className = "CDsp24OutDelayDlg",
                                       .dialog = 182,
                                       .tab = "Delay",
                                       .channels = 4,
                                       .groupRule = GroupRule::sameMovement};
constexpr EditorPageRow kDsp26OutDelay{.kind = EditorPageKind::delay,
                                       .className = "CDsp26OutDelayDlg",
                                       .dialog = 190,
                                       .tab = "Delay",
                                       .channels = 6};
constexpr EditorPageRow kDsp48OutDelay{.kind = EditorPageKind::delay,
                                       .className = "CDsp48OutDelayDlg",
                                       .dialog = 168,
                                       .tab = "Delay",
                                       .channels = 8};
// Limiter rows give only their identity, side and channel count; every other field keeps its
// default.
constexpr EditorPageRow kDsp24Limit{.kind = EditorPageKind::limiter,
                                    .className = "CDsp24LimitDlg",
                                    .dialog = 185,
                                    .tab = "Limit",
                                    .channels = 4};
constexpr EditorPageRow kDsp26OutLimit{.kind = EditorPageKind::limiter,
                                       .className = "CDsp26OutLimitDlg",
                                       .dialog = 193,
                                       .tab = "Limit",
                                       .channels = 6};
// The only row with releaseWithoutBlank set, and the className spelling stands as written.
constexpr EditorPageRow kDsp48OutLimt{.kind = EditorPageKind::limiter,
                                      .className = "CDsp48OutLimtDlg",
                                      .dialog = 169,
                                      .tab = "Limit",
                                      .channels = 8,
                                      .releaseWithoutBlank = true};

// ---- the equaliser page, on each side with the side's channel count ----
constexpr EditorPageRow EqPage(bool input, int channels)
{
    // Every equaliser page shares one class name, one dialog number and no tab text; only the side
    // and the channel count vary.
    return {.kind = EditorPageKind::equaliser,
            .className = "CEQDlg",
            .dialog = 146,
            .tab = "",
            .input = input,
            .channels = channels};
}
// One equaliser row per channel count in use: 2, 3 and 4 on the input side, and 4, 6 and 8 on the
// output side.
constexpr EditorPageRow kEqIn2 = EqPage(true, 2);
constexpr EditorPageRow kEqIn3 = EqPage(true, 3);
constexpr EditorPageRow kEqIn4 = EqPage(true, 4);
constexpr EditorPageRow kEqOut4 = EqPage(false, 4);
constexpr EditorPageRow kEqOut6 = EqPage(false, 6);
constexpr EditorPageRow kEqOut8 = EqPage(false, 8);

// ---- windows ----
constexpr int kOutputX = 10;

using Windows = std::array<EditorWindowRow, kEditorSlots>; // in EditorSlot order

// Windows that two models share.
constexpr EditorWindowRow kDsp24InPut{.slot = EditorSlot::inputGain,
                                      .kind = EditorWindowKind::tabbed,
                                      .className = "CDsp24InPutDlg",
                                      .dialog = 179,
                                      .caption = "Dialog",
                                      .input = true,
                                      .channels = 2,
                                      .pages = {&kDsp24Gain, &kDsp24Delay},
                                      .pageCount = 2};
// Shared with the Dsp26 model, which uses the same two-channel input windows.
constexpr EditorWindowRow kDsp24InEQ{.slot = EditorSlot::inputEq,
                                     .kind = EditorWindowKind::equaliser,
                                     .className = "CDsp24InEQDlg",
                                     .dialog = 181,
                                     .caption = "EQ",
                                     .input = true,
                                     .channels = 2,
                                     .pages = {&kEqIn2},
                                     .pageCount = 1};
// A crossover window has no pages, so pageCount stays 0. This row is shared by the Dsp26 and Dsp36
// models.
constexpr EditorWindowRow kDsp26XOver{.slot = EditorSlot::xover,
                                      .kind = EditorWindowKind::crossover,
                                      .className = "CDsp26XOverDlg",
                                      .dialog = 194,
                                      .caption = "XOver",
                                      .channels = 6};
// Shared by the Dsp26 and Dsp36 models, both with six output channels.
constexpr EditorWindowRow kDsp26OutEQ{.slot = EditorSlot::outputEq,
                                      .kind = EditorWindowKind::equaliser,
                                      .className = "CDsp26OutEQDlg",
                                      .dialog = 197,
                                      .caption = "EQ",
                                      .channels = 6,
                                      .pages = {&kEqOut6},
                                      .pageCount = 1};

// Dsp24 has 2 inputs and 4 outputs. Only the output window moves to x = kOutputX; the others keep
// the default position of 200, 450. The output pages, in tab order, are mixer, gain, delay and
// limit, and a request's page index selects among them.
constexpr Windows kDsp24Windows{{
    kDsp24InPut,
    kDsp24InEQ,
    {.slot = EditorSlot::output,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp24OutPutDlg",
     .dialog = 186,
     .caption = "Dialog",
     .channels = 4,
     .x = kOutputX,
     .pages = {&kDsp24Mixer, &kDsp24OutGain, &kDsp24OutDelay, &kDsp24Limit},
     .pageCount = 4},
    {.slot = EditorSlot::xover,
     .kind = EditorWindowKind::crossover,
     .className = "CDsp24XOverDlg",
     .dialog = 188,
     .caption = "XOver",
     .channels = 4},
    {.slot = EditorSlot::outputEq,
     .kind = EditorWindowKind::equaliser,
     .className = "CDsp24OutEQDlg",
     .dialog = 187,
     .caption = "EQ",
     .channels = 4,
     .pages = {&kEqOut4},
     .pageCount = 1},
}};

// Dsp26 reuses the Dsp24 input windows but has its own six-channel output, crossover and
// output-equaliser windows.
constexpr Windows kDsp26Windows{{
    kDsp24InPut,
    kDsp24InEQ,
    {.slot = EditorSlot::output,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp26OutPutDlg",
     .dialog = 196,
     .caption = "Dialog",
     .channels = 6,
     .x = kOutputX,
     .pages = {&kDsp26Mixer, &kDsp26OutGain, &kDsp26OutDelay, &kDsp26OutLimit},
     .pageCount = 4},
    kDsp26XOver,
    kDsp26OutEQ,
}};

// Dsp36 has 3 inputs and 6 outputs, with its own input windows and mixer, and borrows the Dsp26
// crossover and output equaliser.
constexpr Windows kDsp36Windows{{
    {.slot = EditorSlot::inputGain,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp36InPutDlg",
     .dialog = 200,
     .caption = "InPut",
     .input = true,
     .channels = 3,
     .pages = {&kDsp36InGain, &kDsp36InDelay},
     .pageCount = 2},
    {.slot = EditorSlot::inputEq,
     .kind = EditorWindowKind::equaliser,
     .className = "CDsp36InEQDlg",
     .dialog = 201,
     .caption = "EQ",
     .input = true,
     .channels = 3,
     .pages = {&kEqIn3},
     .pageCount = 1},
    {.slot = EditorSlot::output,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp36OutPutDlg",
     .dialog = 203,
     .caption = "Dialog",
     .channels = 6,
     .x = kOutputX,
     .pages = {&kDsp36Mixer, &kDsp26OutGain, &kDsp26OutDelay, &kDsp26OutLimit},
     .pageCount = 4},
    kDsp26XOver,
    kDsp26OutEQ,
}};

// Dsp48 has 4 inputs and 8 outputs, and every row is its own; the captions "InPutDlg" and
// "OutPutDlg" stand as given.
constexpr Windows kDsp48Windows{{
    {.slot = EditorSlot::inputGain,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp48InPutDlg",
     .dialog = 163,
     .caption = "InPutDlg",
     .input = true,
     .channels = 4,
     .pages = {&k48InGain, &kDsp48InDelay},
     .pageCount = 2},
    {.slot = EditorSlot::inputEq,
     .kind = EditorWindowKind::equaliser,
     .className = "C48InPutEQDlg",
     .dialog = 170,
     .caption = "EQ",
     .input = true,
     .channels = 4,
     .pages = {&kEqIn4},
     .pageCount = 1},
    {.slot = EditorSlot::output,
     .kind = EditorWindowKind::tabbed,
     .className = "CDsp48OutPutDlg",
     .dialog = 180,
     .caption = "OutPutDlg",
     .channels = 8,
     .x = kOutputX,
     .pages = {&kDsp48OutMixer, &kDsp48OutGain, &kDsp48OutDelay, &kDsp48OutLimt},
     .pageCount = 4},
    {.slot = EditorSlot::xover,
     .kind = EditorWindowKind::crossover,
     .className = "CDsp48XoverDlg",
     .dialog = 172,
     .caption = "XOver",
     .channels = 8},
    {.slot = EditorSlot::outputEq,
     .kind = EditorWindowKind::equaliser,
     .className = "CDsp48OutPutEQDlg",
     .dialog = 174,
     .caption = "EQ",
     .channels = 8,
     .pages = {&kEqOut8},
     .pageCount = 1},
}};

// Indexed by model number in order: 0 Dsp24, 1 Dsp26, 2 Dsp36, 3 Dsp48.
constexpr std::array<const Windows*, 4> kWindowsOfModel{&kDsp24Windows, &kDsp26Windows,
                                                        &kDsp36Windows, &kDsp48Windows};

} // namespace

const EditorWindowRow& EditorWindowOf(int model, EditorSlot slot)
{
    // Any model outside 0 to 3, negative or too large, falls back to 0, so model 7 returns the
    // Dsp24 windows.
    const int m = model >= 0 && model < 4 ? model : 0;
    // The slot is not range-checked; the lookup relies on its value being below kEditorSlots and
    // on each array holding the window of slot i at index i.
    return (*kWindowsOfModel[m])[static_cast<int>(slot)];
}
