#pragma once

#include <QPoint>

class QMenu;
class QWidget;

namespace pellio {

// Makes `host` list the pop-up menus it opens among its accessible children, so that a screen
// reader or another assistive tool finds the menu and its items while it is open. Call it when the
// host is built, before anything asks for its accessible interface.
void mark_popup_host(QWidget* host);

// Shows `menu` at `global_pos` and returns once it is closed. While open, the menu is reachable
// through `host` (marked with mark_popup_host); an item chosen through its accessible action closes
// the menu as a click does.
void exec_popup_menu(QWidget* host, QMenu* menu, const QPoint& global_pos);

// For a menu that Qt opens itself (a tool button's): while open, it is reachable through the
// nearest marked host among its parents, in the same way.
void track_popup_menu(QMenu* menu);

}  // namespace pellio
