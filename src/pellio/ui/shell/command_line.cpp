/*
 * Runs the program's command-line actions without a window. The arguments are first read into an
 * ordered list; nothing is opened until all of them have parsed, and the first action to fail ends
 * the run. A list of exports and backups alone works on a read-only database, while every other
 * list gets the full Workspace that the window uses too. Results go to stdout and errors to
 * stderr. The exit code is 0 for success, 2 for an unknown option and 1 for other failures; no
 * code at all means there was nothing to run.
 */
#include "pellio/ui/shell/command_line.h"

#include "pellio/core/bookmarks/bookmark_export.h"
#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/storage/backup_copy.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/sync/sync_command.h"
#include "pellio/core/workspace/workspace.h"
#include "pellio/ui/dialogs/bookmark_transfer.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/link_check_cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pellio {

namespace {

// Goes to stdout when asked for and to stderr after a wrong argument. A new option has to be added
// here, in is_our_option and in the parsing loop.
const char* const USAGE =
    "Usage: pellio [--import FILE | --export FILE | --backup FILE | --restore FILE |\n"
    "              --check-links | --sync | --version | --help]\n"
    "\n"
    "Without options Pellio opens its window.\n"
    "\n"
    "  --import FILE   add the bookmarks of FILE to the library: a bookmark HTML file, a Chromium\n"
    "                  \"Bookmarks\" file or a Firefox places.sqlite; prints what was imported\n"
    "  --export FILE   write every link of the library to FILE as a bookmark HTML file\n"
    "  --backup FILE   write a checked copy of the library (links, categories, notes) to FILE\n"
    "  --restore FILE  replace the library with the backup FILE; the library as it was is\n"
    "                  kept in the backups folder first\n"
    "  --check-links   check every link of the library; prints one line per broken or moved\n"
    "                  link, then the counts\n"
    "  --sync          exchange the changes with the sync folder chosen in the settings once;\n"
    "                  prints what came in and went out (a running window is asked to do it)\n"
    "  --version       print the version\n"
    "  --help          show this help\n";

// One requested step; the path stays empty for CheckLinks and Sync, which take no FILE.
struct Action {
    enum Kind { Import, Export, Backup, Restore, CheckLinks, Sync } kind;
    QString path;
};

void print_error(const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this statement, so the
    // pointer is valid during the call only.
    std::fprintf(stderr, "pellio: %s\n", text.toLocal8Bit().constData());
}

void print_line(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// --backup FILE and --restore FILE; false after printing the error.
bool run_backup_action(const Action& action, Workspace& workspace)
{
    // For messages only; the work below uses the path as it was given.
    const QString shown = QDir::toNativeSeparators(action.path);
    const bool backup = action.kind == Action::Backup;
    try {
        if (backup) {
            // A backup copies the database file by its path, while a restore goes through the
            // workspace, which has that library open.
            write_backup(workspace.library().db_path(), action.path);
        } else {
            workspace.restore_backup(action.path);
        }
    } catch (const std::exception& e) {
        // Both values go into one arg call: a path that itself contains "%2" stays as it is,
        // whereas chained calls would put the error text into it.
        print_error(t(backup ? QStringLiteral("backup_failed") : QStringLiteral("restore_failed"))
                        .arg(shown, QString::fromUtf8(e.what())));
        return false;
    }
    print_line(t(backup ? QStringLiteral("backup_done") : QStringLiteral("restore_done")).arg(shown));
    return true;
}

// --export FILE; false after printing the error.
bool run_export(Database& db, AssetManager& assets, const Action& action)
{
    const QString shown = QDir::toNativeSeparators(action.path);
    try {
        // The number of exported links, which the message below reports.
        const int count = export_bookmarks(db, action.path, bookmark_export_options(assets));
        std::printf(
            "%s\n",
            t(QStringLiteral("export_done")).arg(QString::number(count), shown).toLocal8Bit().constData());
    } catch (const std::exception& e) {
        print_error(t(QStringLiteral("export_failed")).arg(shown, QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

// Export and backup only read: a library file that takes no writes (read-only, or on a full disk)
// still exports and copies. It is opened read-only, without the services that prepare it.
int run_reading_actions(const std::vector<Action>& actions, const QString& data_dir)
{
    // There is no Workspace on this path to supply the settings, so they are read just for the
    // language, before the first message is made.
    set_lang(AppSettings(data_dir).value(LANG_SETTING));
    Database db(QDir(data_dir).filePath(DB_NAME), Database::ReadOnly{});
    AssetManager assets(data_dir);
    for (const Action& action : actions) {
        const QString shown = QDir::toNativeSeparators(action.path);
        // The other branch can only be a backup, because reads_only let nothing else through.
        if (action.kind == Action::Export) {
            if (!run_export(db, assets, action)) {
                // Later actions are skipped; files written by earlier ones stay.
                return 1;
            }
        } else {
            try {
                write_backup(db.db_path, action.path, true);
            } catch (const std::exception& e) {
                print_error(t(QStringLiteral("backup_failed")).arg(shown, QString::fromUtf8(e.what())));
                return 1;
            }
            print_line(t(QStringLiteral("backup_done")).arg(shown));
        }
        // Output to a pipe or a file is buffered, so each action's result is pushed out before the
        // next one starts.
        std::fflush(stdout);
    }
    return 0;
}

// One action that writes is enough to refuse: "--export a --backup b" qualifies, "--import a
// --export b" does not. An empty list would qualify too, but the caller has returned before that.
bool reads_only(const std::vector<Action>& actions)
{
    return std::all_of(actions.begin(), actions.end(), [](const Action& action) {
        return action.kind == Action::Export || action.kind == Action::Backup;
    });
}

// The options this program takes, as written or (those with a FILE) as "--name=FILE".
bool is_our_option(const std::string& arg)
{
    for (const char* name : {"--help", "-h", "--version", "--check-links", "--sync"}) {
        if (arg == name) {
            return true;
        }
    }
    for (const char* name : {"--import", "--export", "--backup", "--restore"}) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: "--export=out.html" passes and "--exported" does not.
        if (arg == name || arg.rfind(std::string(name) + "=", 0) == 0) {
            return true;
        }
    }
    return false;
}

// How many arguments from `i` on are an option of the toolkit's own (a session manager restarts
// a program with "-session ID", a person may ask for "-platform offscreen"); 0 for none.
int qt_option_length(int argc, char** argv, int i)
{
    const std::string arg = argv[i];
    for (const char* name :
         {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
          "-qwindowtitle", "-session", "-display", "-geometry", "-style", "-stylesheet"}) {
        if (arg == name) {
            // These options are followed by a value. As the last argument such an option counts
            // alone, so the caller never skips past the end.
            return i + 1 < argc ? 2 : 1;
        }
        // With the value attached, as in "-style=fusion", it is a single argument.
        if (arg.rfind(std::string(name) + "=", 0) == 0) {
            return 1;
        }
    }
    // Flags without a value. The comparison is exact, so the toolkit's "-sync" here and this
    // program's "--sync" do not get mixed up.
    for (const char* flag : {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"}) {
        if (arg == flag) {
            return 1;
        }
    }
    return 0;
}

// "Pellio 1.0.4": the number alone, as packages and the update server write it.
void print_version()
{
    // "v1.0.4" becomes "1.0.4"; a number without the "v" is printed unchanged.
    const QString number = APP_VERSION.startsWith(u'v') ? APP_VERSION.mid(1) : APP_VERSION;
    std::printf("Pellio %s\n", number.toUtf8().constData());
}

}  // namespace

// Returns the exit code, or nullopt when no action was asked for and the window should open. Help
// wins over the version and both win over actions: "--export a.html --help" prints the help and
// exports nothing.
std::optional<int> run_command_line(int argc, char** argv)
{
    std::vector<Action> actions;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int taken = qt_option_length(argc, argv, i)) {
            // The loop's own step covers one argument, so only the rest is added: "-platform
            // offscreen" at index 1 gives 2, moves i to 2, and the loop goes on at 3.
            i += taken - 1;
            continue;
        }
        // Comes after the toolkit's options, which would otherwise count as unknown. A lone "-" or
        // a word without a dash gets past this test, matches nothing below and adds no action.
        if (arg.size() > 1 && arg[0] == '-' && !is_our_option(arg)) {
            print_error(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[i])));
            std::fputs(USAGE, stderr);
            return 2;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        if (arg == "--check-links") {
            actions.push_back({Action::CheckLinks, QString()});
            continue;
        }
        if (arg == "--sync") {
            actions.push_back({Action::Sync, QString()});
            continue;
        }
        // arg is a copy made before i moves, so after one name has matched and taken its FILE the
        // remaining names still compare against the option itself.
        for (const auto& [name, kind] : {std::pair{std::string("--import"), Action::Import},
                                         std::pair{std::string("--export"), Action::Export},
                                         std::pair{std::string("--backup"), Action::Backup},
                                         std::pair{std::string("--restore"), Action::Restore}}) {
            if (arg == name) {
                if (i + 1 >= argc) {
                    print_error(QString::fromStdString(name) + QStringLiteral(" needs a FILE"));
                    std::fputs(USAGE, stderr);
                    return 1;
                }
                // The next argument is taken as the FILE whatever it looks like: "--import --sync"
                // imports a file named "--sync".
                actions.push_back({kind, QString::fromLocal8Bit(argv[++i])});
            } else if (arg.rfind(name + "=", 0) == 0) {
                // Skips the name and the "=": for "--import=a.html" that is 8 + 1 characters,
                // which leaves "a.html".
                actions.push_back({kind, QString::fromLocal8Bit(arg.substr(name.size() + 1))});
            }
        }
    }
    if (help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (version) {
        print_version();
        return 0;
    }
    if (actions.empty()) {
        return std::nullopt;
    }

    // A core application only: a scheduled run has no window system.
    std::unique_ptr<QCoreApplication> owned;
    // An application object that already exists is used as it is. One made here is declared
    // outside the try block, so it outlives the workspace created inside.
    if (QCoreApplication::instance() == nullptr) {
        owned = std::make_unique<QCoreApplication>(argc, argv);
    }
    try {
        const QString data_dir = app_data_dir();
        // A read-only open needs an existing file; without one even an export or a backup goes
        // through the Workspace below.
        if (reads_only(actions) && QFileInfo::exists(QDir(data_dir).filePath(DB_NAME))) {
            return run_reading_actions(actions, data_dir);
        }
        // The same services as the window's, on the same data folder.
        Workspace workspace(data_dir);
        // The summary speaks the language the user chose in the window.
        set_lang(workspace.settings().value(LANG_SETTING));
        // Connected before the next call, so that a problem announced during it is printed.
        QObject::connect(&workspace, &Workspace::backup_problem,
                         [](const QString& text) { print_error(text); });
        workspace.report_upgrade_backup_failure();
        AssetManager assets(workspace.data_dir());
        Database& db = workspace.library().db();
        for (const Action& action : actions) {
            const QString shown = QDir::toNativeSeparators(action.path);
            if (action.kind == Action::Sync) {
                // Sync prints its own results and errors through the two functions; anything but 0
                // ends the run.
                if (sync_for_command_line(workspace.data_dir(), print_line, print_error) != 0) {
                    return 1;
                }
            } else if (action.kind == Action::CheckLinks) {
                // The result does not affect the exit code: a run that finds broken links still
                // goes on to the next action.
                check_links_for_command_line(db);
            } else if (action.kind == Action::Backup || action.kind == Action::Restore) {
                if (!run_backup_action(action, workspace)) {
                    return 1;
                }
            } else if (action.kind == Action::Import) {
                try {
                    const ImportSummary summary =
                        workspace.import_bookmark_file(action.path, bookmark_import_options(assets));
                    // The summary is built after the import has returned; a failed import prints
                    // only its error.
                    std::printf("%s\n", import_summary_text(summary).toLocal8Bit().constData());
                } catch (const std::exception& e) {
                    print_error(t(QStringLiteral("import_failed")).arg(shown, QString::fromUtf8(e.what())));
                    return 1;
                }
            } else if (!run_export(db, assets, action)) {
                // Export is the one kind left here. It reads the library as the earlier actions
                // left it, so "--import a --export b" writes the imported links too.
                return 1;
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // Catches what the actions do not handle themselves, such as a library that cannot be
        // opened.
        print_error(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

}  // namespace pellio
