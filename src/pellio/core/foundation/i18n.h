#pragma once

#include <QString>
#include <span>

namespace pellio {

// The current interface language. It equals a plain text with the same code; two LangStates
// never compare equal.
class LangState {
public:
    explicit LangState(QString code) : code(std::move(code)) {}
    LangState(const LangState&) = delete;
    LangState& operator=(const LangState&) = delete;

    QString code;

    bool operator==(const QString& other) const { return code == other; }
    bool operator==(const char* other) const { return code == QLatin1StringView(other); }
    bool operator==(const LangState&) const { return false; }
    QString str() const { return code; }
};

extern LangState LANG;

struct Translation {
    const char* key;
    const char* en;
    const char* ar;
};

// Every text a person sees, in the order the program's parts were added; its size follows the table.
extern const std::span<const Translation> TRANSLATIONS;

// The text for `key` in the current language, else in English, else the key itself.
QString t(const QString& key);

// Switches to "en" or "ar"; any other value is ignored.
void set_lang(const QString& code);

}  // namespace pellio
