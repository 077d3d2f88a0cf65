#include "device/ReportTable.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(small.ColumnCount(), 7);
    EXPECT_EQ(small.Heading(0), "");
    EXPECT_EQ(small.Heading(1), "CH_A");
    EXPECT_EQ(small.Heading(3), "CH_1");
    EXPECT_EQ(small.Heading(6), "CH_4");
    const CReportTable three(data, kPanelFamilies[2]);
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
    data.Input(0).SetDelay(475);
    data.Input(1).SetDelay(476);
    data.Input(0).SetGain(0);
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
    EXPECT_EQ(table.Cell(41, 1), "");
    EXPECT_EQ(table.Cell(0, 7), "");
}

} // namespace
