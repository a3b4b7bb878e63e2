#include "pellio/ui/style/theme.h"

#include <QApplication>
#include <QPalette>

namespace pellio {

Palette::Palette(std::initializer_list<std::pair<const char*, const char*>> roles)
{
    for (const auto& [role, colour] : roles) {
        entries.emplace_back(QString::fromLatin1(role), QString::fromLatin1(colour));
    }
}

QString Palette::operator[](const QString& role) const
{
    return get(role, QString());
}

QString Palette::get(const QString& role, const QString& fallback) const
{
    for (const auto& [name, colour] : entries) {
        if (name == role) {
            return colour;
        }
    }
    return fallback;
}

bool Palette::contains(const QString& role) const
{
    for (const auto& entry : entries) {
        if (entry.first == role) {
            return true;
        }
    }
    return false;
}

std::vector<QString> Palette::roles() const
{
    std::vector<QString> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        out.push_back(entry.first);
    }
    return out;
}

const Palette THEME_DARK = {
    {"bg", "#0B1020"},
    {"panel", "#0F1730"},
    {"panel2", "#101B3A"},
    {"card", "#0E1630"},
    {"card_border", "#273463"},
    {"text", "#E8ECFF"},
    {"muted", "#A9B3E6"},
    {"accent", "#57E6FF"},
    {"accent2", "#B35CFF"},
    {"accent3", "#FF4FD8"},
    {"danger", "#FF4D6D"},
    {"ok", "#3DFFB4"},
    {"yellow", "#F7D774"},
    {"hover", "#172553"},
    {"selected", "#1E2E66"},
    {"selected_hover", "#24377A"},
    {"danger_btn_fg", "#2A121B"},
    {"danger_btn_hover", "#3A1625"},
    {"danger_btn_border", "#7A2A3C"},
    {"danger_btn_text", "#FFD7DE"},
};

const Palette THEME_LIGHT = {
    {"bg", "#F6F8FF"},
    {"panel", "#FFFFFF"},
    {"panel2", "#EEF2FF"},
    {"card", "#FFFFFF"},
    {"card_border", "#C7D2FE"},
    {"text", "#0B1020"},
    {"muted", "#4B5563"},
    {"accent", "#0284C7"},
    {"accent2", "#7C3AED"},
    {"accent3", "#DB2777"},
    {"danger", "#E11D48"},
    {"ok", "#059669"},
    {"yellow", "#CA8A04"},
    {"hover", "#DBEAFE"},
    {"selected", "#C7D2FE"},
    {"selected_hover", "#A5B4FC"},
    {"danger_btn_fg", "#FEE2E2"},
    {"danger_btn_hover", "#FECACA"},
    {"danger_btn_border", "#FCA5A5"},
    {"danger_btn_text", "#991B1B"},
};

Palette THEME = THEME_DARK;

void set_theme(const QString& name)
{
    QString key = name.trimmed().toLower();
    if (key.isEmpty()) {
        key = QStringLiteral("dark");
    }
    const Palette& chosen = key == QLatin1StringView("dark") ? THEME_DARK : THEME_LIGHT;
    THEME.clear();
    THEME.assign(chosen);
}

namespace {
QString g_appearance = QStringLiteral("Dark");
}

void set_appearance_mode(const QString& mode)
{
    g_appearance = mode == QLatin1StringView("Light") ? QStringLiteral("Light") : QStringLiteral("Dark");
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const Palette& p = g_appearance == QLatin1StringView("Light") ? THEME_LIGHT : THEME_DARK;
    QPalette pal;
    pal.setColor(QPalette::Window, p.color("bg"));
    pal.setColor(QPalette::WindowText, p.color("text"));
    pal.setColor(QPalette::Base, p.color("panel2"));
    pal.setColor(QPalette::AlternateBase, p.color("panel"));
    pal.setColor(QPalette::Text, p.color("text"));
    pal.setColor(QPalette::Button, p.color("panel2"));
    pal.setColor(QPalette::ButtonText, p.color("text"));
    pal.setColor(QPalette::ToolTipBase, p.color("panel"));
    pal.setColor(QPalette::ToolTipText, p.color("text"));
    pal.setColor(QPalette::PlaceholderText, p.color("muted"));
    // "dark-blue": the default accent of parts we do not colour ourselves.
    pal.setColor(QPalette::Highlight, QColor(g_appearance == QLatin1StringView("Light") ? "#3B8ED0" : "#1F6AA5"));
    pal.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    pal.setColor(QPalette::Link, p.color("accent"));
    QApplication::setPalette(pal);
}

QString appearance_mode()
{
    return g_appearance;
}

}  // namespace pellio
