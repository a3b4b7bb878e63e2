#include "pellio/core/foundation/i18n.h"

#include <QHash>

namespace pellio {

LangState LANG(QStringLiteral("en"));

const std::array<Translation, 42> TRANSLATIONS = {{
    {"app_title", "Pellio - VORNA Pro", "بيليو - VORNA"},
    {"link_library", "Link Library", "مكتبة الروابط"},
    {"add_link", "+ Add Link", "+ إضافة رابط"},
    {"manage_categories", "Manage Categories", "إدارة التصنيفات"},
    {"grid", "Grid", "شبكة"},
    {"list", "List", "قائمة"},
    {"sticky_notes", "Sticky Notes", "الملاحظات"},
    {"new_note", "+ New Note", "+ ملاحظة جديدة"},
    {"add_category", "Add Category", "إضافة تصنيف"},
    {"save", "Save", "حفظ"},
    {"cancel", "Cancel", "إلغاء"},
    {"delete", "Delete", "حذف"},
    {"open", "Open", "فتح"},
    {"edit", "Edit", "تعديل"},
    {"desktop", "Desktop", "سطح المكتب"},
    {"manage_categories_title", "Category Management", "إدارة التصنيفات"},
    {"add_link_title", "Add Link", "إضافة رابط"},
    {"title", "Title", "العنوان"},
    {"url", "URL", "الرابط"},
    {"category", "Category", "التصنيف"},
    {"custom_image", "Custom Image (optional)", "صورة مخصصة (اختياري)"},
    {"choose_image", "Choose Image", "اختر صورة"},
    {"no_image_selected", "No image selected", "لم تُحدد صورة"},
    {"fetching_site_icon", "Fetching the site's icon...", "جاري جلب أيقونة الموقع..."},
    {"search_notes_placeholder", "Search notes...", "ابحث في الملاحظات..."},
    {"search_links_placeholder", "Search links...", "ابحث عن رابط..."},
    {"settings", "Settings", "الإعدادات"},
    {"language", "Language", "اللغة"},
    {"theme", "Theme", "المظهر"},
    {"dark", "Dark", "داكن"},
    {"light", "Light", "فاتح"},
    {"updates", "Updates", "التحديثات"},
    {"update", "Update", "تحديث"},
    {"check_updates", "Check for updates", "التحقق من تحديثات"},
    {"current_version", "Current version", "الإصدار الحالي"},
    {"up_to_date", "You're up to date.", "أنت تستخدم آخر إصدار."},
    {"update_available", "Update available", "يوجد تحديث"},
    {"download_and_install", "Download and install", "تنزيل وتثبيت"},
    {"checking_updates", "Checking...", "جاري التحقق..."},
    {"downloading", "Downloading...", "جاري التنزيل..."},
    {"download_failed", "Download failed", "فشل التنزيل"},
    {"installing", "Launching installer...", "جاري تشغيل المثبّت..."},
}};

namespace {

struct Texts {
    QString en;
    QString ar;
};

const QHash<QString, Texts>& table()
{
    static const QHash<QString, Texts> map = [] {
        QHash<QString, Texts> m;
        for (const auto& row : TRANSLATIONS) {
            m.insert(QString::fromUtf8(row.key), {QString::fromUtf8(row.en), QString::fromUtf8(row.ar)});
        }
        return m;
    }();
    return map;
}

}  // namespace

QString t(const QString& key)
{
    const auto& map = table();
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return key;
    }
    if (LANG.code == QLatin1StringView("ar") && !it->ar.isEmpty()) {
        return it->ar;
    }
    return it->en.isEmpty() ? key : it->en;
}

void set_lang(const QString& code)
{
    if (code == QLatin1StringView("en") || code == QLatin1StringView("ar")) {
        LANG.code = code;
    }
}

}  // namespace pellio
