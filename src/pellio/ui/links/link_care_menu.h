#pragma once

// The links page's part of link care: the header's tools button, the "Broken links" entry of the
// category filter and the "Use new address" item of a link's menu. Kept apart from the page so the
// page only calls in.
#include "pellio/core/links/link_query.h"
#include "pellio/core/storage/rows.h"

#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QMenu;
class QToolButton;
class QWidget;

namespace pellio {

class Database;
class LinkCare;
class Session;

// A button whose menu offers "Check links", "Fetch missing icons" and, when links moved, "Use new
// address" for all of them. `shown_links` gives the links the category filter shows.
QToolButton* make_link_care_button(QWidget* parent, Session* session, LinkCare* care,
                                   std::function<std::vector<LinkRow>()> shown_links);

// The filter entry that keeps the broken links: appended after the categories when there are any.
QString broken_filter_text();
void add_broken_filter_entry(QComboBox* box);
bool broken_filter_chosen(const QComboBox* box);

// Adds "Use new address" to a link's menu when the link was found moved.
void add_use_new_address_action(QMenu* menu, LinkCare* care, qint64 link_id);

// Every link of the query's filter, search and order aside.
std::vector<LinkRow> links_of_filter(Database& db, const LinkQuery& query);

}  // namespace pellio
