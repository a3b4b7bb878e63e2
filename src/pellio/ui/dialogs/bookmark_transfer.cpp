/*
 * Carries bookmarks into and out of the library for a person: picks the file, runs the transfer
 * and shows how it ended. Icons travel through callbacks placed in the import and export options.
 * An import goes to Workspace::start_import, which works on a thread of its own, while the calls
 * handed to it move and close a progress window here. That window is also the import's context, so
 * losing it stops the import. An export runs on the calling thread and is over when the function
 * returns.
 */
#include "pellio/ui/dialogs/bookmark_transfer.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/session/session.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace pellio {

namespace {

// Side of the square that exported icons fit in.
constexpr int EXPORT_ICON_PX = 32;
// A picture from a bookmark file is an icon; anything larger is refused.
constexpr int MAX_ICON_SIDE = 256;

// The last pattern has no wildcard: it matches a file named just Bookmarks, without an extension.
const QString BOOKMARK_FILTER =
    QStringLiteral("Bookmark files (*.html *.htm *.json *.sqlite Bookmarks);;All files (*)");
const QString EXPORT_FILTER = QStringLiteral("Bookmark files (*.html)");

// For text in boxes only; the code goes on using the path as it was given.
QString shown_path(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

namespace {

// Stores into `images_dir`: called on the import's own thread, so it holds no reference to the
// image store object.
std::optional<QString> store_icon_in(const QString& images_dir, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is found from the content, and it picks the extension below. One that is not in
    // the table, such as SVG, is refused even when Qt could decode it.
    const QByteArray format = reader.format().toLower();
    static const QHash<QByteArray, QString> EXTENSIONS = {
        {"png", QStringLiteral(".png")}, {"jpeg", QStringLiteral(".jpg")}, {"jpg", QStringLiteral(".jpg")},
        {"bmp", QStringLiteral(".bmp")}, {"ico", QStringLiteral(".ico")},  {"webp", QStringLiteral(".webp")},
        {"gif", QStringLiteral(".gif")},
    };
    const auto ext = EXTENSIONS.constFind(format);
    if (ext == EXTENSIONS.constEnd()) {
        return std::nullopt;
    }
    // Checked before read() builds the picture, so a small file that announces huge dimensions is
    // turned away early: 256 x 256 passes, 257 x 16 does not. A reader that cannot tell the size
    // gives an invalid one and is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MAX_ICON_SIDE || size.height() > MAX_ICON_SIDE) {
        return std::nullopt;
    }
    // Decoded only to prove that the bytes read as a picture; the image is dropped and the
    // original bytes are what gets written.
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    const QString name = QUuid::createUuid().toString(QUuid::Id128) + *ext;
    QFile file(QDir(images_dir).filePath(name));
    // A fresh name; never overwrite what is in the store.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
        file.remove();
        return std::nullopt;
    }
    file.close();
    // The reference is relative, not the full path written to, and has a forward slash on every
    // platform.
    return QStringLiteral("images/") + name;
}

}  // namespace

std::optional<QString> store_bookmark_icon(AssetManager& assets, const QByteArray& bytes)
{
    return store_icon_in(assets.images_dir, bytes);
}

QByteArray bookmark_icon_png(const AssetManager& assets, const QString& image_path)
{
    const auto image = assets.load_image(image_path);
    if (!image || image->isNull()) {
        return QByteArray();
    }
    // This format has an alpha channel, so transparent parts stay transparent in the PNG.
    QImage small = image->convertToFormat(QImage::Format_ARGB32);
    if (small.width() > EXPORT_ICON_PX || small.height() > EXPORT_ICON_PX) {
        // Only shrinks, keeping the proportions: 64 x 32 becomes 32 x 16, while 16 x 16 is
        // exported at its own size.
        small = small.scaled(EXPORT_ICON_PX, EXPORT_ICON_PX, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "PNG")) {
        return QByteArray();
    }
    return png;
}

ImportOptions bookmark_import_options(AssetManager& assets)
{
    ImportOptions options;
    // The folder name is copied into the callback, which runs on the import's thread and so must
    // not reach into `assets`.
    options.store_icon = [dir = assets.images_dir](const QByteArray& bytes) {
        return store_icon_in(dir, bytes);
    };
    return options;
}

ExportOptions bookmark_export_options(const AssetManager& assets)
{
    ExportOptions options;
    // Holds a reference, unlike the import's callback: `assets` must outlive the options returned
    // here.
    options.icon_png = [&assets](const QString& image_path) { return bookmark_icon_png(assets, image_path); };
    return options;
}

QString import_summary_text(const ImportSummary& summary)
{
    // Translations must number their places in this order: %1 imported, %2 new categories, %3
    // duplicates, %4 non-web.
    return t(QStringLiteral("import_summary"))
        .arg(QString::number(summary.imported), QString::number(summary.new_categories),
             QString::number(summary.duplicates), QString::number(summary.non_web));
}

void import_bookmarks_for_user(QWidget* parent, Session& session, const QString& path)
{
    const QString title = t(QStringLiteral("import_bookmarks"));
    const QPointer<QWidget> owner(parent);
    // Shown only when the import is still running after half a second. Closing the window it sits
    // on deletes it, and that stops the import.
    const QPointer<QProgressDialog> progress = new QProgressDialog(t(QStringLiteral("importing_bookmarks")),
                                                                   t(QStringLiteral("cancel")), 0, 0, parent);
    progress->setObjectName(QStringLiteral("import_progress"));
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    // Reaching the maximum, say 40 of 40, would otherwise reset and hide the window before the
    // import has ended; `finish` takes it down instead.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Starts the progress window's clock: reading a large file counts towards its half second.
    progress->setValue(0);
    // Does nothing when the window is already gone, since the guarded pointer is null then.
    const auto finish = [progress] {
        if (progress) {
            // Closing it would count as a cancel.
            QObject::disconnect(progress, &QProgressDialog::canceled, nullptr, nullptr);
            progress->close();
            progress->deleteLater();
        }
    };
    ImportCalls calls;
    // `progress` needs no null check: Workspace makes these calls only while their context, this
    // very window, lives and the import is not stopped.
    calls.progress = [progress](qint64 done, qint64 total) {
        // A range of 0 to 0 shows a busy bar, as it does until the first report; a total of 0
        // therefore becomes a maximum of 1.
        progress->setMaximum(static_cast<int>(std::max<qint64>(total, 1)));
        progress->setValue(static_cast<int>(done));
    };
    calls.done = [owner, title, finish](const ImportSummary& summary) {
        finish();
        seam().show_info(owner, title, import_summary_text(summary));
    };
    calls.failed = [owner, path, finish](const QString& text) {
        finish();
        // Path and reason go in through one arg call, so a path that contains "%2" is not mistaken
        // for the place of the reason.
        seam().show_error(owner, QStringLiteral("Error"),
                          t(QStringLiteral("import_failed")).arg(shown_path(path), text));
    };
    // The progress window is the context, not `parent`. As a child of `parent` it is destroyed
    // along with it, and that sets the import's stop flag.
    const ImportRun run = session.workspace().start_import(path, bookmark_import_options(session.assets()),
                                                           progress, std::move(calls));
    // Connected after the start because it needs `run`, whose copies share one stop flag. Closing
    // the window emits this signal just as the button does. Once the flag is set, neither `done`
    // nor `failed` is called, so no box follows.
    QObject::connect(progress, &QProgressDialog::canceled, [run, finish] {
        run.cancel();
        finish();
    });
}

void choose_and_import_bookmarks(QWidget* parent, Session& session)
{
    const auto path =
        seam().get_open_file_name(parent, t(QStringLiteral("import_bookmarks")), BOOKMARK_FILTER);
    if (path && !path->isEmpty()) {
        import_bookmarks_for_user(parent, session, *path);
    }
}

void choose_and_export_bookmarks(QWidget* parent, Session& session)
{
    const QString title = t(QStringLiteral("export_bookmarks"));
    const auto path = seam().get_save_file_name(parent, title, EXPORT_FILTER);
    if (!path || path->isEmpty()) {
        return;
    }
    // Reads through the library's open connection, where an import opens a second one.
    try {
        const int count =
            export_bookmarks(session.library().db(), *path, bookmark_export_options(session.assets()));
        seam().show_info(parent, title,
                         t(QStringLiteral("export_done")).arg(QString::number(count), shown_path(*path)));
    } catch (const std::exception& e) {
        seam().show_error(
            parent, QStringLiteral("Error"),
            t(QStringLiteral("export_failed")).arg(shown_path(*path), QString::fromUtf8(e.what())));
    }
}

std::optional<QString> dropped_bookmark_file(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = mime->urls();
    // Two files at once, or a web link dragged from a browser, give no value. Neither the
    // extension nor the existence of the file is looked at.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return urls.front().toLocalFile();
}

}  // namespace pellio
