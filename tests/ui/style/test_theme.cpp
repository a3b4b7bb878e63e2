/*
 * Checks that set_theme swaps the colours inside one live THEME object while the dark and light
 * source palettes keep their own values. Role names and enum values must convert both ways without
 * loss. Buttons take their colours from THEME when they are built, so the order of set_theme and
 * construction decides what a button shows.
 */
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/theme.h"

#include <gtest/gtest.h>
#include <QWidget>

using namespace pellio;

TEST(Theme, SetThemeChoosesPalette)
{
    // Case and outer spaces are ignored, so "  dArK " selects dark. An empty name also gives dark,
    // while an unknown one such as "blue" gives light. The last case leaves dark live when the
    // loop ends.
    const struct {
        const char* name;
        const char* bg;
    } cases[] = {
        {"", "#0B1020"},     {"  dArK ", "#0B1020"}, {"LIGHT", "#F6F8FF"},
        {"blue", "#F6F8FF"}, {"dark", "#0B1020"},
    };
    // The address must survive every switch, or code holding a pointer or reference to THEME would
    // miss the new colours.
    const Palette* before = &THEME;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_theme(QString::fromUtf8(c.name));
        EXPECT_EQ(THEME[ColorRole::bg], QLatin1StringView(c.bg));
    }
    EXPECT_EQ(&THEME, before);
    EXPECT_EQ(THEME_DARK[ColorRole::bg], "#0B1020");
    EXPECT_EQ(THEME_LIGHT[ColorRole::bg], "#F6F8FF");
}

TEST(Theme, BothPalettesColourEveryRoleAndNamesRoundTrip)
{
    EXPECT_EQ(all_color_roles().size(), 20u);
    QStringList names;
    for (const ColorRole role : all_color_roles()) {
        const QString name = color_role_name(role);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(parse_color_role(name), role);
        EXPECT_FALSE(names.contains(name));
        names.append(name);
        for (const Palette* palette : {&THEME_DARK, &THEME_LIGHT}) {
            // Seven characters is "#" plus six hex digits. Length alone would accept "#GGGGGG", so
            // the parsed colour is checked too.
            EXPECT_EQ((*palette)[role].size(), 7);
            EXPECT_TRUE(palette->color(role).isValid());
        }
    }
    EXPECT_EQ(color_role_name(ColorRole::card_border), QLatin1StringView("card_border"));
    EXPECT_EQ(color_role_name(ColorRole::danger_btn_text), QLatin1StringView("danger_btn_text"));
    EXPECT_EQ(parse_color_role(u"selected_hover"), ColorRole::selected_hover);
    // Role names must match exactly, unlike theme names: a capital, a hyphen or a trailing space
    // gives nullopt.
    for (const char16_t* unknown : {u"", u"Bg", u"card-border", u"bg "}) {
        EXPECT_EQ(parse_color_role(unknown), std::nullopt);
    }
}

TEST(Theme, NoteColorsFallBackToYellow)
{
    EXPECT_STREQ(note_color("Red").accent, "#FF6B8A");
    EXPECT_STREQ(note_color("Purple").name, "Yellow");
    EXPECT_STREQ(note_color("").name, "Yellow");
    // The lookup is case-sensitive: "Red" is found above, but "red" falls back.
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
    // Fields left unset still come from the theme.
    own.border_color = QColor("#123456");
    NeonButton custom(&parent, "b", own);
    EXPECT_EQ(custom.border_color(), QColor("#123456"));
    EXPECT_EQ(custom.corner_radius(), 12);
    EXPECT_EQ(custom.fill_color(), QColor("#101B3A"));

    DangerButton dark_danger(&parent, "d");
    EXPECT_EQ(dark_danger.fill_color(), QColor("#2A121B"));
    EXPECT_EQ(dark_danger.hover_color(), QColor("#3A1625"));
    EXPECT_EQ(dark_danger.border_color(), QColor("#7A2A3C"));
    EXPECT_EQ(dark_danger.text_color(), QColor("#FFD7DE"));

    set_theme("light");
    DangerButton danger(&parent, "c");
    EXPECT_EQ(danger.fill_color(), QColor("#FEE2E2"));
    EXPECT_EQ(danger.hover_color(), QColor("#FECACA"));
    EXPECT_EQ(danger.border_color(), QColor("#FCA5A5"));
    EXPECT_EQ(danger.text_color(), QColor("#991B1B"));
    // Built before the switch: keeps its colours.
    EXPECT_EQ(plain.fill_color(), QColor("#101B3A"));
}
