/*
 * Turns a short key into the English or Arabic text to show. The texts sit in one constant array,
 * exposed to other files as a span; the first lookup copies them into a hash that lives for the
 * rest of the run. Each lookup then reads the current language from the global state, so a switch
 * needs no reload and takes effect at the next call. Texts with no translation fall back to
 * English, and unknown keys come back unchanged, so a lookup has no failure to handle.
 */
#include "pellio/core/foundation/i18n.h"

#include <QHash>

namespace pellio {

// Built at run time, since its QString member needs a constructor call. The order against static
// objects in other files is not fixed, so t() must not be called from their initialisers: it could
// read the code before it exists. Nothing here locks it, so a switch and a lookup must not overlap
// on different threads.
LangState LANG(QStringLiteral("en"));

namespace {

const Translation ROWS[] = {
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
    {"updates_not_signed", "Updates of this build are not signed.", "تحديثات هذا الإصدار غير موقّعة."},
    {"fetching_site_icon", "Fetching the site's icon...", "جاري جلب أيقونة الموقع..."},
    {"open_note", "Open note", "فتح الملاحظة"},
    {"delete_note", "Delete note", "حذف الملاحظة"},
    {"library", "Library", "المكتبة"},
    {"import_bookmarks", "Import bookmarks…", "استيراد الإشارات المرجعية…"},
    {"export_bookmarks", "Export bookmarks…", "تصدير الإشارات المرجعية…"},
    {"importing_bookmarks", "Importing bookmarks...", "جاري استيراد الإشارات المرجعية..."},
    {"import_summary",
     "Imported %1 links into %2 new categories. %3 were already in the library and %4 were not web "
     "addresses.",
     "تم استيراد %1 من الروابط في %2 من التصنيفات الجديدة. %3 موجودة في المكتبة من قبل و%4 ليست عناوين ويب."},
    {"import_failed", "Could not import %1: %2", "تعذّر استيراد %1: %2"},
    {"export_done", "Exported %1 links to %2.", "تم تصدير %1 من الروابط إلى %2."},
    {"export_failed", "Could not export to %1: %2", "تعذّر التصدير إلى %1: %2"},
    {"duplicate_link_title", "Link already saved", "الرابط محفوظ من قبل"},
    {"duplicate_link_question", "This address is already saved as \"%1\". Save it anyway?",
     "هذا العنوان محفوظ من قبل باسم \"%1\". هل تريد حفظه على أي حال؟"},
    {"undo", "Undo", "تراجع"},
    {"undo_link_deleted", "Link \u201c%1\u201d deleted", "تم حذف الرابط \u00ab%1\u00bb"},
    {"undo_category_deleted", "Category \u201c%1\u201d deleted", "تم حذف التصنيف \u00ab%1\u00bb"},
    {"undo_note_deleted", "Note deleted", "تم حذف الملاحظة"},
    {"undo_note_discarded", "Unsaved changes to the note were discarded",
     "تم تجاهل التغييرات غير المحفوظة على الملاحظة"},
    {"note_saved", "Saved", "تم الحفظ"},
    {"rename_category", "Rename\u2026", "إعادة تسمية\u2026"},
    {"rename_general_refused", "The default category 'General' cannot be renamed.",
     "لا يمكن إعادة تسمية التصنيف الافتراضي 'General'."},
    {"category_name_taken", "A category with this name already exists.", "يوجد تصنيف بهذا الاسم من قبل."},
    // The list of keyboard shortcuts (F1).
    {"keys_title", "Keyboard shortcuts", "اختصارات لوحة المفاتيح"},
    {"keys_close_button", "Close", "إغلاق"},
    {"keys_help", "Show this list", "عرض هذه القائمة"},
    {"keys_search", "Search the page shown", "البحث في الصفحة المعروضة"},
    {"keys_new", "Add a link, or a note on the notes page", "إضافة رابط، أو ملاحظة في صفحة الملاحظات"},
    {"keys_paste_link", "Add the address copied in the browser (link library)",
     "إضافة العنوان المنسوخ من المتصفح (مكتبة الروابط)"},
    {"keys_undo", "Undo the last change", "التراجع عن آخر تغيير"},
    {"keys_redo", "Make the change again", "إعادة التغيير"},
    {"keys_tab", "Move between the controls", "التنقل بين عناصر التحكم"},
    {"keys_move", "Move between links", "التنقل بين الروابط"},
    {"keys_open", "Open the link in the browser", "فتح الرابط في المتصفح"},
    {"keys_edit", "Edit the link; rename a category in the category manager",
     "تعديل الرابط؛ إعادة تسمية تصنيف في إدارة التصنيفات"},
    {"keys_delete", "Delete the link", "حذف الرابط"},
    {"keys_save_note", "Save the note in the note editor", "حفظ الملاحظة في محرر الملاحظات"},
    {"keys_close", "Close a dialog or the note editor", "إغلاق نافذة حوار أو محرر الملاحظات"},
    {"picture_too_large", "The picture is too large (%1 \u00d7 %2).", "الصورة كبيرة جدًا (%1 \u00d7 %2)."},
    {"restore_backup", "Restore a backup…", "استعادة نسخة احتياطية…"},
    {"backups", "Backups", "النسخ الاحتياطية"},
    {"restore", "Restore", "استعادة"},
    {"no_backups", "No backups yet.", "لا توجد نسخ احتياطية بعد."},
    {"backup_row", "%1   Links: %2 · Notes: %3   (%4)", "%1   الروابط: %2 · الملاحظات: %3   (%4)"},
    {"backup_unreadable", "%1   cannot be read   (%2)", "%1   تتعذّر قراءتها   (%2)"},
    {"backup_kind_daily", "daily", "يومية"},
    {"backup_kind_import", "before an import", "قبل الاستيراد"},
    {"backup_kind_upgrade", "before an upgrade", "قبل الترقية"},
    {"backup_kind_restore", "before a restore", "قبل الاستعادة"},
    {"restore_confirm",
     "Replace the whole library with the backup of %1?\nThe library as it is now is backed up first.",
     "هل تريد استبدال المكتبة كلها بالنسخة الاحتياطية من %1؟\nتُنسخ المكتبة الحالية احتياطيًا أولًا."},
    {"restored_from_backup", "The library was restored from the backup of %1.",
     "تمت استعادة المكتبة من النسخة الاحتياطية المأخوذة في %1."},
    {"restore_done", "Restored the library from %1.", "تمت استعادة المكتبة من %1."},
    {"restore_failed", "Could not restore from %1: %2", "تعذّرت الاستعادة من %1: %2"},
    {"backup_done", "Backed up the library to %1.", "تم نسخ المكتبة احتياطيًا إلى %1."},
    {"backup_failed", "Could not back up to %1: %2", "تعذّر النسخ الاحتياطي إلى %1: %2"},
    {"backup_skipped", "No backup was made before the import: %1",
     "لم تُنسخ المكتبة احتياطيًا قبل الاستيراد: %1"},
    {"already_running", "Pellio is already running on this data folder but does not answer.",
     "بيليو يعمل من قبل على مجلد البيانات هذا لكنه لا يستجيب."},
    {"lock_taken_over",
     "Another Pellio seemed to be using this data folder but did not answer. This window opens on it.",
     "بدا أن نسخة أخرى من بيليو تستخدم مجلد البيانات هذا لكنها لم تستجب. تُفتح هذه النافذة عليه."},
    {"no_window_channel", "A later start cannot bring this window to the front: %1",
     "لا يستطيع تشغيل لاحق إحضار هذه النافذة إلى الأمام: %1"},
    // Adding a link from the browser: the add dialog fetches the page's title.
    {"fetching_page_title", "Fetching the page's title...", "جاري جلب عنوان الصفحة..."},
    // Link care: checking links and fetching missing site icons.
    {"check_links", "Check links", "فحص الروابط"},
    {"checking_links", "Checking links… %1 of %2", "جارٍ فحص الروابط… %1 من %2"},
    {"check_links_done", "Checked %1 links: %2 OK, %3 moved, %4 broken, %5 unknown.",
     "تم فحص %1 من الروابط: %2 سليمة، %3 منقولة، %4 معطّلة، %5 غير معروفة."},
    {"fetch_icons", "Fetch missing icons", "جلب الأيقونات الناقصة"},
    {"fetching_icons", "Fetching site icons… %1 of %2", "جارٍ جلب أيقونات المواقع… %1 من %2"},
    {"fetch_icons_done", "Found %1 icons. %2 sites have none (not asked again for a week).",
     "تم العثور على %1 من الأيقونات. %2 من المواقع بلا أيقونة (لن تُسأل مجددًا قبل أسبوع)."},
    {"broken_links", "Broken links", "الروابط المعطّلة"},
    {"broken_link", "broken link", "رابط معطّل"},
    {"link_tools", "Link tools", "أدوات الروابط"},
    {"use_new_address", "Use new address", "استخدام العنوان الجديد"},
    {"use_new_addresses", "Use new address for moved links (%1)",
     "استخدام العنوان الجديد للروابط المنقولة (%1)"},
    {"moved_duplicates_question",
     "The new address of %1 moved links is already saved as another link. Change them anyway?",
     "العنوان الجديد لـ %1 من الروابط المنقولة محفوظ من قبل كرابط آخر. هل تريد تغييرها على أي حال؟"},
    {"check_line_broken", "broken  %1  (%2)", "معطّل  %1  (%2)"},
    {"check_line_moved", "moved   %1  ->  %2", "منقول  %1  ->  %2"},
    // Sync through a folder (the settings' "Sync" section and its status line).
    {"sync", "Sync", "المزامنة"},
    {"choose_sync_folder", "Choose sync folder…", "اختيار مجلد المزامنة…"},
    {"choose_sync_folder_tip", "Choose a folder that a file-sync service keeps on each of your computers",
     "اختر مجلدًا تحفظه خدمة مزامنة ملفات على كل حاسوب من حواسيبك"},
    {"sync_folder_title", "Sync folder", "مجلد المزامنة"},
    {"sync_folder_none", "No folder chosen", "لم يُختر مجلد"},
    {"sync_now", "Sync now", "زامن الآن"},
    {"sync_now_tip", "Exchange the changes with the sync folder now",
     "تبادل التغييرات مع مجلد المزامنة الآن"},
    {"stop_syncing", "Stop syncing", "إيقاف المزامنة"},
    {"stop_syncing_tip", "Stop syncing; the files in the folder stay",
     "أوقف المزامنة؛ تبقى الملفات في المجلد"},
    {"sync_status", "Sync status", "حالة المزامنة"},
    {"sync_off", "Off until a folder is chosen.", "متوقفة حتى يُختار مجلد."},
    {"sync_waiting", "Not synced yet.", "لم تتم المزامنة بعد."},
    {"sync_running", "Syncing…", "جارٍ المزامنة…"},
    {"sync_last", "Last synced at %1", "آخر مزامنة في %1"},
    {"sync_folder_missing", "The sync folder cannot be found: %1. Trying again every minute.",
     "تعذّر العثور على مجلد المزامنة: %1. تُعاد المحاولة كل دقيقة."},
    {"sync_folder_unwritable", "Cannot write to the sync folder: %1. Trying again every minute.",
     "تعذّرت الكتابة في مجلد المزامنة: %1. تُعاد المحاولة كل دقيقة."},
    {"sync_database_failed", "Could not read or write the library: %1. Trying again every minute.",
     "تعذّرت قراءة المكتبة أو الكتابة فيها: %1. تُعاد المحاولة كل دقيقة."},
    {"sync_failed", "Sync failed: %1. Trying again every minute.",
     "فشلت المزامنة: %1. تُعاد المحاولة كل دقيقة."},
    {"sync_folder_full", "The sync folder is full. The changes wait here until there is room.",
     "مجلد المزامنة ممتلئ. تنتظر التغييرات هنا حتى تتوفر مساحة."},
    {"sync_file_unreadable", "1 file from another computer could not be read.",
     "تعذّرت قراءة ملف واحد من حاسوب آخر."},
    {"sync_files_unreadable", "%1 files from other computers could not be read.",
     "تعذّرت قراءة %1 من الملفات من حواسيب أخرى."},
    {"sync_cli_done", "Synced: %1 added, %2 changed and %3 deleted here from %4 files; %5 bytes sent.",
     "تمت المزامنة: أُضيف %1 وتغيّر %2 وحُذف %3 هنا من %4 ملفات؛ أُرسل %5 بايت."},
    {"sync_cli_asked", "Asked the running Pellio window to sync.", "طُلب من نافذة Pellio المفتوحة أن تزامن."},
    {"sync_cli_no_folder", "No sync folder is chosen; choose one in the settings.",
     "لم يُختر مجلد مزامنة؛ اختر واحدًا في الإعدادات."},
    // Names a screen reader gives controls that show no text of their own.
    {"a11y_category_filter", "Category filter", "تصفية حسب التصنيف"},
    {"a11y_sort", "Sort", "الترتيب"},
    {"a11y_view", "View", "طريقة العرض"},
    {"a11y_note_colour", "Note colour", "لون الملاحظة"},
    {"a11y_board", "Board", "لوحة الملاحظات"},
    {"a11y_toggle_sidebar", "Toggle sidebar", "إظهار الشريط الجانبي أو إخفاؤه"},
};

}  // namespace

// Gives other files the rows while ROWS itself stays private to this one. The span takes its
// length from the array, so a new row needs no count to be updated. The extern declaration in the
// header is what makes this const visible outside; without it a const at namespace scope would be
// local to this file.
const std::span<const Translation> TRANSLATIONS(ROWS);

namespace {

// Both languages of one row, already decoded to QString, so a lookup shares the stored text
// instead of converting UTF-8 each time. An empty member means that the row gives no text in that
// language.
struct Texts {
    QString en;
    QString ar;
};

const QHash<QString, Texts>& table()
{
    // A local static is built on the first call and just once, even when threads arrive together.
    // The lambda, called on the spot, fills a mutable map and hands it over, so that the finished
    // one can be const.
    static const QHash<QString, Texts> map = [] {
        QHash<QString, Texts> m;
        for (const auto& row : TRANSLATIONS) {
            // A key that appears twice keeps its later row, since insert replaces the value
            // already there. A row written without its Arabic text has a null pointer there;
            // fromUtf8 turns that into an empty string, which t() treats as untranslated.
            m.insert(QString::fromUtf8(row.key), {QString::fromUtf8(row.en), QString::fromUtf8(row.ar)});
        }
        return m;
    }();
    return map;
}

}  // namespace

// Looks the key up exactly, case included, then tries the texts in order. With Arabic chosen,
// "save" gives "حفظ"; with English it gives "Save"; and "Save", which is not a key, comes back as
// "Save" in both. A mistyped key therefore shows up on screen as the key itself instead of raising
// an error.
QString t(const QString& key)
{
    const auto& map = table();
    // constFind points at the stored pair without copying it, and tells a missing key apart from a
    // row whose texts are empty.
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return key;
    }
    // Only the exact code "ar" picks the Arabic text; any other code falls through to English. The
    // emptiness test lets a row be added before its translation is ready: it shows in English
    // meanwhile.
    if (LANG.code == QLatin1StringView("ar") && !it->ar.isEmpty()) {
        return it->ar;
    }
    // Reached in English, and in Arabic for a row without an Arabic text. The key stands in for an
    // empty English text, so that a label is not left blank.
    return it->en.isEmpty() ? key : it->en;
}

// Accepts a code only when it matches exactly, so "AR" or "ar-EG" changes nothing: a program
// showing Arabic stays in Arabic after set_lang("fr") and does not drop back to English. A further
// language needs its code here, a member in Translation and Texts, the decoding in table() and a
// branch in t().
void set_lang(const QString& code)
{
    if (code == QLatin1StringView("en") || code == QLatin1StringView("ar")) {
        // Changes just the code; texts already returned by t() are separate strings and keep their
        // old language, so whoever shows them has to ask for them again. No signal goes out from
        // here.
        LANG.code = code;
    }
}

}  // namespace pellio
