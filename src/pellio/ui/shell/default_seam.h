#pragma once

#include "pellio/core/foundation/seam.h"

namespace pellio {

// The seam that asks a real person: message boxes, file dialogs, the browser, QProcess.
class DefaultSeam : public Seam {
public:
    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    void show_info(QWidget* parent, const QString& title, const QString& text) override;
    void show_warning(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_open_file_name(QWidget* parent, const QString& title,
                                              const QString& filter) override;
    std::optional<QString> get_save_file_name(QWidget* parent, const QString& title,
                                              const QString& filter) override;
    std::optional<QString> get_existing_directory(QWidget* parent, const QString& title) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& prompt) override;
    bool open_url(const QString& url) override;
    bool start_detached(const QString& program, const QStringList& args) override;
};

// Installs DefaultSeam unless a seam is installed already (tests install theirs first).
void ensure_default_seam();

}  // namespace pellio
