/*
 * Checks text lookup by key and the choice of language, which is one setting shared by the whole
 * program. What set_lang stores stays in force for later calls to t, so both the lookup test and
 * the set_lang test count on English when they begin. The table test reads the rows directly and
 * does not depend on the language.
 */
#include "pellio/core/foundation/i18n.h"

#include <gtest/gtest.h>
#include <QSet>

using namespace pellio;

TEST(Translations, LookupFollowsLanguage)
{
    EXPECT_EQ(t("save"), "Save");
    EXPECT_EQ(t("app_title"), "Pellio - VORNA Pro");
    EXPECT_EQ(t("search"), "search");
    set_lang("ar");
    EXPECT_EQ(t("save"), QString::fromUtf8("حفظ"));
    EXPECT_EQ(t("app_title"), QString::fromUtf8("بيليو - VORNA"));
    EXPECT_EQ(t("installing"), QString::fromUtf8("جاري تشغيل المثبّت..."));
    EXPECT_EQ(t("search"), "search");
}

TEST(Translations, TableHasDistinctKeysWithBothTexts)
{
    // The set drops repeats, so its size equals the table's only when every key is different.
    QSet<QString> keys;
    for (const auto& row : TRANSLATIONS) {
        keys.insert(QString::fromUtf8(row.key));
        EXPECT_GT(strlen(row.en), 0u) << row.key;
        EXPECT_GT(strlen(row.ar), 0u) << row.key;
    }
    // The program's own 41 texts come first; later features append theirs.
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(TRANSLATIONS.size()));
    // An assert, because index 40 below needs at least 41 rows.
    ASSERT_GE(TRANSLATIONS.size(), 41u);
    EXPECT_STREQ(TRANSLATIONS.front().key, "app_title");
    EXPECT_STREQ(TRANSLATIONS[40].key, "installing");
}

TEST(SetLang, OnlyExactCodes)
{
    // Matching is exact: a change of case or one extra space is ignored just like an unknown code.
    for (const char* ignored : {"AR", " ar", "", "fr"}) {
        set_lang(QString::fromUtf8(ignored));
        EXPECT_TRUE(LANG == "en") << ignored;
    }
    set_lang("ar");
    EXPECT_TRUE(LANG == "ar");
    EXPECT_TRUE(LANG != "en");
    EXPECT_FALSE(LANG == LANG);
    EXPECT_EQ(LANG.str(), "ar");
    set_lang("en");
    EXPECT_EQ(LANG.str(), "en");
}
