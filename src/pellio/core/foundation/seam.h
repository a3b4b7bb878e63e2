#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace pellio {

// The only way the program reaches a person or the outside world: message boxes, questions,
// file and folder dialogs, text prompts, the web browser and detached processes. Tests install a
// scripted one.
class Seam {
public:
    virtual ~Seam() = default;
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // The chosen path, or no value when the dialog was cancelled.
    virtual std::optional<QString> get_open_file_name(QWidget* parent, const QString& title,
                                                      const QString& filter) = 0;
    // The chosen path to write, or no value when the dialog was cancelled.
    virtual std::optional<QString> get_save_file_name(QWidget* parent, const QString& title,
                                                      const QString& filter) = 0;
    // The chosen folder, or no value when the dialog was cancelled.
    virtual std::optional<QString> get_existing_directory(QWidget* parent, const QString& title) = 0;
    // The typed text, or no value when the prompt was cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& prompt) = 0;
    virtual bool open_url(const QString& url) = 0;
    virtual bool start_detached(const QString& program, const QStringList& args) = 0;
};

// The installed seam. Without one, a quiet stand-in answers "no" everywhere and starts nothing
// but detached processes.
Seam& seam();
bool has_seam();
// Installs `s` process-wide and returns the previous one.
std::unique_ptr<Seam> install_seam(std::unique_ptr<Seam> s);

}  // namespace pellio
