#include "pellio/ui/shell/default_seam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace pellio {

namespace {

// Always plain text: a box shows texts from outside (an update server's version, a file's name),
// and Qt would otherwise guess rich text from a "<b>" and render links and pictures from disk.
QMessageBox::StandardButton show_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton fallback)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(fallback);
    const int result = box.exec();
    return result == -1 ? QMessageBox::Cancel : static_cast<QMessageBox::StandardButton>(result);
}

}  // namespace

void DefaultSeam::show_error(QWidget* parent, const QString& title, const QString& text)
{
    show_box(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DefaultSeam::show_info(QWidget* parent, const QString& title, const QString& text)
{
    show_box(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DefaultSeam::show_warning(QWidget* parent, const QString& title, const QString& text)
{
    show_box(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool DefaultSeam::ask_yes_no(QWidget* parent, const QString& title, const QString& text)
{
    return show_box(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> DefaultSeam::get_open_file_name(QWidget* parent, const QString& title,
                                                       const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> DefaultSeam::get_save_file_name(QWidget* parent, const QString& title,
                                                       const QString& filter)
{
    // The dialog itself asks before an existing file is taken, since no option turns that off.
    const QString path = QFileDialog::getSaveFileName(parent, title, QString(), filter);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> DefaultSeam::get_existing_directory(QWidget* parent, const QString& title)
{
    const QString path = QFileDialog::getExistingDirectory(parent, title);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> DefaultSeam::get_text(QWidget* parent, const QString& title, const QString& prompt)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    // The flag decides, not the text: an accepted but empty entry is returned as an empty string,
    // which callers must expect.
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

bool DefaultSeam::open_url(const QString& url)
{
    // Tolerant mode mends small slips in a typed address, such as a space.
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool DefaultSeam::start_detached(const QString& program, const QStringList& args)
{
    // The program runs on by itself; true means it was started and says nothing of how it ends.
    return QProcess::startDetached(program, args);
}

void ensure_default_seam()
{
    if (!has_seam()) {
        install_seam(std::make_unique<DefaultSeam>());
    }
}

}  // namespace pellio
