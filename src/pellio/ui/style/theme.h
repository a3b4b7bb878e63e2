#pragma once

#include "pellio/core/notes/note_colors.h"

#include <QColor>
#include <QString>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace pellio {

// An ordered mapping from colour role to "#RRGGBB".
class Palette {
public:
    Palette() = default;
    Palette(std::initializer_list<std::pair<const char*, const char*>> roles);

    // The colour text of a role, or an empty text when the role is missing.
    QString operator[](const QString& role) const;
    QString get(const QString& role, const QString& fallback) const;
    QColor color(const QString& role) const { return QColor((*this)[role]); }
    QColor color(const QString& role, const QString& fallback) const { return QColor(get(role, fallback)); }
    bool contains(const QString& role) const;
    std::size_t size() const { return entries.size(); }
    std::vector<QString> roles() const;
    void clear() { entries.clear(); }
    void assign(const Palette& other) { entries = other.entries; }

    std::vector<std::pair<QString, QString>> entries;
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
