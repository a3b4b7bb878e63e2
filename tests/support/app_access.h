#pragma once

// What the main window tests read of the window's own state. Widgets built once are found by
// their object names; the sidebar's are rebuilt on every collapse and theme switch (the old ones
// linger until deleted), so the window's current ones are read here.

#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"

#include <QLabel>

namespace pellio {

struct AppTestAccess {
    static LinksPage* links_page(const App* app) { return app->links_page; }
    static NotesPage* notes_page(const App* app) { return app->notes_page; }
    static QWidget* active_page(const App* app) { return app->active_page; }
    static bool _theme_switching(const App* app) { return app->_theme_switching; }
    static const QString& data_dir(const App* app) { return app->session()->data_dir(); }
    static bool sidebar_collapsed(const App* app) { return app->sidebar_collapsed; }
    static int sidebar_icon_draws(const App* app) { return app->sidebar_icon_draws; }
    static NeonButton* btn_links(const App* app) { return app->btn_links; }
    static NeonButton* btn_categories(const App* app) { return app->btn_categories; }
    static NeonButton* btn_notes(const App* app) { return app->btn_notes; }
    static NeonButton* btn_settings(const App* app) { return app->btn_settings; }
    static QLabel* sidebar_title(const App* app) { return app->sidebar_title; }
    static QLabel* maker_label(const App* app) { return app->maker_label; }
    static QLabel* version_label(const App* app) { return app->version_label; }
};

namespace testing {

inline RoundedFrame* find_sidebar(const App* app)
{
    return app->findChild<RoundedFrame*>(QStringLiteral("sidebar"));
}
inline StyledButton* find_sidebar_toggle(const App* app)
{
    return app->findChild<StyledButton*>(QStringLiteral("sidebar_toggle_btn"));
}
inline QWidget* find_main(const App* app)
{
    return app->findChild<QWidget*>(QStringLiteral("main"));
}

}  // namespace testing

}  // namespace pellio
