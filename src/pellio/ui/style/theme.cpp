/*
 * Holds the dark and light colour tables, checks them at compile time and lets the program switch
 * between them at run time. Two choices are kept apart: set_theme() copies a palette into THEME,
 * while set_appearance_mode() stores its mode in g_appearance and builds the QApplication palette
 * from THEME_DARK or THEME_LIGHT directly. Changing one leaves the other as it was, so a full
 * switch needs both calls. Names, roles and colours are all looked up by the enumerator's number.
 */
#include "pellio/ui/style/theme.h"

#include <QApplication>
#include <QPalette>

namespace pellio {

namespace {

// Position is the only link to ColorRole: card_border has the value 4 and its name stands at index
// 4. A new role must go in at the same place in both lists.
constexpr std::array<QLatin1StringView, COLOR_ROLE_COUNT> ROLE_NAMES = {
    QLatin1StringView("bg"),
    QLatin1StringView("panel"),
    QLatin1StringView("panel2"),
    QLatin1StringView("card"),
    QLatin1StringView("card_border"),
    QLatin1StringView("text"),
    QLatin1StringView("muted"),
    QLatin1StringView("accent"),
    QLatin1StringView("accent2"),
    QLatin1StringView("accent3"),
    QLatin1StringView("danger"),
    QLatin1StringView("ok"),
    QLatin1StringView("yellow"),
    QLatin1StringView("hover"),
    QLatin1StringView("selected"),
    QLatin1StringView("selected_hover"),
    QLatin1StringView("danger_btn_fg"),
    QLatin1StringView("danger_btn_hover"),
    QLatin1StringView("danger_btn_border"),
    QLatin1StringView("danger_btn_text"),
};

constexpr std::array<ColorRole, COLOR_ROLE_COUNT> make_all_roles()
{
    std::array<ColorRole, COLOR_ROLE_COUNT> out{};
    for (std::size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
        // The cast is valid because no enumerator is given a value of its own, so they run from 0
        // without gaps.
        out[i] = static_cast<ColorRole>(i);
    }
    return out;
}

constexpr std::array<ColorRole, COLOR_ROLE_COUNT> ALL_ROLES = make_all_roles();

// Every role once, in declaration order, each with a colour.
constexpr bool complete(const Palette::Table& table)
{
    for (std::size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
        // Palette's constructor keeps only the hex strings by position, so two swapped entries
        // would exchange their colours without a sign. The null test catches a short table, whose
        // last entries are filled with zeros: role bg and no string.
        if (table[i].role != static_cast<ColorRole>(i) || table[i].hex == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::array<ColorRole, COLOR_ROLE_COUNT>& all_color_roles()
{
    return ALL_ROLES;
}

QLatin1StringView color_role_name(ColorRole role)
{
    // There is no range check, so the role must be a declared enumerator.
    return ROLE_NAMES[static_cast<std::size_t>(role)];
}

std::optional<ColorRole> parse_color_role(QStringView name)
{
    for (std::size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
        // The match is exact, case included: "card" gives ColorRole::card, "Card" gives nothing.
        if (name == ROLE_NAMES[i]) {
            return static_cast<ColorRole>(i);
        }
    }
    return std::nullopt;
}

constexpr Palette::Table DARK_TABLE = {{
    {ColorRole::bg, "#0B1020"},
    {ColorRole::panel, "#0F1730"},
    {ColorRole::panel2, "#101B3A"},
    {ColorRole::card, "#0E1630"},
    {ColorRole::card_border, "#273463"},
    {ColorRole::text, "#E8ECFF"},
    {ColorRole::muted, "#A9B3E6"},
    {ColorRole::accent, "#57E6FF"},
    {ColorRole::accent2, "#B35CFF"},
    {ColorRole::accent3, "#FF4FD8"},
    {ColorRole::danger, "#FF4D6D"},
    {ColorRole::ok, "#3DFFB4"},
    {ColorRole::yellow, "#F7D774"},
    {ColorRole::hover, "#172553"},
    {ColorRole::selected, "#1E2E66"},
    {ColorRole::selected_hover, "#24377A"},
    {ColorRole::danger_btn_fg, "#2A121B"},
    {ColorRole::danger_btn_hover, "#3A1625"},
    {ColorRole::danger_btn_border, "#7A2A3C"},
    {ColorRole::danger_btn_text, "#FFD7DE"},
}};
static_assert(complete(DARK_TABLE), "the dark palette must give every role a colour, in order");

const Palette THEME_DARK(DARK_TABLE);

constexpr Palette::Table LIGHT_TABLE = {{
    {ColorRole::bg, "#F6F8FF"},
    {ColorRole::panel, "#FFFFFF"},
    {ColorRole::panel2, "#EEF2FF"},
    {ColorRole::card, "#FFFFFF"},
    {ColorRole::card_border, "#C7D2FE"},
    {ColorRole::text, "#0B1020"},
    {ColorRole::muted, "#4B5563"},
    {ColorRole::accent, "#0284C7"},
    {ColorRole::accent2, "#7C3AED"},
    {ColorRole::accent3, "#DB2777"},
    {ColorRole::danger, "#E11D48"},
    {ColorRole::ok, "#059669"},
    {ColorRole::yellow, "#CA8A04"},
    {ColorRole::hover, "#DBEAFE"},
    {ColorRole::selected, "#C7D2FE"},
    {ColorRole::selected_hover, "#A5B4FC"},
    {ColorRole::danger_btn_fg, "#FEE2E2"},
    {ColorRole::danger_btn_hover, "#FECACA"},
    {ColorRole::danger_btn_border, "#FCA5A5"},
    {ColorRole::danger_btn_text, "#991B1B"},
}};
static_assert(complete(LIGHT_TABLE), "the light palette must give every role a colour, in order");

const Palette THEME_LIGHT(LIGHT_TABLE);

// A copy, so assigning to it leaves both constant palettes intact. It must stay below THEME_DARK,
// because objects in one file are initialised in the order they are defined.
Palette THEME = THEME_DARK;

void set_theme(const QString& name)
{
    // Spaces and case are ignored here: " Dark " becomes "dark", and a name of spaces alone counts
    // as empty.
    QString key = name.trimmed().toLower();
    if (key.isEmpty()) {
        key = QStringLiteral("dark");
    }
    const Palette& chosen = key == QLatin1StringView("dark") ? THEME_DARK : THEME_LIGHT;
    THEME = chosen;
}

namespace {
QString g_appearance = QStringLiteral("Dark");
}

void set_appearance_mode(const QString& mode)
{
    // Unlike set_theme(), this compares exactly and falls back to dark: "light" in lower case
    // gives "Dark".
    g_appearance = mode == QLatin1StringView("Light") ? QStringLiteral("Light") : QStringLiteral("Dark");
    // The mode is already stored by now, so appearance_mode() is right even without a
    // QApplication. The palette is then not set, and a later call is needed once the application
    // exists.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const Palette& p = g_appearance == QLatin1StringView("Light") ? THEME_LIGHT : THEME_DARK;
    // Setting a colour without a group covers active, inactive and disabled alike, so disabled
    // text is not dimmed by these roles.
    QPalette pal;
    pal.setColor(QPalette::Window, p.color(ColorRole::bg));
    pal.setColor(QPalette::WindowText, p.color(ColorRole::text));
    pal.setColor(QPalette::Base, p.color(ColorRole::panel2));
    pal.setColor(QPalette::AlternateBase, p.color(ColorRole::panel));
    pal.setColor(QPalette::Text, p.color(ColorRole::text));
    pal.setColor(QPalette::Button, p.color(ColorRole::panel2));
    pal.setColor(QPalette::ButtonText, p.color(ColorRole::text));
    pal.setColor(QPalette::ToolTipBase, p.color(ColorRole::panel));
    pal.setColor(QPalette::ToolTipText, p.color(ColorRole::text));
    pal.setColor(QPalette::PlaceholderText, p.color(ColorRole::muted));
    // "dark-blue": the default accent of parts we do not colour ourselves.
    pal.setColor(QPalette::Highlight,
                 QColor::fromString(g_appearance == QLatin1StringView("Light") ? "#3B8ED0" : "#1F6AA5"));
    pal.setColor(QPalette::HighlightedText, QColor(Qt::white));
    pal.setColor(QPalette::Link, p.color(ColorRole::accent));
    // Roles that a widget has set on itself, as set_text_color() does, win over this palette.
    QApplication::setPalette(pal);
}

QString appearance_mode()
{
    return g_appearance;
}

}  // namespace pellio
