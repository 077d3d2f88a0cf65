/*
 * Tests CReportTable, which turns a CAudio_Data and a panel family into a text grid. Column 0
 * holds row labels, then come lettered input columns and numbered output columns. The plain layout
 * always has the fixed list of 41 labels. The customer layout removes source rows the model lacks
 * and shows "Off" instead of the values of anything switched off. Row looks a label up in the
 * fixed list, while ShownRow searches the table's own column 0, because rows shift in the customer
 * layout.
 */
#include "device/ReportTable.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

namespace {

// Index of the label in the fixed list, or -1. It matches table rows only in the plain layout.
int Row(std::string_view label)
{
    const auto& labels = CReportTable::RowLabels();
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == label) return static_cast<int>(i);
    return -1;
}

TEST(ReportTable, ColumnsFollowTheModel)
{
    CAudio_Data data;
    const CReportTable small(data, kPanelFamilies[0]);
    // Family 0 has 1 label column, 2 inputs (CH_A and CH_B) and 4 outputs (CH_1 to CH_4), which
    // makes 7 columns.
    EXPECT_EQ(small.ColumnCount(), 7);
    EXPECT_EQ(small.Heading(0), "");
    EXPECT_EQ(small.Heading(1), "CH_A");
    EXPECT_EQ(small.Heading(3), "CH_1");
    EXPECT_EQ(small.Heading(6), "CH_4");
    const CReportTable three(data, kPanelFamilies[2]);
    // Family 2 has 3 inputs and 6 outputs, so 1 + 3 + 6 = 10 columns, and outputs start at column
    // 4.
    EXPECT_EQ(three.ColumnCount(), 10);
    EXPECT_EQ(three.Heading(3), "CH_C");
    EXPECT_EQ(three.Heading(4), "CH_1"); // the first output column is column 4, no CH_D
    EXPECT_EQ(CReportTable::RowLabels().size(), 41u);
    EXPECT_EQ(three.Cell(40, 0), "Release");
    EXPECT_EQ(three.Header(), "QZDriver Type：QZ_36\r\nProgram Name:NewProgram");
}

TEST(ReportTable, CellTextsComeFromTheRecords)
{
    CAudio_Data data;
    // Delays 475 and 476 show as "9.975" and "10.0"; input 0 at gain 0 shows "-40.0", while input
    // 1 keeps "0.0".
    data.Input(0).SetDelay(475);
    data.Input(1).SetDelay(476);
    data.Input(0).SetGain(0);
    // Sources 5 is binary 0101, so CHA and CHC show "On" and CHB and CHD show "Off" for output 1.
    // An input column shows nothing for source rows.
    data.Output(0).SetSources(5);
    data.Output(0).SetLimAttack(6);
    data.Output(1).SetLimAttack(7);
    data.Output(0).Band(1).SetType(1);
    data.Output(0).Band(1).SetSlope(1);
    const CReportTable table(data, kPanelFamilies[0]);
    struct Case
    {
        std::string_view label;
        int column;
        std::string text;
    };
    const Case cases[] = {
        {"Name", 1, "A"},         {"Name", 3, "1"},        {"Gain", 1, "-40.0"},
        {"Gain", 2, "0.0"},       {"Polarity", 1, "Pol+"}, {"Delay", 1, "9.975"},
        {"Delay", 2, "10.0"},     {"EQ1 Type", 1, "PEQ"},  {"EQ2 Type", 3, "Lo_Shf"},
        {"EQ2 BW", 3, "12dB"},    {"Src CHA", 3, "On"},    {"Src CHB", 3, "Off"},
        {"Src CHC", 3, "On"},     {"Src CHD", 3, "Off"},   {"Src CHA", 1, ""},
        {"Attack", 3, "0.9"},     {"Attack", 4, "1"},      {"Threshold", 1, ""},
        {"XFreq_Lo", 3, "20000"}, {"XFreq_Hi", 3, "20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Cell(Row(c.label), c.column), c.text) << c.label << " column " << c.column;
    // Row 41 and column 7 are both past the table and give empty text.
    EXPECT_EQ(table.Cell(41, 1), "");
    EXPECT_EQ(table.Cell(0, 7), "");
}

// The row of the table shown with this label, or -1.
int ShownRow(const CReportTable& table, std::string_view label)
{
    for (int row = 0; row < table.RowCount(); ++row)
        if (table.Cell(row, 0) == label) return row;
    return -1;
}

// The report a customer reads: the product's name, "Off" for what is switched off and nothing
// of its settings, the model's own sources only; the plain layout keeps its 41 rows as they are.
TEST(ReportTable, TheCustomersLayoutSaysOffAndShowsTheModelsSourcesOnly)
{
    CAudio_Data data;
    CAudio_OutData& first = data.Output(0);
    // Band 0 plays at +3 dB. Band 1 is bypassed with its values kept, so the customer layout shows
    // "Off" and blanks its values.
    first.Band(0).ApplyPackedBand(330, 250, 40, 0, CFilter::peaking); // +3 dB: plays
    first.Band(1).ApplyPackedBand(330, 500, 40, 0, CFilter::peaking);
    first.Band(1).SetBypass(1); // switched off, its values kept
    first.HighPass().SetFreq(80);
    // A low pass at 20000 and a threshold of 400 count as off in the customer layout, while the
    // plain layout still prints "20000" and "20".
    first.LowPass().SetFreq(20000); // off at the top of the range
    first.SetLimThreshold(400);     // +20 dBu: never limits
    CAudio_OutData& second = data.Output(1);
    // The second output has a high pass at 20 and a bypassed low pass, both shown as "Off", and a
    // threshold of 80 shown as "-12".
    second.HighPass().SetFreq(20);
    second.LowPass().SetFreq(5000);
    second.LowPass().SetBypass(1);
    second.SetLimThreshold(80);

    const CReportTable customer(data, kPanelFamilies[0], ReportLayout::customer);
    EXPECT_EQ(customer.Header(), "Model: VRK240 (2 in / 4 out)\r\nProgram: NewProgram");
    // 41 fixed rows minus 4 source rows plus this model's 2 inputs gives 39.
    EXPECT_EQ(customer.RowCount(), 39);
    // Src CHC and CHD are gone, so XType_Lo directly follows Src CHB.
    EXPECT_EQ(customer.Cell(ShownRow(customer, "Src CHB") + 1, 0), "XType_Lo");
    EXPECT_EQ(ShownRow(customer, "Src CHC"), -1);
    EXPECT_EQ(ShownRow(customer, "Src CHD"), -1);
    struct Case
    {
        std::string_view label;
        int column;
        std::string text;
    };
    const Case cases[] = {
        {"EQ1 Type", 3, "PEQ"}, {"EQ1 Gain", 3, "3.0"},  {"EQ1 Freq", 3, "250"},
        {"EQ2 Type", 3, "Off"}, {"EQ2 Gain", 3, ""},     {"EQ2 Freq", 3, ""},
        {"EQ2 BW", 3, ""},      {"EQ1 Type", 1, "Off"},  {"XType_Hi", 3, "ButtWorth"},
        {"XFreq_Hi", 3, "80"},  {"XType_Lo", 3, "Off"},  {"XFreq_Lo", 3, ""},
        {"XSLope_Lo", 3, ""},   {"XType_Hi", 4, "Off"},  {"XFreq_Hi", 4, ""},
        {"XType_Lo", 4, "Off"}, {"Threshold", 3, "Off"}, {"Attack", 3, ""},
        {"Release", 3, ""},     {"Threshold", 4, "-12"}, {"Attack", 4, "0.3"},
        {"Src CHA", 3, "On"},   {"Src CHB", 3, "Off"},   {"Name", 3, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(customer.Cell(ShownRow(customer, c.label), c.column), c.text)
            << c.label << " column " << c.column;

    // The plain table as it always was.
    const CReportTable plain(data, kPanelFamilies[0]);
    // The plain layout keeps every row and shows bypassed and off values as they are stored.
    EXPECT_EQ(plain.RowCount(), CReportTable::kRows);
    EXPECT_EQ(plain.Cell(Row("EQ2 Type"), 3), "PEQ");
    EXPECT_EQ(plain.Cell(Row("EQ2 Freq"), 3), "500");
    EXPECT_EQ(plain.Cell(Row("XFreq_Lo"), 3), "20000");
    EXPECT_EQ(plain.Cell(Row("Threshold"), 3), "20");
    EXPECT_EQ(plain.Cell(Row("Src CHC"), 3), "Off");

    // Every model's sources, and its name.
    const std::string names[] = {"VRK240 (2 in / 4 out)", "VRK260 (2 in / 6 out)",
                                 "VRK360 (3 in / 6 out)", "VRK480 (4 in / 8 out)"};
    for (const PanelFamily& family : kPanelFamilies) {
        const CReportTable table(data, family, ReportLayout::customer);
        // The same formula holds for every family, and Release stays the last row; names are
        // indexed by the family's model.
        EXPECT_EQ(table.RowCount(), CReportTable::kRows - 4 + family.inputs);
        EXPECT_EQ(CReportTable::ProductName(family), names[family.model]);
        EXPECT_EQ(table.Cell(table.RowCount() - 1, 0), "Release");
    }
}

} // namespace
