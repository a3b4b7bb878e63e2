#pragma once

#include "pellio/core/foundation/note_colors.h"

#include <QColor>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace pellio {

// The colour roles of the interface. Both palettes give every role a colour, so a lookup never
// misses; the enumerators carry the roles' names as used in the tables.
enum class ColorRole : unsigned char {
    bg,
    panel,
    panel2,
    card,
    card_border,
    text,
    muted,
    accent,
    accent2,
    accent3,
    danger,
    ok,
    yellow,
    hover,
    selected,
    selected_hover,
    danger_btn_fg,
    danger_btn_hover,
    danger_btn_border,
    danger_btn_text,
};

inline constexpr std::size_t COLOR_ROLE_COUNT = static_cast<std::size_t>(ColorRole::danger_btn_text) + 1;

// Every role, in declaration order.
const std::array<ColorRole, COLOR_ROLE_COUNT>& all_color_roles();
// The role's name ("card_border"), and back; an unknown name gives nothing.
QLatin1StringView color_role_name(ColorRole role);
std::optional<ColorRole> parse_color_role(QStringView name);

// One colour ("#RRGGBB") for every role.
class Palette {
public:
    struct Entry {
        ColorRole role;
        const char* hex;
    };
    using Table = std::array<Entry, COLOR_ROLE_COUNT>;

    // The table lists every role once, in declaration order (checked at compile time where the
    // palettes are defined).
    explicit constexpr Palette(const Table& table)
    {
        for (std::size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
            _hex[i] = table[i].hex;
        }
    }

    QString operator[](ColorRole role) const { return QString::fromLatin1(hex(role)); }
    QColor color(ColorRole role) const { return QColor::fromString(QLatin1StringView(hex(role))); }

private:
    const char* hex(ColorRole role) const { return _hex[static_cast<std::size_t>(role)]; }

    std::array<const char*, COLOR_ROLE_COUNT> _hex{};
};

extern const Palette THEME_DARK;
extern const Palette THEME_LIGHT;
// The live palette: widgets read it when they are built.
extern Palette THEME;

// "dark" (also empty) gives the dark palette, any other name the light one.
void set_theme(const QString& name);

// The process-wide appearance mode, "Dark" or "Light": the default colours of the parts that
// take none from THEME.
void set_appearance_mode(const QString& mode);
QString appearance_mode();

}  // namespace pellio
