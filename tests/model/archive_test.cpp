/*
 * Tests how CArchive stores strings and little-endian scalars. Stored captures the bytes written
 * for one string. Each check then reads them back through a CArchive built from those bytes, using
 * Ok and AtEnd to confirm that exactly the stored bytes were consumed.
 */
#include "model/Archive.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Stored(std::string text)
{
    CArchive ar;
    ar.Io(text);
    return ar.Bytes();
}

TEST(Archive, StringPrefixFormsByLength)
{
    struct Case
    {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // Lengths up to 254 take a single length byte. 255 and longer switch to a 0xFF marker followed
    // by a wider count, and 0xFFFE needs a second marker and a four-byte count.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const auto bytes = Stored(std::string(c.length, 'x'));
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
        CArchive in(bytes);
        std::string back;
        in.Io(back);
        EXPECT_TRUE(in.Ok());
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(back.size(), c.length);
    }
}

TEST(Archive, TextIsLatin1WithQuestionMarkOutside)
{
    const auto bytes = Stored("Ä中");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0xC4, '?'}));
    CArchive in(bytes);
    std::string back;
    in.Io(back);
    EXPECT_EQ(back, "Ä?");
}

TEST(Archive, ScalarsAreLittleEndian)
{
    CArchive ar;
    int16_t w = -2;
    int32_t d = 0x01020304;
    double f = 1.0;
    ar << uint8_t{7} << w << d << f;
    EXPECT_EQ(ar.Bytes(),
              (std::vector<uint8_t>{7, 0xFE, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(Archive, ReadPastEndFailsAndLeavesFieldsUntouched)
{
    CArchive in(std::vector<uint8_t>{5, 'a', 'b'}); // prefix says 5, two bytes follow
    std::string text = "keep";
    in.Io(text);
    EXPECT_FALSE(in.Ok());
    // A failed read leaves its target unchanged, and once the archive has failed, later reads
    // leave their targets unchanged too.
    EXPECT_EQ(text, "keep");
    int32_t later = 9;
    in.Io(later);
    EXPECT_EQ(later, 9);

    // A prefix claiming a huge length with nothing after it must also fail.
    CArchive longPrefix(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    longPrefix.Io(text);
    EXPECT_FALSE(longPrefix.Ok());
}

} // namespace
