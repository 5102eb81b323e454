/*
 * Checks how font files are read for their names, registered as application fonts and refused when
 * they hold no font, and how platform Chinese family names map to installed ones. Each file test
 * gets its own folder with a real font copy and a text file named like a font. The registry is
 * shared and outlives the fixture, so a test has to end each registration it makes.
 */
#include "os/ui/FontRegistry.h"
#include "os/ui/TextRasterizer.h"

#include "FontTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ui {
namespace {

class FontRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the file tests need DejaVu
        // Serif installed.
        const std::string installed = test::installedFontFile("DejaVu Serif");
        ASSERT_FALSE(installed.empty()) << "no DejaVu Serif installed";
        m_fontFile = m_folder.file("GameSerif.ttf");
        std::filesystem::copy_file(installed, m_fontFile);
        m_textFile = m_folder.file("NotAFont.ttf");
        std::ofstream(m_textFile) << "just some text, not a font";
    }

    test::TempFolder m_folder;
    std::string m_fontFile;
    std::string m_textFile;
};

TEST_F(FontRegistryTest, ReadsTheNamesOfAFontFile)
{
    const std::optional<FontFileNames> names = FontRegistry::readFontFile(m_fontFile);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->family, "DejaVu Serif");
    EXPECT_EQ(names->postScriptName, "DejaVuSerif");

    for (const std::string& path : { m_textFile, m_folder.file("missing.ttf"), std::string() })
        EXPECT_FALSE(FontRegistry::readFontFile(path)) << path;
}

TEST_F(FontRegistryTest, AFileStaysAnApplicationFontUntilItsLastRegistrationEnds)
{
    FontRegistry& registry = FontRegistry::shared();
    std::string error;
    ASSERT_TRUE(registry.registerFontFile(m_fontFile, error)) << error;
    ASSERT_TRUE(registry.registerFontFile(m_fontFile, error)) << error;
    EXPECT_TRUE(test::isApplicationFont(m_fontFile));

    // Registrations are counted per file: two were made above, so this call leaves one and the
    // font stays; the next call ends the last.
    registry.unregisterFontFile(m_fontFile);
    EXPECT_TRUE(registry.isRegistered(m_fontFile));
    EXPECT_TRUE(test::isApplicationFont(m_fontFile));

    registry.unregisterFontFile(m_fontFile);
    EXPECT_FALSE(registry.isRegistered(m_fontFile));
    EXPECT_FALSE(test::isApplicationFont(m_fontFile));
    // A path that was never registered changes nothing.
    registry.unregisterFontFile(m_textFile);
}

TEST_F(FontRegistryTest, AFileThatIsNotAFontIsRefused)
{
    std::string error;
    EXPECT_FALSE(FontRegistry::shared().registerFontFile(m_textFile, error));
    EXPECT_NE(error.find("NotAFont.ttf"), std::string::npos) << error;
    EXPECT_FALSE(FontRegistry::shared().isRegistered(m_textFile));
    EXPECT_FALSE(test::isApplicationFont(m_textFile));
}

TEST(FontRegistry, PlatformChineseFamiliesStandForTheInstalledNotoFamilies)
{
    const struct {
        const char* name;
        const char* installed;
    } rows[] = {
        { "Songti SC", "Noto Serif CJK SC" },
        { "Songti TC", "Noto Serif CJK TC" },
        { "PingFang SC", "Noto Sans CJK SC" },
        { "PingFang TC", "Noto Sans CJK TC" },
        { "songti sc", "songti sc" },
        { "Microsoft YaHei", "Microsoft YaHei" },
        { "", "" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FontRegistry::installedFamily(row.name), row.installed) << row.name;
        // Only names mapped to a Noto family start with N and are also resolved through the
        // rasterizer. The other rows come back unchanged, "songti sc" among them because the
        // lookup is case-sensitive.
        if (*row.installed == 'N') {
            EXPECT_EQ(TextRasterizer(row.name, 20, {}).familyName(), row.installed) << row.name;
        }
    }
}

} // namespace
} // namespace ui
