#pragma once

#include <QString>
#include <QStringView>

namespace pellio {

// Unicode full case folding ("Straße" and "STRASSE" both give "strasse"). Qt's own folding is the
// simple one and leaves "ß" alone.
QString fold_case(const QString& text);

// The full Unicode lower-case mapping of every letter ("İ" gives "i̇", a final "Σ" gives "ς").
QString lower_full(const QString& text);

// Compares by code point, not by UTF-16 unit: characters beyond U+FFFF sort after U+E000..U+FFFF.
// Negative, zero or positive like strcmp.
int compare_code_points(QStringView a, QStringView b);

}  // namespace pellio
