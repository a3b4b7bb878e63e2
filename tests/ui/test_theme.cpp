/*
 * Checks palettes that are looked up by role name, and the buttons that draw on them. set_theme
 * must refill the single live THEME with a full set of roles, whichever palette is chosen. Buttons
 * read it while being built, which lets the last test remove roles, build a button and put the
 * palette back before checking the colours.
 */
#include "pellio/ui/style/theme.h"
#include "pellio/ui/style/widgets.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace pellio;

TEST(Theme, SetThemeChoosesPalette)
{
    const struct {
        const char* name;
        const char* bg;
    } cases[] = {
        {"", "#0B1020"}, {"  dArK ", "#0B1020"}, {"LIGHT", "#F6F8FF"}, {"blue", "#F6F8FF"}, {"dark", "#0B1020"},
    };
    const Palette* before = &THEME;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_theme(c.name);
        EXPECT_EQ(THEME["bg"], c.bg);
        EXPECT_EQ(THEME.size(), 20u);
        // Both palettes must offer the same roles, so a switch neither drops a role nor leaves an
        // old one behind.
        EXPECT_EQ(THEME.roles(), THEME_DARK.roles());
    }
    EXPECT_EQ(&THEME, before);
    EXPECT_EQ(THEME_DARK["bg"], "#0B1020");
    EXPECT_EQ(THEME_LIGHT["bg"], "#F6F8FF");
    EXPECT_EQ(THEME_LIGHT.roles(), THEME_DARK.roles());
}

TEST(Theme, NoteColorsFallBackToYellow)
{
    EXPECT_STREQ(note_color("Red").accent, "#FF6B8A");
    EXPECT_STREQ(note_color("Purple").name, "Yellow");
    EXPECT_STREQ(note_color("").name, "Yellow");
    EXPECT_STREQ(note_color("red").name, "Yellow");
}

TEST(Buttons, DefaultsFromLiveThemeAndCallerWins)
{
    QWidget parent;
    NeonButton plain(&parent, "a");
    EXPECT_EQ(plain.corner_radius(), 12);
    EXPECT_EQ(plain.fill_color(), QColor("#101B3A"));
    EXPECT_EQ(plain.hover_color(), QColor("#172553"));
    EXPECT_EQ(plain.border_width(), 1);
    EXPECT_EQ(plain.border_color(), QColor("#273463"));
    EXPECT_EQ(plain.text_color(), QColor("#E8ECFF"));

    ButtonOptions own;
    own.border_color = QColor("#123456");
    NeonButton custom(&parent, "b", own);
    EXPECT_EQ(custom.border_color(), QColor("#123456"));
    EXPECT_EQ(custom.corner_radius(), 12);
    EXPECT_EQ(custom.fill_color(), QColor("#101B3A"));

    // The switch has to come before the construction below, since a button keeps the colours it
    // was built with.
    set_theme("light");
    DangerButton danger(&parent, "c");
    EXPECT_EQ(danger.fill_color(), QColor("#FEE2E2"));
    EXPECT_EQ(danger.hover_color(), QColor("#FECACA"));
    EXPECT_EQ(danger.border_color(), QColor("#FCA5A5"));
    EXPECT_EQ(danger.text_color(), QColor("#991B1B"));
    // Built before the switch: keeps its colours.
    EXPECT_EQ(plain.fill_color(), QColor("#101B3A"));
}

TEST(Buttons, DangerFallbacksWhenRolesMissing)
{
    // A full copy, not a reference, because the live palette is edited next.
    const Palette saved = THEME;
    // remove_if moves the kept pairs to the front and returns their new end; erase then cuts off
    // the rest. Only roles starting with "danger_btn_" go.
    THEME.entries.erase(std::remove_if(THEME.entries.begin(), THEME.entries.end(),
                                       [](const auto& e) { return e.first.startsWith("danger_btn_"); }),
                        THEME.entries.end());
    QWidget parent;
    DangerButton danger(&parent, "x");
    // Restored before the checks so that later tests find a complete palette. The button already
    // holds its colours, so this does not alter them.
    THEME.assign(saved);
    // The fallbacks are the dark danger colours, not light ones such as #FEE2E2.
    EXPECT_EQ(danger.fill_color(), QColor("#2A121B"));
    EXPECT_EQ(danger.hover_color(), QColor("#3A1625"));
    EXPECT_EQ(danger.border_color(), QColor("#7A2A3C"));
    EXPECT_EQ(danger.text_color(), QColor("#FFD7DE"));
}
