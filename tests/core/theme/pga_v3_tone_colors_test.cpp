/*
 * Checks that a tone's badge background is opaque and already blended with the card colour.
 */
#include "core/theme/pga_v3_tone_colors.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

TEST(PgaV3ToneColorsTest, BadgeTintIsTheToneAtATenthOverTheCard)
{
    struct Row {
        PgaV3Tone tone;
        QRgb color;
        QRgb tint;
    };
    // 0x0A111B + (tone - 0x0A111B) * 0.1, channel by channel, rounded.
    const Row rows[] = {
        {PgaV3Tone::up, 0xFF44D37A, 0xFF102425},
        {PgaV3Tone::down, 0xFFFF4D4D, 0xFF231720},
        {PgaV3Tone::flat, 0xFF7088A8, 0xFF141D29},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(toneColor(row.tone), row.color);
        // For up, red is 10 + (68 - 10) * 0.1 = 15.8, which becomes 16 (0x10), so truncating would
        // fail.
        EXPECT_EQ(deltaBgColor(row.tone), row.tint);
        EXPECT_EQ(qAlpha(deltaBgColor(row.tone)), 255);
    }
}

} // namespace
} // namespace kestrevan
